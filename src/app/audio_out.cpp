/*
 * Opens the default SDL output device and plays from the shared ring on SDL's audio thread. start
 * asks for float samples at the default device's rate and channel count, lets SDL change rate,
 * channels and format, and keeps the device only when it delivers 32-bit float or signed 16-bit
 * samples; otherwise sound_status says why there is no sound. The callback data sits behind a
 * unique pointer, so the address handed to SDL as userdata stays put when the AudioOut is moved,
 * and Device closes its handle when destroyed or reassigned.
 */
#include "app/audio_out.h"

#include <SDL.h>
#include <fmt/format.h>

namespace vorla::app {

// What the device's thread sees: its own handle of the ring and the negotiated format.
struct AudioOut::Callback {
    std::shared_ptr<AudioRing> ring;
    SDL_AudioFormat format { AUDIO_F32SYS };
    uint32_t channels { 2 };
};

// SDL gives the length in bytes, so the stream is cut into 2-byte or 4-byte samples: 4096 bytes
// are 2048 int16 values or 1024 floats.
static void sdl_audio_callback(void* userdata, Uint8* stream, int length)
{
    auto& callback = *static_cast<AudioOut::Callback*>(userdata);
    if (length <= 0)
        return;
    if (callback.format == AUDIO_S16SYS) {
        write_output_i16(*callback.ring, { reinterpret_cast<int16_t*>(stream), size_t(length) / 2 }, callback.channels);
    } else {
        write_output_f32(*callback.ring, { reinterpret_cast<float*>(stream), size_t(length) / 4 }, callback.channels);
    }
}

AudioOut::AudioOut()
    : shared_ring(std::make_shared<AudioRing>())
{
    // Reserving up front spares reallocations while the first 4096 resampled values arrive.
    resampled.reserve(4096);
}

AudioOut::AudioOut(AudioOut&&) noexcept = default;
AudioOut::~AudioOut() = default;

// Closes any device already held before taking the other's handle, and leaves the other at 0 so
// its destructor closes nothing.
AudioOut::Device& AudioOut::Device::operator=(Device&& other) noexcept
{
    if (this != &other) {
        if (id)
            SDL_CloseAudioDevice(id);
        id = std::exchange(other.id, 0);
    }
    return *this;
}

AudioOut::Device::~Device()
{
    if (id)
        SDL_CloseAudioDevice(id);
}

AudioOut AudioOut::silent(std::string reason)
{
    AudioOut out;
    out.sound_status = fmt::format("no sound: {}", reason);
    return out;
}

static char const* format_name(SDL_AudioFormat format)
{
    switch (format) {
    case AUDIO_U8:
        return "U8";
    case AUDIO_S8:
        return "I8";
    case AUDIO_U16SYS:
        return "U16";
    case AUDIO_S32SYS:
        return "I32";
    default:
        return "unknown";
    }
}

AudioOut AudioOut::start()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return silent(SDL_GetError());

    SDL_AudioSpec wanted {};
    // The default device's spec only seeds the request; if the query fails or reports zeros, the
    // fallbacks below apply.
    if (char* name = nullptr; SDL_GetDefaultAudioInfo(&name, &wanted, 0) == 0)
        SDL_free(name);
    if (wanted.freq <= 0)
        wanted.freq = 48000;
    if (wanted.channels == 0)
        wanted.channels = 2;
    wanted.format = AUDIO_F32SYS;
    wanted.samples = 1024;
    wanted.callback = sdl_audio_callback;

    AudioOut out;
    out.m_callback = std::make_unique<Callback>();
    out.m_callback->ring = out.shared_ring;
    wanted.userdata = out.m_callback.get();

    SDL_AudioSpec obtained {};
    auto device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
        SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE);
    if (device == 0) {
        auto reason = SDL_GetNumAudioDevices(0) <= 0 ? std::string("no output device") : std::string(SDL_GetError());
        out.sound_status = fmt::format("no sound: {}", reason);
        return out;
    }
    // The callback writes only these two formats, so any other would be misread; the device is
    // closed here because nothing else owns it yet.
    if (obtained.format != AUDIO_F32SYS && obtained.format != AUDIO_S16SYS) {
        SDL_CloseAudioDevice(device);
        out.sound_status = fmt::format("no sound: unsupported sample format {}", format_name(obtained.format));
        return out;
    }
    out.m_callback->format = obtained.format;
    out.m_callback->channels = obtained.channels;
    out.m_device = Device(device);
    // SDL may have changed the frequency, so the obtained rate is kept, not the wanted one.
    out.device_rate = uint32_t(obtained.freq);
    // Unpausing comes last, so the callback first runs after the format and channels it reads are
    // set.
    SDL_PauseAudioDevice(device, 0);
    return out;
}

void AudioOut::on_stream_error(std::string const& text)
{
    fmt::print(stderr, "audio stream error: {}\n", text);
}

}
