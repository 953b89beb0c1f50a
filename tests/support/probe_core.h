#pragma once

// A core for front-end tests whose every output tells what happened to it: the picture
// and the samples encode how many frames it ran, it logs each call made to it, its battery
// changes on chosen frames, and its loads can be made to fail part-way.

#include "core/core.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorla::test {

using CallLog = std::vector<std::string>;

struct PictureSize {
    uint32_t width;
    uint32_t height;
};

struct ProbeOptions {
    core::CoreInfo info { 60.0988, 48000, core::SystemKind::Nes };
    bool supports_states { true };
    // 0: the game keeps nothing across runs.
    size_t battery_size { 16 };
    // Frames (numbered from 0, counted by the machine) during which the game writes its battery.
    std::vector<uint64_t> battery_writes;
    uint32_t pairs_per_frame { 800 };
    // The buffer the picture lives in; the visible picture starts at its full size.
    PictureSize buffer { 16, 12 };
    float aspect { 4.0f / 3.0f };
    // The first this-many loads fail part-way (see fail_next_loads).
    uint32_t failing_loads { 0 };
    // Shared with the test, which keeps it after the session has dropped the core.
    std::shared_ptr<CallLog> log;
    // Called as each frame begins, with the machine's frame count (an engine error, say).
    std::function<void(uint64_t frame)> before_frame;
};

class ProbeCore final : public core::Core {
public:
    explicit ProbeCore(ProbeOptions options);

    core::CoreInfo info() const override;
    void run_frame(core::CoreInput const& input, std::vector<float>& audio) override;
    core::FrameView frame_view() const override;
    void reset(core::ResetKind kind) override;
    void save_state(std::vector<uint8_t>& out) const override;
    core::StateStatus load_state(core::StateReader& reader) override;
    core::StateStatus load_resume_state(core::StateReader& reader) override;
    std::optional<std::span<uint8_t const>> battery() const override;
    void load_battery(std::span<uint8_t const> bytes) override;
    bool supports_save_states() const override;
    bool take_quit_request() override;

    // Frames emulated by the machine (part of its state).
    uint64_t frame() const { return m_frame; }
    // The last frame's sample for the left channel; the right channel is its negation.
    static float level_of(uint64_t frame) { return float(frame % 8 + 1) / 16.0f; }
    // Picture words show the machine's frame count after the frame that drew them.
    static uint32_t pixel_of(uint64_t frames_run) { return 0xFF000000u | uint32_t(frames_run & 0xFFFFFF); }

    // The next `count` loads overwrite the frame count and the battery, then fail.
    void fail_next_loads(uint32_t count) { m_failing_loads = count; }
    void set_picture_size(PictureSize size) { m_picture = size; }
    void request_quit() { m_quit = true; }
    core::CoreInput const& last_input() const { return m_last_input; }
    std::vector<uint8_t>& battery_bytes() { return m_battery; }

    // A whole state as save_state writes it, with the check value given: a wrong check makes
    // the load fail after the frame count and battery have been taken.
    static std::vector<uint8_t> state_bytes(uint64_t frame, std::vector<uint8_t> const& battery, bool valid_check);

private:
    void note(std::string call) const;
    core::StateStatus load(core::StateReader& reader, std::string const& call);

    ProbeOptions m_options;
    uint64_t m_frame { 0 };
    std::vector<uint8_t> m_battery;
    std::vector<uint32_t> m_pixels;
    PictureSize m_picture;
    uint32_t m_failing_loads { 0 };
    bool m_quit { false };
    core::CoreInput m_last_input;
};

}
