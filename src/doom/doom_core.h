#pragma once

// The DOOM engine behind the core contract. One engine runs per process and is never torn
// down: the first core registers the WAD files, its first frame starts the engine, and every
// later core for the same IWAD name carries on with that engine where it was.

#include "core/core.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorla::doom {

struct WadFile {
    std::string file_name;
    std::vector<uint8_t> bytes;
};

struct DoomGame {
    std::string wad_name; // the name the IWAD is registered and started under
    std::vector<uint8_t> iwad;
    std::vector<WadFile> pwads;
};

class DoomCore final : public core::Core {
public:
    // NotRecognized unless the IWAD is longer than 11 bytes and starts with "IWAD";
    // Unsupported ("... is already running ...") when this process runs another IWAD.
    static core::LoadResult create(DoomGame game);

    core::CoreInfo info() const override;
    void run_frame(core::CoreInput const& input, std::vector<float>& audio) override;
    core::FrameView frame_view() const override;
    // Opens or closes the engine's menu (Escape pressed and released); kind does not matter.
    void reset(core::ResetKind) override;
    // The section header alone: the engine's own savegames are the way to keep a game.
    void save_state(std::vector<uint8_t>& out) const override;
    core::StateStatus load_state(core::StateReader& reader) override;
    // The engine's writable files packed as a "VDS1" blob; none while there is none.
    std::optional<std::span<uint8_t const>> battery() const override;
    void load_battery(std::span<uint8_t const> bytes) override;
    bool supports_save_states() const override { return false; }
    bool take_quit_request() override;

private:
    explicit DoomCore(std::string wad_name);

    void post_keys(core::KeySet const& keys, int32_t mode);
    // Adds any right-stick turn to the frame's horizontal mouse motion.
    float post_pad(core::PadState const& pad, int32_t mode);
    void post_mouse(core::CoreInput const& input, float motion_x);
    void mix_audio(std::vector<float>& audio);

    core::CoreInput m_prev_input {};
    uint64_t m_frames_run { 0 };
    uint64_t m_audio_owed { 0 }; // stereo frames owed to the host, in 35ths
    std::string m_wad_name;
    std::vector<float> m_audio_scratch;
    std::vector<uint8_t> m_blob;
    std::array<uint8_t, 4> m_menu_repeat {}; // up, down, left, right
};

}
