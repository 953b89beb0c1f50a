#pragma once

// The NES machine and its Core implementation: work RAM, controller ports and the clocks
// that tie the CPU to the picture unit, plus the PPU, APU, cartridge and 6502 it owns. The
// CPU executes against this record directly; bus.h holds the cycle and address decoding.

#include "core/core.h"
#include "nes/apu.h"
#include "nes/cart.h"
#include "nes/cpu.h"
#include "nes/ppu.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vorla::nes {

inline constexpr double nes_fps = 60.098813897440515;

class NesCore final : public core::Core {
public:
    // The concrete machine, for tools and tests that look inside it.
    static Result<std::unique_ptr<NesCore>, core::LoadError> load(std::span<uint8_t const> rom);
    // The session's entry point.
    static core::LoadResult create(std::span<uint8_t const> rom);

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

    // Test switch: catch the PPU up on every CPU cycle instead of lazily. The pictures must
    // not change.
    void set_eager_ppu(bool eager);

    // One CPU cycle each, with every other clock of the machine; bus.h.
    uint8_t read_cycle(uint16_t address);
    void write_cycle(uint16_t address, uint8_t value);
    // The address decoding of one access, without the clocks.
    uint8_t bus_read(uint16_t address);
    void bus_write(uint16_t address, uint8_t value);

    void sync_ppu();
    void schedule_ppu_sync();

    std::array<uint8_t, 2048> ram {};
    uint64_t cpu_cycles { 0 };
    uint8_t open_bus { 0 };
    std::array<uint8_t, 2> pad_bytes {};
    std::array<uint8_t, 2> pad_shift {};
    bool pad_strobe { false };
    std::array<uint64_t, 2> pad_last_read { ~uint64_t(0), ~uint64_t(0) };
    std::array<uint8_t, 2> pad_last_bit {};
    bool oam_dma_pending { false };
    uint8_t oam_dma_page { 0 };
    bool nmi_line { false };
    bool irq_line { false };
    uint64_t dot_clock { 0 };
    uint64_t ppu_deadline { 0 };
    Ppu ppu;
    Apu apu;
    Cart cart;
    Cpu cpu;

private:
    explicit NesCore(Cart cart);

    enum class ResetDepth : uint8_t { Soft, Hard };
    void reset_machine(ResetDepth);
    void write_state(core::StateWriter& writer, core::Memories memories) const;
    core::StateStatus read_state(core::StateReader& reader, core::MemoryPass* memories);

    void begin_cycle();
    void end_cycle();
    void run_dma(uint16_t halt_address);
    uint8_t dma_read(uint16_t address);
    void oam_write_cycle(uint8_t value);
    uint8_t read_io(uint16_t address);
    void write_io(uint16_t address, uint8_t value);
    uint8_t read_pad(unsigned port);

    bool m_eager_ppu { false };
    // The machine as it was before the load in progress, without its large memories.
    std::vector<uint8_t> m_before_load;
};

}
