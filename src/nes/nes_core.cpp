#include "nes/nes_core.h"

#include "nes/bus.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace vorla::nes {

namespace {

constexpr uint64_t never = std::numeric_limits<uint64_t>::max();

// Loaded clocks are refused beyond this (tens of thousands of years of play), so that
// counting on from them can never wrap.
constexpr uint64_t clock_limit = uint64_t(1) << 62;

uint8_t controller_byte(uint16_t buttons)
{
    using core::Button;
    auto held = [&](Button button) { return (buttons & core::button_bit(button)) != 0; };
    bool up = held(Button::Up), down = held(Button::Down), left = held(Button::Left), right = held(Button::Right);
    // A pad cannot press opposite directions at once.
    if (up && down)
        down = false;
    if (left && right)
        right = false;
    return uint8_t(held(Button::A) | held(Button::B) << 1 | held(Button::Select) << 2 | held(Button::Start) << 3
        | up << 4 | down << 5 | left << 6 | right << 7);
}

}

Result<std::unique_ptr<NesCore>, core::LoadError> NesCore::load(std::span<uint8_t const> rom)
{
    auto cart = Cart::create(rom);
    if (!cart)
        return fail(cart.error());
    return std::unique_ptr<NesCore>(new NesCore(std::move(cart.value())));
}

core::LoadResult NesCore::create(std::span<uint8_t const> rom)
{
    auto core = load(rom);
    if (!core)
        return fail(core.error());
    return std::unique_ptr<core::Core>(std::move(core.value()));
}

NesCore::NesCore(Cart loaded)
    : cart(std::move(loaded))
{
    ppu.initialise();
    cpu.power_on();
    reset_machine(ResetDepth::Hard);
    cpu.power_on();
    cpu.reset(*this);
    sync_ppu();
    // Room for the snapshot a load keeps, so that loads allocate nothing.
    core::StateWriter snapshot(m_before_load);
    write_state(snapshot, core::Memories::Absent);
}

core::CoreInfo NesCore::info() const
{
    return { nes_fps, 48000, core::SystemKind::Nes };
}

void NesCore::reset_machine(ResetDepth depth)
{
    if (depth == ResetDepth::Soft) {
        cart.reset();
        oam_dma_pending = false;
        ppu.soft_reset();
        apu.soft_reset();
        sync_ppu();
        return;
    }
    ram.fill(0);
    open_bus = 0;
    pad_shift = {};
    pad_strobe = false;
    cart.power_on();
    oam_dma_pending = false;
    ppu.hard_reset();
    apu.power_on();
    // DMA get and put cycles go by cpu_cycles, which a power cycle keeps, while the APU counts
    // from its power-on. One APU cycle more when cpu_cycles is odd keeps the two parities
    // equal, as they are from construction.
    if (cpu_cycles & 1)
        apu.step();
    dot_clock = 0;
    sync_ppu();
}

void NesCore::reset(core::ResetKind kind)
{
    if (kind == core::ResetKind::Hard) {
        reset_machine(ResetDepth::Hard);
        cpu.power_on();
    } else {
        reset_machine(ResetDepth::Soft);
    }
    cpu.reset(*this);
    sync_ppu();
}

void NesCore::set_eager_ppu(bool eager)
{
    m_eager_ppu = eager;
    schedule_ppu_sync();
}

void NesCore::run_frame(core::CoreInput const& input, std::vector<float>& audio)
{
    pad_bytes[0] = controller_byte(input.pads[0].button_bits);
    pad_bytes[1] = controller_byte(input.pads[1].button_bits);
    ppu.frame_done = false;
    apu.out_count = 0;
    while (!ppu.frame_done)
        cpu.step(*this);
    sync_ppu();
    apu.finish_frame(audio);
}

core::FrameView NesCore::frame_view() const
{
    // The eight top and bottom rows are never shown.
    constexpr uint64_t first_row = 8;
    constexpr uint64_t rows = 224;
    return {
        .pixels = ppu.frame.data() + first_row * frame_width,
        .pixel_count = rows * frame_width,
        .width = frame_width,
        .height = rows,
        .stride = frame_width,
        .aspect = std::bit_cast<float>(0x3FAAAAABu),
    };
}

std::optional<std::span<uint8_t const>> NesCore::battery() const
{
    if (!cart.battery || cart.prg_ram.empty())
        return std::nullopt;
    return std::span<uint8_t const>(cart.prg_ram);
}

