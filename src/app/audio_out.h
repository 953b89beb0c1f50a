#pragma once

// The App's audio output: the default device playing from the shared ring for the whole
// run, and the resampler state the session fills it through.

#include "app/audio_ring.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorla::app {

struct StereoFrame {
    float left { 0 };
    float right { 0 };
};

class AudioOut {
public:
    // Opens the default output device. Never fails: without a usable device the ring simply
    // fills and `sound_status` says why there is no sound.
    static AudioOut start();
    // An output with no device at all (the screenshot mode and tests).
    static AudioOut silent(std::string reason);

    // Out of line: the callback data is a private type only the source file completes.
    AudioOut(AudioOut&&) noexcept;
    ~AudioOut();
    AudioOut& operator=(AudioOut&&) = delete; // would free the callback data of a playing device

    // The device reported an error while playing (one line on standard error).
    static void on_stream_error(std::string const& text);

    bool has_stream() const { return m_device.id != 0; }

    std::vector<StereoFrame> frames;
    std::vector<float> resampled;
    std::optional<std::string> sound_status;
    std::shared_ptr<AudioRing> shared_ring;
    double phase { 0 };
    std::array<StereoFrame, 3> history {};
    // After the ring was emptied, the next sound is queued behind silence up to the fill
    // target, so the device does not run dry between the first frames and click.
    bool lead_in_pending { false };
    uint32_t device_rate { 48000 };

private:
    AudioOut();

    // Closes the device on destruction; declared after the callback data it reads, so the
    // device stops before that data goes.
    struct Device {
        uint32_t id { 0 };
        Device() = default;
        explicit Device(uint32_t device) : id(device) {}
        Device(Device&& other) noexcept : id(std::exchange(other.id, 0)) {}
        Device& operator=(Device&& other) noexcept;
        ~Device();
    };

public:
    struct Callback;

private:
    std::unique_ptr<Callback> m_callback;
    Device m_device;
};

}
