#pragma once

// The Mega Drive: one record that is the whole machine, the bus of both CPUs and the owner
// of every chip. The 68000 and the Z80 are templates over this record and call its bus
// operations directly; the scheduler interleaves them in master clocks, and the sound chips
// are caught up only when a CPU touches them and at the end of each frame.
//
//   auto core = MegaDriveCore::create(file_bytes);   // core::LoadResult
//
// Times are unsigned 64-bit master-clock counts: 53,693,175 Hz at NTSC timing and
// 53,203,424 Hz at PAL timing; a 68000 cycle is 7 clocks, a Z80 T-state 15, a line 3,420.

#include "core/core.h"
#include "core/state_rollback.h"
#include "m68k/cpu.h"
#include "md/cartridge.h"
#include "md/pad.h"
#include "md/vdp.h"
#include "sn76489/lib.h"
#include "ym2612/lib.h"
#include "ym2612/resampler.h"
#include "z80/cpu.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vorla::md {

inline constexpr uint64_t ntsc_master_clock = 53693175;
inline constexpr uint64_t pal_master_clock = 53203424;
inline constexpr uint64_t clocks_per_line = 3420;
inline constexpr uint64_t m68k_clock_divider = 7;
inline constexpr uint64_t z80_clock_divider = 15;
// Times are pulled back towards 0 once a frame ends past this.
inline constexpr uint64_t rebase_threshold = uint64_t(1) << 40;

class MegaDriveCore final : public core::Core {
public:
    // The machine itself, for callers that reach past the contract (tests, tools).
    static Result<std::unique_ptr<MegaDriveCore>, core::LoadError> load(std::span<uint8_t const> file);
    // The machine behind the contract.
    static core::LoadResult create(std::span<uint8_t const> file);

    explicit MegaDriveCore(Cartridge cartridge);

    core::CoreInfo info() const override;
    void run_frame(core::CoreInput const& input, std::vector<float>& audio) override;
    core::FrameView frame_view() const override;
    void reset(core::ResetKind kind) override;
    void save_state(std::vector<uint8_t>& out) const override;
    core::StateStatus load_state(core::StateReader& reader) override;
    std::optional<std::span<uint8_t const>> battery() const override;
    void load_battery(std::span<uint8_t const> bytes) override;
    bool supports_save_states() const override { return true; }
    bool take_quit_request() override { return false; }

    bool pal() const { return region == MdRegion::Europe; }
    uint64_t master_clock() const { return pal() ? pal_master_clock : ntsc_master_clock; }
    uint32_t lines_per_frame() const { return pal() ? 313 : 262; }

    // The 68000's bus: 24-bit addresses, word addresses even. Defined in md/bus.h.
    uint8_t read_byte(uint32_t address);
    uint16_t read_word(uint32_t address);
    uint16_t fetch_word(uint32_t address);
    void write_byte(uint32_t address, uint8_t value);
    void write_word(uint32_t address, uint16_t value);
    // The 68000 takes an interrupt: levels 4 and 6 clear the VDP's pending flags.
    void acknowledge_interrupt(uint8_t level);
    // The Z80 reset line; holding it resets the Z80 and the YM2612.
    void set_z80_reset(bool held);

    // The Z80's bus; RAM below 0x4000 the Z80 reaches through z80_ram itself.
    uint8_t z80_read(uint16_t address);
    void z80_write(uint16_t address, uint8_t value);
    uint8_t* z80_ram() { return z80_memory.data(); }

    // The VDP ports at 0xC00000-0xDFFFFF (address AND 0x1F chooses the port).
    uint16_t vdp_read(uint32_t address);
    void vdp_write(uint32_t address, uint16_t value);

    // Runs both CPUs until both have reached `target` (each may overshoot by part of one
    // instruction).
    void run_until(uint64_t target);
    // Catch the sound chips up to bus_time.
    void sync_fm();
    void sync_psg();
    // One frame of lines with the interrupts at their fixed points.
    void run_lines();
    // The frame's sound, resampled and mixed, appended to `audio`.
    void mix_audio(std::vector<float>& audio);