void NesCore::load_battery(std::span<uint8_t const> bytes)
{
    auto& prg_ram = cart.prg_ram;
    auto count = std::min(bytes.size(), prg_ram.size());
    std::copy_n(bytes.begin(), count, prg_ram.begin());
}

// ---------------------------------------------------------------------------------------------
// PPU catch-up

void NesCore::sync_ppu()
{
    ppu.run_to(dot_clock, cart);
    schedule_ppu_sync();
}

void NesCore::schedule_ppu_sync()
{
    if (m_eager_ppu) {
        ppu_deadline = 0;
        return;
    }
    uint64_t hint = cart.irq_hint();
    // A scanline counter's IRQ can only rise on a rising edge of A12, which the picture unit's
    // fetch pattern rules out for most of a line: wait for the first dot where one can count.
    if (cart.ppu_hook == PpuHook::A12Watcher && hint != never)
        hint = std::max(hint, ppu.dots_to_possible_a12_rise(cart.a12_level));
    uint64_t irq_time = hint > never - ppu.clock ? never : ppu.clock + hint;
    uint32_t position = ppu.position();
    uint32_t next_vblank = position <= vblank_position ? vblank_position : vblank_position + dots_per_frame;
    uint32_t next_clear = position <= flag_clear_position ? flag_clear_position : flag_clear_position + dots_per_frame;
    uint32_t distance = std::min(next_vblank - position, next_clear - position);
    // One dot early: an odd frame's pre-render line is one dot short.
    if (distance > 0)
        --distance;
    ppu_deadline = std::min(irq_time, ppu.clock + distance);
}

// ---------------------------------------------------------------------------------------------
// Address decoding outside RAM and PRG ROM

uint8_t NesCore::read_io(uint16_t address)
{
    uint8_t value;
    if (address < 0x4000) {
        ppu.run_to(dot_clock, cart);
        value = ppu.read_register(address & 7, cart);
        schedule_ppu_sync();
    } else if (address == 0x4015) {
        // The status read leaves the data bus alone.
        return apu.read_status(open_bus);
    } else if (address == 0x4016 || address == 0x4017) {
        value = read_pad(address & 1);
    } else if (address >= 0x6000) {
        value = cart.read_prg_ram(address, open_bus);
    } else {
        value = open_bus;
    }
    open_bus = value;
    return value;
}

void NesCore::write_io(uint16_t address, uint8_t value)
{
    if (address < 0x4000) {
        ppu.run_to(dot_clock, cart);
        ppu.write_register(address & 7, value, cart);
        schedule_ppu_sync();
    } else if (address >= 0x8000) {
        // Mapper registers: bank, mirroring and IRQ changes take effect at the exact dot.
        ppu.run_to(dot_clock, cart);
        cart.cpu_write(address, value, cpu_cycles);
        schedule_ppu_sync();
    } else if (address >= 0x6000) {
        cart.write_prg_ram(address, value);
        cart.cpu_write(address, value, cpu_cycles);
    } else if (address >= 0x4020) {
        cart.cpu_write(address, value, cpu_cycles);
    } else if (address == 0x4014) {
        oam_dma_pending = true;
        oam_dma_page = value;
    } else if (address == 0x4016) {
        pad_strobe = value & 1;
        if (pad_strobe)
            pad_shift = pad_bytes;
    } else if (address <= 0x4017) {
        apu.write_register(address, value);
    }
}

uint8_t NesCore::read_pad(unsigned port)
{
    uint8_t bit;
    if (pad_strobe) {
        bit = pad_bytes[port] & 1;
    } else {
        uint64_t previous = pad_last_read[port];
        pad_last_read[port] = cpu_cycles;
        // Reads on consecutive cycles see one shift: the port clocks on the read's edge.
        if (previous + 1 == cpu_cycles) {
            bit = pad_last_bit[port];
        } else {
            bit = pad_shift[port] & 1;
            pad_shift[port] = uint8_t((pad_shift[port] >> 1) | 0x80);
            pad_last_bit[port] = bit;
        }
    }
    return uint8_t(bit | (open_bus & 0xE0));
}

// ---------------------------------------------------------------------------------------------
// DMA

uint8_t NesCore::dma_read(uint16_t address)
{
    begin_cycle();
    uint8_t value = bus_read(address);
    end_cycle();
    return value;
}

void NesCore::oam_write_cycle(uint8_t value)
{
    begin_cycle();
    ppu.run_to(dot_clock, cart);
    ppu.write_oam_data(value);
    end_cycle();
}

