#pragma once

// The interface of the chips on a cartridge board that rearrange its memories at run time.
// Reads never reach a mapper: the cartridge's bank tables answer them. A mapper hears only
// register writes, the PPU address notifications its hook kind asks for, and the state stream.

#include "core/state.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace vorla::nes {

struct CartBoard;
struct CartHeader;

// What the PPU reports to the mapper while it draws.
enum class PpuHook : uint8_t {
    None = 0,
    // Every change of PPU address line A12 (scanline counters).
    A12Watcher = 1,
    // Pattern fetches of tiles $FD and $FE (CHR latches).
    TileLatch = 2,
};

inline constexpr uint64_t irq_never = std::numeric_limits<uint64_t>::max();

class Mapper {
public:
    virtual ~Mapper() = default;

    // Power-on and every hard reset: registers and bank tables to their start values.
    virtual void power_on(CartBoard& cart) = 0;
    // The console's reset button.
    virtual void reset(CartBoard&) {}
    // A CPU write to $4020-$FFFF; cycle is the CPU cycle of the write.
    virtual void cpu_write(CartBoard&, uint16_t /*address*/, uint8_t /*value*/, uint64_t /*cycle*/) {}
    // Asked once, when the cartridge is built.
    virtual PpuHook ppu_hook() const { return PpuHook::None; }
    // A PPU fetch address (14 bits) the hook kind asked for, at PPU dot `dot`.
    virtual void ppu_address(CartBoard&, uint16_t /*address*/, uint64_t /*dot*/) {}
    // PPU dots from now after which the IRQ output could first rise; irq_never for never.
    virtual uint64_t irq_hint() const { return irq_never; }
    // The mapper's own record, written after the cartridge's.
    virtual void save_state(core::StateWriter&) const {}
    virtual core::StateStatus load_state(core::StateReader&) { return {}; }
};

// The implementation for the header's mapper number with its set-up from the header; null for
// a number no implementation serves.
std::unique_ptr<Mapper> make_mapper(CartHeader const& header);

}
