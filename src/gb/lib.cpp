/*
 * Builds the Game Boy core from a cartridge, runs its frames and saves and loads its state.
 * Construction resets the hardware, puts the CPU in its post-boot state, and writes one full state
 * body into m_before_load; that body's length becomes the length every loaded state must carry. A
 * frame turns pad 1 into joypad bits, lets the CPU run until the frame is done, then gives the
 * frame's clocks to the audio unit and the cartridge clock. A load checks the header, the
 * cartridge checksum, the colour mode and the body length, then hands the body to
 * load_or_roll_back with m_before_load and callbacks that write and read the body.
 */
#include "gb/lib.h"

#include "core/state_rollback.h"

#include <utility>

namespace vorla::gb {

using core::StateError;

namespace {

constexpr char state_tag[5] = "GB01";
constexpr uint16_t state_version = 1;

}

GameBoyCore::GameBoyCore(GbCart cart, bool cgb, WallClock wall_clock)
    : hw(std::move(cart), cgb)
    , m_wall_clock(std::move(wall_clock))
{
    hw.reset();
    cpu.post_boot(cgb, hw.cart.header.header_checksum);
    // The body is written right after reset, so m_state_body_len is the exact length read_state
    // then demands of every state.
    core::StateWriter writer(m_before_load);
    write_body(writer);
    m_state_body_len = uint32_t(m_before_load.size());
}

Result<std::unique_ptr<GameBoyCore>, core::LoadError> GameBoyCore::build(std::span<uint8_t const> rom, bool allow_color,
    WallClock wall_clock)
{
    auto cart = GbCart::create(rom);
    if (!cart)
        return fail(cart.error());
    // Any other flag with bit 7 set behaves like 0x80, and a flag without bit 7, such as 0x00,
    // always gives the monochrome mode.
    uint8_t flag = cart->header.colour_flag;
    // 0xC0 cartridges only run in colour; 0x80 ones run in colour when it is allowed.
    bool cgb = flag == 0xC0 || ((flag & 0x80) && allow_color);
    return std::unique_ptr<GameBoyCore>(new GameBoyCore(std::move(*cart), cgb, std::move(wall_clock)));
}

core::LoadResult GameBoyCore::create(std::span<uint8_t const> rom, bool allow_color)
{
    auto built = build(rom, allow_color);
    if (!built)
        return fail(built.error());
    return std::unique_ptr<core::Core>(std::move(*built));
}

core::CoreInfo GameBoyCore::info() const
{
    return { frames_per_second, 48000, hw.cgb ? core::SystemKind::GameBoyColor : core::SystemKind::GameBoy };
}

uint8_t GameBoyCore::buttons_of(core::CoreInput const& input)
{
    using core::Button;
    uint16_t bits = input.pads[0].button_bits;
    auto held = [&](Button button) { return (bits & core::button_bit(button)) != 0; };
    uint8_t pressed = 0;
    // Holding both Right and Left makes the two tests equal, so neither bit is set; holding only
    // Left sets joypad::Left.
    if (held(Button::Right) != held(Button::Left))
        pressed |= held(Button::Right) ? joypad::Right : joypad::Left;
    if (held(Button::Up) != held(Button::Down))
        pressed |= held(Button::Up) ? joypad::Up : joypad::Down;
    if (held(Button::A))
        pressed |= joypad::A;
    if (held(Button::B))
        pressed |= joypad::B;
    if (held(Button::Select))
        pressed |= joypad::Select;
    if (held(Button::Start))
        pressed |= joypad::Start;
    return pressed;
}

void GameBoyCore::set_buttons(uint8_t pressed)
{
    // The lines are compared for the current group selection only, so a change in a group that is
    // not selected requests nothing.
    uint8_t before = GbHardware::joypad_lines(hw.joyp_select, hw.pressed);
    uint8_t after = GbHardware::joypad_lines(hw.joyp_select, pressed);
    // A line that reads 1 before and 0 after is a falling edge, which requests the joypad
    // interrupt; a release only raises lines and requests nothing.
    if (before & ~after)
        hw.int_flag |= interrupt::Joypad;
    hw.pressed = pressed;
}

void GameBoyCore::finish_frame(std::vector<float>& audio)
{
    // The clocks are taken before frame_clock is zeroed: the audio unit and the cartridge clock
    // both advance by this frame's clocks. Clearing frame_ready lets frame_done report false
    // again.
    uint32_t clocks = hw.frame_clock;
    hw.ppu.frame_ready = false;
    hw.frame_clock = 0;
    hw.apu.end_frame(clocks, audio);
    if (hw.cart.has_clock()) {
        hw.cart.tick_clock(clocks);
        hw.cart.store_clock_footer(m_wall_clock());
    }
}

void GameBoyCore::run_frame(core::CoreInput const& input, std::vector<float>& audio)
{
    set_buttons(buttons_of(input));
    // Both tests come before each step, so the instruction that ends the frame completes.
    cpu.run_frame(hw);
    finish_frame(audio);
}

core::FrameView GameBoyCore::frame_view() const
{
    auto const& pixels = hw.ppu.front_buffer;
    return { pixels.data(), pixels.size(), screen_width, screen_height, screen_width, 10.0f / 9.0f };
}

// Does what the constructor does except the snapshot, so m_state_body_len stays as it was; the
// reset kind is ignored.
void GameBoyCore::reset(core::ResetKind)
{
    hw.reset();
    cpu.post_boot(hw.cgb, hw.cart.header.header_checksum);
}

void GameBoyCore::write_body(core::StateWriter& writer, core::Memories memories) const
{
    cpu.save_state(writer);
    hw.save_body(writer, memories);
}

void GameBoyCore::save_state(std::vector<uint8_t>& out) const
{
    core::StateWriter writer(out);
    writer.write_header(state_tag, state_version);
    writer.write_u16(hw.cart.header.global_checksum);
    writer.write_u8(hw.cgb ? 1 : 0);
    // The length field is written as zero and patched once the body is written; the stored length
    // counts the body only, not the 4 bytes of the field itself.
    uint64_t length_at = writer.position();
    writer.write_u32(0);
    write_body(writer);
    writer.patch_u32(length_at, uint32_t(writer.position() - length_at - 4));
}

core::StateStatus GameBoyCore::read_state(core::StateReader& reader)
{
    VORLA_TRY(reader.expect_header(state_tag, state_version));
    uint16_t identity = 0;
    VORLA_TRY(reader.read_u16(identity));
    // A state from another cartridge, or one saved in the other colour mode, is refused before any
    // of the body is read.
    if (identity != hw.cart.header.global_checksum)
        return StateError::mismatch();
    uint8_t colour = 0;
    VORLA_TRY(reader.read_u8(colour));
    if ((colour != 0) != hw.cgb)
        return StateError::mismatch();
    uint32_t length = 0;
    VORLA_TRY(reader.read_u32(length));
    if (length != m_state_body_len)
        return StateError::mismatch();
    // A stream shorter than the body it announces is refused here, before load_or_roll_back reads
    // any of the body.
    if (reader.remaining() < length)
        return StateError::truncated(length);
    return core::load_or_roll_back(
        reader, m_before_load, [this](core::StateWriter& writer, core::Memories memories) { write_body(writer, memories); },
        [this](core::StateReader& in, core::MemoryPass* memories) { return read_body(in, memories); });
}

core::StateStatus GameBoyCore::load_state(core::StateReader& reader)
{
    // The footer keeps the stamp of the last frame that ran. The state's own is the time it was
    // saved: were the session to end before the next frame, the next start would count the
    // time since then as time away.
    std::optional<uint64_t> stamp;
    // read_state overwrites the footer's stamp with the saved one, so the current stamp is taken
    // first and stored back only after a successful read.
    if (hw.cart.has_clock())
        stamp = hw.cart.clock_stamp();
    VORLA_TRY(read_state(reader));
    if (stamp)
        hw.cart.store_clock_footer(stamp);
    return {};
}

core::StateStatus GameBoyCore::load_resume_state(core::StateReader& reader)
{
    VORLA_TRY(read_state(reader));
    // A resumed state counts the wall-clock time since it was saved, so the cartridge clock
    // catches up with it here.
    if (hw.cart.has_clock())
        hw.cart.catch_up_clock(m_wall_clock());
    return {};
}

core::StateStatus GameBoyCore::read_body(core::StateReader& reader, core::MemoryPass* memories)
{
    VORLA_TRY(cpu.load_state(reader));
    auto loaded = hw.load_body(reader, memories);
    // The colour tables are not part of the state, so they are rebuilt from the loaded palette
    // RAM; this runs even when the hardware part failed, but not when the CPU part did.
    hw.ppu.refresh_colours();
    return loaded;
}

std::optional<std::span<uint8_t const>> GameBoyCore::battery() const
{
    // A cartridge without a battery, or one with no RAM, has no battery bytes to keep.
    if (!hw.cart.battery || hw.cart.ram.empty())
        return std::nullopt;
    return std::span<uint8_t const>(hw.cart.ram);
}

void GameBoyCore::load_battery(std::span<uint8_t const> bytes) { hw.cart.load_battery(bytes, m_wall_clock()); }

}