// Odd cpu_cycles are get (read) cycles, even ones put (write) cycles. The CPU sits halted on
// a read of halt_address, which is repeated on every cycle the DMA does not use.
void NesCore::run_dma(uint16_t halt_address)
{
    dma_read(halt_address);
    bool seen = false;
    bool have_byte = false;
    uint8_t byte = 0;
    unsigned index = 0;
    auto put_cycle = [&](bool oam) {
        if (oam && have_byte) {
            oam_write_cycle(byte);
            have_byte = false;
            if (++index == 256)
                oam_dma_pending = false;
        } else {
            dma_read(halt_address);
        }
    };
    for (;;) {
        bool dmc = apu.dmc.dma_request;
        bool oam = oam_dma_pending;
        if (!dmc && !oam)
            return;
        if ((cpu_cycles & 1) == 0) {
            put_cycle(oam);
            seen = seen || dmc;
        } else if (dmc && seen) {
            apu.dmc_fill(dma_read(apu.dmc.addr));
            seen = false;
            if (!oam_dma_pending)
                return;
            put_cycle(oam);
        } else if (oam && !have_byte) {
            byte = dma_read(uint16_t(oam_dma_page * 256 + index));
            have_byte = true;
            seen = seen || dmc;
        } else {
            dma_read(halt_address);
            seen = seen || dmc;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Save state

void NesCore::save_state(std::vector<uint8_t>& out) const
{
    core::StateWriter writer(out);
    write_state(writer, core::Memories::Include);
}

void NesCore::write_state(core::StateWriter& writer, core::Memories memories) const
{
    writer.write_header("NES1", 1);
    cpu.save_state(writer);
    core::write_memory(writer, ram, memories);
    writer.write_u64(cpu_cycles);
    writer.write_u8(open_bus);
    writer.write_bytes(pad_bytes);
    writer.write_bytes(pad_shift);
    writer.write_bool(pad_strobe);
    writer.write_u64(pad_last_read[0]);
    writer.write_u64(pad_last_read[1]);
    writer.write_bytes(pad_last_bit);
    writer.write_bool(oam_dma_pending);
    writer.write_u8(oam_dma_page);
    writer.write_bool(nmi_line);
    writer.write_bool(irq_line);
    writer.write_u64(dot_clock);
    ppu.save_state(writer);
    apu.save_state(writer);
    cart.save_state(writer, memories);
}

core::StateStatus NesCore::load_state(core::StateReader& reader)
{
    auto status = core::load_or_roll_back(
        reader, m_before_load, [this](core::StateWriter& writer, core::Memories memories) { write_state(writer, memories); },
        [this](core::StateReader& in, core::MemoryPass* memories) { return read_state(in, memories); });
    schedule_ppu_sync();
    return status;
}

core::StateStatus NesCore::read_state(core::StateReader& reader, core::MemoryPass* memories)
{
    VORLA_TRY(reader.expect_header("NES1", 1));
    VORLA_TRY(cpu.load_state(reader));
    VORLA_TRY(core::read_memory(reader, ram, memories));
    VORLA_TRY(reader.read_u64(cpu_cycles));
    VORLA_TRY(reader.read_u8(open_bus));
    VORLA_TRY(reader.read_bytes(pad_bytes));
    VORLA_TRY(reader.read_bytes(pad_shift));
    VORLA_TRY(reader.read_bool(pad_strobe));
    VORLA_TRY(reader.read_u64(pad_last_read[0]));
    VORLA_TRY(reader.read_u64(pad_last_read[1]));
    VORLA_TRY(reader.read_bytes(pad_last_bit));
    VORLA_TRY(reader.read_bool(oam_dma_pending));
    VORLA_TRY(reader.read_u8(oam_dma_page));
    VORLA_TRY(reader.read_bool(nmi_line));
    VORLA_TRY(reader.read_bool(irq_line));
    VORLA_TRY(reader.read_u64(dot_clock));
    VORLA_TRY(ppu.load_state(reader));
    VORLA_TRY(apu.load_state(reader));
    VORLA_TRY(cart.load_state(reader, memories));
    // The PPU only runs forward to dot_clock: a clock behind it would stop the frame, one far
    // ahead would run the PPU for ages, one near the end of the range would wrap.
    if (dot_clock < ppu.clock || dot_clock - ppu.clock > dots_per_frame || dot_clock >= clock_limit)
        return core::StateError::invalid("PPU clock");
    return {};
}

}
