#pragma once

// The Game Boy and Game Boy Color core behind the Core contract.
//
//   auto core = vorla::gb::GameBoyCore::create(rom, /*allow_color=*/true);   // core::LoadResult
//
// There is no boot ROM: construction and reset put the machine straight into the state the
// console's start-up program leaves. A frame runs the CPU until the picture unit publishes a
// frame (or three frames' worth of clocks pass), then hands over the frame's audio and
// refreshes the cartridge clock's footer in the battery bytes.

#include "core/core.h"
#include "gb/cpu.h"
#include "gb/hw.h"
#include "gb/wall_clock.h"

#include <memory>
#include <span>

namespace vorla::gb {

class GameBoyCore final : public core::Core {
public:
    static constexpr double frames_per_second = 4194304.0 / 70224.0;

    // The factory the front end uses.
    static core::LoadResult create(std::span<uint8_t const> rom, bool allow_color);
    // The same, keeping the concrete type (tests and tools).
    static Result<std::unique_ptr<GameBoyCore>, core::LoadError> build(std::span<uint8_t const> rom, bool allow_color,
        WallClock wall_clock = system_wall_clock);

    core::CoreInfo info() const override;
    void run_frame(core::CoreInput const& input, std::vector<float>& audio) override;
    core::FrameView frame_view() const override;
    void reset(core::ResetKind) override;
    void save_state(std::vector<uint8_t>& out) const override;
    // Restores the clock as it was saved, but keeps the wall-clock stamp of the last frame
    // that ran in the battery bytes.
    core::StateStatus load_state(core::StateReader& reader) override;
    // Also catches the cartridge clock up with the time since the state was saved, as a
    // battery file does; every other load restores the clock as it was saved.
    core::StateStatus load_resume_state(core::StateReader& reader) override;
    std::optional<std::span<uint8_t const>> battery() const override;
    void load_battery(std::span<uint8_t const> bytes) override;
    bool supports_save_states() const override { return true; }
    bool take_quit_request() override { return false; }

    // The three parts of run_frame, for runners that watch the CPU between instructions.
    void set_buttons(uint8_t pressed);
    bool frame_running() const { return !hw.frame_done(); }
    void finish_frame(std::vector<float>& audio);

    // The joypad bits of pad 1 (see namespace joypad); opposite directions cancel out.
    static uint8_t buttons_of(core::CoreInput const& input);

    bool colour_mode() const { return hw.cgb; }
    uint32_t state_body_length() const { return m_state_body_len; }

    GbHardware hw;
    GbCpu cpu;

private:
    GameBoyCore(GbCart cart, bool cgb, WallClock wall_clock);
    void write_body(core::StateWriter& writer, core::Memories memories = core::Memories::Include) const;
    // The whole state, header checks included, its footer stamp as saved.
    core::StateStatus read_state(core::StateReader& reader);
    core::StateStatus read_body(core::StateReader& reader, core::MemoryPass* memories = nullptr);

    uint32_t m_state_body_len { 0 };
    WallClock m_wall_clock;
    // The machine as it was before the load in progress, without its large memories.
    std::vector<uint8_t> m_before_load;
};

}