    // The machine record. Power-on values are set by the constructor and reset().
    ym2612::Ym2612 ym;
    std::vector<uint8_t> rom; // never padded: reads past its end give 0xFF
    Vdp vdp;
    std::vector<float> fm_out;  // YM2612 samples not yet resampled
    std::vector<float> psg_out; // PSG samples not yet resampled
    std::optional<Sram> sram;
    sn76489::Sn76489 psg;
    std::vector<uint8_t> work_ram;
    std::array<uint8_t, 0x2000> z80_memory {};
    // The 512 KiB ROM page shown in each 512 KiB window of 0x000000-0x3FFFFF.
    std::array<uint8_t, 8> bank_regs { 0, 1, 2, 3, 4, 5, 6, 7 };
    uint64_t bus_time { 0 };   // time of the access being made
    uint64_t line_start { 0 }; // start of the current line
    uint64_t dma_stall { 0 };  // 68000 cycles still to sit out after a DMA
    uint64_t fm_time { 0 };    // the YM2612 has produced samples up to here
    uint64_t psg_time { 0 };   // the PSG likewise
    MdPad pad1;
    MdPad pad2;
    uint32_t z80_bank { 0 }; // 9 bits: 68000 address bits 15-23 of the Z80's window
    uint16_t open_bus { 0 }; // the last word read from neither ROM nor work RAM
    bool busreq { false };
    bool z80_reset { true };
    bool mapper_present { false };
    MdRegion region { MdRegion::America };
    ym2612::Resampler fm_resampler;
    ym2612::Resampler psg_resampler;
    // 48 kHz samples not yet mixed: what one stream has beyond the other waits for the next
    // frame.
    std::vector<float> fm_resampled;
    std::vector<float> psg_resampled;
    std::vector<uint32_t> output; // 320 x 480, the picture last copied out
    uint64_t m68k_time { 0 };
    uint64_t z80_time { 0 };
    uint64_t frame_base { 0 };
    uint64_t vint_line_end { 0 }; // end of the line on which the last vertical blank began
    uint32_t out_width { 320 };
    uint32_t out_height { 224 };
    z80::Z80Cpu z80;
    m68k::M68kCpu m68k;
    ym2612::DcBlocker dc_blocker;

private:
    // Cartridge area below 0x400000 as bytes.
    uint8_t cartridge_read(uint32_t address) const;
    void cartridge_write(uint32_t address, uint8_t value);
    // The SRAM byte at a cartridge address: none when the window does not cover it, an
    // offset past the SRAM when the address lies on the other data lane.
    std::optional<uint32_t> sram_offset(uint32_t address) const;
    bool sram_window_covers(uint32_t address) const
    {
        return sram && sram->mapped && address >= sram->start && address <= sram->end;
    }
    uint8_t rom_byte(uint32_t address) const;
    uint8_t read_byte_io(uint32_t address);
    void write_byte_io(uint32_t address, uint8_t value);
    uint16_t read_word_slow(uint32_t address);
    void write_word_slow(uint32_t address, uint16_t value);
    uint8_t io_register_read(uint32_t address) const;
    void io_register_write(uint32_t address, uint8_t value);
    void dma_from_68000(DmaRequest request);
    uint16_t dma_source_word(uint32_t source) const;

    void step_68000(uint64_t target);
    // One 68000 step through `bus` (the machine itself, or a watch on it), no DMA stall due.
    template<class Bus>
    void step_68000_on(Bus& bus);
    // Tried when the 68000 jumps back while the Z80 spins: a loop that only waits is run once
    // more, watched, and its further rounds up to the target counted at once. False when the
    // loop is no such loop.
    bool skip_idle_loop(uint64_t target);
    // After a watched round from `start` left the 68000 as it found it: the rounds that fit.
    void count_idle_rounds(uint64_t target, uint64_t start, bool read_status);
    void step_z80(uint64_t target);
    // The Z80's idle spin (see run_until): its steps up to the first at or past `until` (true
    // when it took any), and the spin ended where the 68000's instruction began, before the
    // bus request or reset changes.
    bool catch_up_z80_spin(uint64_t until);
    void end_z80_spin();
    void update_hint_counter();
    void copy_picture();
    void write_state(core::StateWriter& writer, core::Memories memories) const;
    core::StateStatus read_state(core::StateReader& reader, core::MemoryPass* memories);
    // The tail of a state: the chips' lags behind the frame start, the resamplers, the DC
    // filter and the samples waiting to be mixed.
    core::StateStatus load_sound_path(core::StateReader& reader, uint8_t& fm_lag, uint8_t& psg_lag);
    // The machine as it was before the load in progress, without its large memories.
    std::vector<uint8_t> m_before_load;

    // Master clocks per step of the Z80's idle spin while run_until leaves it spinning, else 0.
    uint64_t z80_spin_clocks { 0 };
    // Jumps back to let pass before the next try of skip_idle_loop after one that failed.
    uint8_t idle_cooldown { 0 };
    // Set while a Z80-window access is being served from the 68000 side, so a window that
    // points back at the Z80 area cannot recurse without end.
    bool in_z80_window { false };
    // Reads below this address are plain ROM bytes: below the banked windows, the SRAM window
    // and the ROM's end. Found again whenever the SRAM's mapping changes.
    uint32_t plain_rom_end { 0 };
    void find_plain_rom_end();
};

}

#include "md/bus.h"
