#include "allocation_counter.h"
#include "machine_fixture.h"
#include "support/conformance.h"
#include "support/shared_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <sstream>

using namespace vorla;
using namespace vorla::test;

namespace {

// A small game: NMI on, rendering on, a busy main loop writing PRG-RAM; the NMI handler reads
// pad 1, runs an OAM DMA, moves sprite 0, sets the backdrop from the A presses and scrolls.
Program demo_program()
{
    return {
        .reset = { 0x78, 0xD8, 0xA2, 0xFF, 0x9A, 0xA9, 0x80, 0x8D, 0x00, 0x20, 0xA9, 0x1E, 0x8D, 0x01, 0x20,
            0xE6, 0x10, 0xA5, 0x10, 0x8D, 0x00, 0x60, 0x4C, 0x0F, 0xC0 },
        .nmi = { 0x48, 0xA9, 0x01, 0x8D, 0x16, 0x40, 0xA9, 0x00, 0x8D, 0x16, 0x40, 0xAD, 0x16, 0x40, 0x29, 0x01, 0x18,
            0x65, 0x11, 0x85, 0x11, 0xA9, 0x02, 0x8D, 0x14, 0x40, 0xEE, 0x00, 0x02, 0xA9, 0x3F, 0x8D, 0x06, 0x20,
            0xA9, 0x00, 0x8D, 0x06, 0x20, 0xA5, 0x11, 0x8D, 0x07, 0x20, 0xAD, 0x02, 0x20, 0xA9, 0x00, 0x8D, 0x05,
            0x20, 0x8D, 0x05, 0x20, 0xA9, 0x80, 0x8D, 0x00, 0x20, 0x68, 0x40 },
        .battery = true,
    };
}

// Offsets in the state stream: header 6, CPU record 8, then the machine record.
constexpr size_t dot_clock_offset = 6 + 8 + 2048 + 8 + 1 + 2 + 2 + 1 + 16 + 2 + 1 + 1 + 1 + 1;
constexpr size_t ppu_record_offset = dot_clock_offset + 8;
constexpr size_t ppu_dot_offset = ppu_record_offset + 12 + 64;

void put_u16(std::vector<uint8_t>& state, size_t at, uint16_t value)
{
    state[at] = uint8_t(value);
    state[at + 1] = uint8_t(value >> 8);
}


core::CoreInput presses(uint64_t frame)
{
    core::CoreInput input;
    if (frame % 3 == 0)
        input.pads[0].button_bits = core::button_bit(core::Button::A);
    if (frame % 40 == 5)
        input.pads[0].button_bits |= core::button_bit(core::Button::Start);
    return input;
}

// The demo program always; homebrew games on other boards (UxROM with CHR RAM, MMC3 with its
// scanline counter) when the shared test data is there.
std::vector<CoreCase> conformance_cases()
{
    std::vector<CoreCase> cases;
    cases.push_back({ .name = "DemoProgram",
        .make = [] { return std::unique_ptr<core::Core>(make_machine(demo_program())); },
        .input = presses });
    auto folder = testroms_dir();
    if (!folder)
        return cases;
    for (auto [name, path] : { std::pair { "UxromGame", "nes/homebrew/nesert-golfing/nesert-golfing.nes" },
             std::pair { "Mmc3Demo", "nes/homebrew/hello_mmc3/hello_mmc3.nes" } }) {
        std::ifstream file(*folder / path, std::ios::binary);
        if (!file)
            continue;
        auto image = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        cases.push_back({ .name = name,
            .make = [image] {
                auto core = nes::NesCore::create(*image);
                return core ? std::move(core.value()) : nullptr;
            },
            .input = presses,
            .warmup_frames = 120 });
    }
    return cases;
}

// SEI, CLD, a stack, and no APU frame interrupts: every IRQ is the cartridge's.
Code mmc3_start()
{
    Code code;
    code.op({ 0x78, 0xD8, 0xA2, 0xFF, 0x9A }).write(0x4017, 0x40);
    return code;
}

// STA $E000, STA $E001, RTI: acknowledges the scanline interrupt and keeps it enabled.
std::vector<uint8_t> const acknowledge_irq { 0x8D, 0x00, 0xE0, 0x8D, 0x01, 0xE0, 0x40 };

// Every sprite hidden: LDA #$FF, LDX #0, STA $0200,X, INX, BNE.
Code& hide_sprites(Code& code) { return code.op({ 0xA9, 0xFF, 0xA2, 0x00, 0x9D, 0x00, 0x02, 0xE8, 0xD0, 0xFA }); }

// 8x16 sprites over a background at $0000: each line with sprites shows `tiles` in its slots
// (even tiles fetch from $0000, odd ones and empty slots from $1000); the scanline counter
// counts from `latch` and interrupts again and again.
Program sprite_rows_program(std::vector<uint8_t> const& tiles, uint8_t latch)
{
    Code code = mmc3_start();
    // Every sprite hidden, then a row every 16 lines.
    hide_sprites(code);
    unsigned const rows = std::min<unsigned>(15, unsigned(64 / tiles.size()));
    unsigned sprite = 0;
    for (unsigned row = 0; row < rows; ++row) {
        for (uint8_t tile : tiles) {
            code.write(uint16_t(0x0200 + 4 * sprite), uint8_t(16 * row));
            code.write(uint16_t(0x0201 + 4 * sprite), tile);
            ++sprite;
        }
    }
    code.write(0x4014, 0x02);
    code.write(0xC000, latch).write(0xC001, 0).write(0xE001, 0);
    code.write(0x2000, 0x20).write(0x2001, 0x18);
    code.op({ 0x58 }).jump(code.here());
    return { .reset = code.bytes, .irq = acknowledge_irq, .mapper = 4 };
}

// 8x16 sprites over a background at $0000, eight of them on line 239: slots 0-6 with even tiles
// (from $0000), slot 7 with an odd one (from $1000). Each vertical blank turns rendering off,
// leaves A12 high with a $2006 write, arms the scanline interrupt for the next counted rise, and
// turns rendering on again `wait` CPU cycles later; the interrupt handler disarms it.
Program late_rendering_program(unsigned wait)
{
    Code code = mmc3_start();
    hide_sprites(code);
    uint8_t const tiles[] = { 0x00, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x01 };
    for (unsigned slot = 0; slot < 8; ++slot)
        code.write(uint16_t(0x0200 + 4 * slot), 230).write(uint16_t(0x0201 + 4 * slot), tiles[slot]);
    code.write(0x4014, 0x02);
    code.write(0x2000, 0xA0).write(0x2001, 0x18);
    code.op({ 0x58 }).jump(code.here());
    Code nmi;
    nmi.write(0x2001, 0).write(0x2006, 0x3F).write(0x2006, 0x00);
    nmi.write(0xC000, 0).write(0xC001, 0).write(0xE001, 0);
    nmi.idle(wait).write(0x2001, 0x18).op({ 0x40 });
    // STA $E000, RTI.
    return { .reset = code.bytes, .nmi = nmi.bytes, .irq = { 0x8D, 0x00, 0xE0, 0x40 }, .mapper = 4 };
}

// A program that pokes the picture, scroll, sprite and MMC3 registers and switches rendering off
// and on again at random moments, over sprites from random bytes, mostly 8x16 with the
// background at $0000.
Program random_mmc3_program(uint32_t seed)
{
    std::mt19937 random(seed);
    auto pick = [&](uint32_t count) { return uint8_t(random() % count); };
    constexpr uint16_t sprite_pages = 0xC8; // four pages of random bytes at $C800
    Code code = mmc3_start();
    code.write(0x4014, sprite_pages);
    code.write(0xC000, pick(48)).write(0xC001, 0).write(0xE001, 0);
    code.write(0x2000, 0x20).write(0x2001, 0x1E);
    code.op({ 0x58 });
    uint16_t const loop = code.here();
    for (int step = 0; step < 40; ++step) {
        switch (pick(10)) {
        case 0: {
            uint8_t ctrl = pick(256);
            ctrl = pick(4) ? uint8_t(ctrl | 0x20) : ctrl;
            ctrl = pick(4) ? uint8_t(ctrl & ~0x10) : ctrl;
            code.write(0x2000, ctrl);
            break;
        }
        case 1:
            code.write(0x2001, pick(6) ? uint8_t((pick(256) & 0xE7) | 0x18) : pick(256));
            break;
        case 2:
            code.write(0x2005, pick(256)).write(0x2005, pick(256));
            break;
        case 3:
            code.write(0x2006, pick(64)).write(0x2006, pick(256)).write(0x2007, pick(256)).read(0x2007);
            break;
        case 4:
            code.write(0x2003, pick(256)).write(0x2004, pick(256)).read(0x2002);
            break;
        case 5:
            code.write(0x4014, uint8_t(sprite_pages + pick(4)));
            break;
        case 6:
            code.write(0xC000, pick(48));
            if (pick(2))
                code.write(0xC001, 0);
            break;
        case 7:
            code.write(pick(2) ? 0xE001 : 0xE000, 0);
            break;
        case 8: {
            // Rendering off for a while, with the VRAM address moved meanwhile (often to the
            // palette, which leaves A12 high) or not. Half the time, as a game's vertical blank
            // does, it waits for the blank (BIT $2002, BPL), may arm the scanline interrupt for
            // the next counted rise, and comes back on around the frame's start.
            bool const frame_start = pick(2);
            if (frame_start)
                code.op({ 0x2C, 0x02, 0x20, 0x10, 0xFB });
            code.write(0x2001, 0);
            if (pick(2))
                code.write(0x2006, pick(2) ? 0x3F : pick(64)).write(0x2006, pick(256));
            if (frame_start) {
                if (pick(2))
                    code.write(0xC000, 0).write(0xC001, 0).write(0xE001, 0);
                code.idle(2300 + pick(64));
            } else {
                code.delay(pick(256));
            }
            code.write(0x2001, uint8_t((pick(256) & 0xE7) | 0x18));
            break;
        }
        default:
            code.write(0x8000, pick(8)).write(0x8001, pick(256)).write(0xA000, pick(2));
            break;
        }
        code.delay(pick(256));
    }
    code.jump(loop);
    size_t const data_offset = size_t(sprite_pages - 0xC0) << 8;
    EXPECT_LE(code.bytes.size(), data_offset) << "the code runs into the sprite pages";
    code.bytes.resize(data_offset, 0xEA);
    for (int i = 0; i < 4 * 256; ++i)
        code.bytes.push_back(pick(256));
    return { .reset = code.bytes, .irq = acknowledge_irq, .mapper = 4 };
}

enum class Catch : uint8_t { Lazy, Eager };

std::unique_ptr<nes::NesCore> make_machine(Program const& program, Catch mode)
{
    auto core = make_machine(program);
    if (core)
        core->set_eager_ppu(mode == Catch::Eager);
    return core;
}

// The CPU cycles at which the machine enters its IRQ handler during its first `cycles` cycles.
std::vector<uint64_t> irq_entries(nes::NesCore& core, uint64_t cycles)
{
    std::vector<uint64_t> entries;
    while (core.cpu_cycles < cycles) {
        core.cpu.step(core);
        if (core.cpu.pc == irq_address)
            entries.push_back(core.cpu_cycles);
    }
    return entries;
}

// Steps a lazy and an eager machine an instruction at a time for `cycles` CPU cycles; the
// first place where their CPUs or, at the end, their pictures differ; empty when none does.
std::string first_difference(nes::NesCore& lazy, nes::NesCore& eager, uint64_t cycles)
{
    while (lazy.cpu_cycles < cycles) {
        lazy.cpu.step(lazy);
        eager.cpu.step(eager);
        if (lazy.cpu.pc != eager.cpu.pc || lazy.cpu_cycles != eager.cpu_cycles) {
            std::ostringstream text;
            text << std::hex << "lazy at $" << lazy.cpu.pc << std::dec << " after cycle " << lazy.cpu_cycles << ", eager at $"
                 << std::hex << eager.cpu.pc << std::dec << " after cycle " << eager.cpu_cycles;
            return text.str();
        }
    }
    lazy.sync_ppu();
    eager.sync_ppu();
    if (lazy.ppu.clock != eager.ppu.clock || lazy.ppu.frame != eager.ppu.frame)
        return "the pictures differ";
    return {};
}

}

INSTANTIATE_TEST_SUITE_P(Nes, CoreConformance, testing::ValuesIn(conformance_cases()), CoreCase::name_of);

TEST(NesCore, LoadErrorsPassThrough)
{
    auto short_file = nes::NesCore::create(std::vector<uint8_t>(15, 'N'));
    ASSERT_FALSE(short_file);
    EXPECT_EQ(short_file.error().text(), "not a recognized game file");

    auto image = program_image(idle_program());
    image[6] = 0x50; // mapper 5
    auto unsupported = nes::NesCore::create(image);
    ASSERT_FALSE(unsupported);
    EXPECT_EQ(unsupported.error().text(), "unsupported: mapper 5");

    auto good = nes::NesCore::create(program_image(idle_program()));
    ASSERT_TRUE(good);
    auto info = good.value()->info();
    EXPECT_EQ(info.fps, 60.098813897440515);
    EXPECT_EQ(info.sample_rate, 48000u);
    EXPECT_EQ(info.system_kind, core::SystemKind::Nes);
}

TEST(NesCore, FrameViewStartsBlack)
{
    auto core = make_machine(idle_program());
    ASSERT_TRUE(core);
    auto view = core->frame_view();
    EXPECT_EQ(view.width, 256u);
    EXPECT_EQ(view.height, 224u);
    EXPECT_EQ(view.stride, 256u);
    EXPECT_EQ(view.pixel_count, 57344u);
    EXPECT_EQ(std::bit_cast<uint32_t>(view.aspect), 0x3FAAAAABu);
    EXPECT_EQ(view.pixels, core->ppu.frame.data() + 8 * 256);
    for (uint64_t i = 0; i < view.pixel_count; ++i)
        ASSERT_EQ(view.pixels[i], 0xFF000000u);
}

TEST(NesCore, FramesEndAtVerticalBlank)
{
    auto core = make_machine(idle_program());
    ASSERT_TRUE(core);
    run_frames(*core, 2);
    uint64_t start = core->cpu_cycles;
    std::vector<float> audio;
    for (int i = 0; i < 20; ++i) {
        core->run_frame({}, audio);
        EXPECT_EQ(core->ppu.scanline, 241u);
        EXPECT_LT(core->ppu.dot, 30u) << "the frame ends in the instruction that met the vertical-blank dot";
    }
    // 29780.5 CPU cycles a frame with rendering off, give or take an instruction.
    EXPECT_NEAR(double(core->cpu_cycles - start), 20 * 29780.5, 8);
    EXPECT_EQ(audio.size() % 2, 0u);
    EXPECT_NEAR(double(audio.size()), 20 * 2 * 48000 / nes::nes_fps, 4);
}

TEST(NesCore, Battery)
{
    auto plain = make_machine(idle_program());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->battery()) << "no battery bit, no battery file";

    auto core = make_machine(demo_program());
    ASSERT_TRUE(core);
    auto battery = core->battery();
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->size(), 8192u);

    core->load_battery({});
    EXPECT_EQ(core->cart.prg_ram[0], 0);
    std::vector<uint8_t> longer(9000, 0x42);
    core->load_battery(longer);
    EXPECT_EQ(core->cart.prg_ram[8191], 0x42);
    std::vector<uint8_t> shorter(3, 0x17);
    core->load_battery(shorter);
    EXPECT_EQ(core->cart.prg_ram[2], 0x17);
    EXPECT_EQ(core->cart.prg_ram[3], 0x42) << "the rest stays";
}

TEST(NesCore, LoadedStatesAreChecked)
{
    auto core = make_machine(demo_program());
    ASSERT_TRUE(core);
    run_frames(*core, 5);
    std::vector<uint8_t> good;
    core->save_state(good);
    auto load = [&](std::vector<uint8_t> const& state) {
        core::StateReader reader(state);
        return core->load_state(reader);
    };

    struct Case {
        char const* name;
        std::function<void(std::vector<uint8_t>&)> edit;
        char const* text;
    };
    Case cases[] = {
        { "version 2", [](auto& s) { s[4] = 2; }, "save state is from a different core or version" },
        { "scanline 262", [](auto& s) { put_u16(s, ppu_dot_offset + 2, 262); }, "save state has an invalid PPU position" },
        { "dot 341", [](auto& s) { put_u16(s, ppu_dot_offset, 341); }, "save state has an invalid PPU position" },
        { "dot clock behind the PPU", [](auto& s) { std::fill_n(s.begin() + dot_clock_offset, 8, 0); },
            "save state has an invalid PPU clock" },
        { "dot clock far ahead", [](auto& s) { s[dot_clock_offset + 5] = 0x10; }, "save state has an invalid PPU clock" },
        { "dot clock near the end of its range", [](auto& s) { std::fill_n(s.begin() + dot_clock_offset, 8, 0xFF); },
            "save state has an invalid PPU clock" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = good;
        c.edit(state);
        auto result = load(state);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().text(), c.text);
        ASSERT_TRUE(load(good).ok());
    }

    // Out-of-range register values are masked, not trusted.
    auto state = good;
    state[ppu_record_offset + 4] = 0xFF; // v
    state[ppu_record_offset + 5] = 0xFF;
    state[ppu_record_offset + 8] = 0xFF; // fine_x
    ASSERT_TRUE(load(state).ok());
    EXPECT_EQ(core->ppu.v, 0x7FFF);
    EXPECT_EQ(core->ppu.fine_x, 7);
    run_frames(*core, 2);
}

// A refused state leaves the machine as it was: the same state, the same PPU deadline and
// colours, and the same frames after it as a machine that never saw the state.
TEST(NesCore, RefusedStatesChangeNothing)
{
    auto source = make_machine(demo_program());
    ASSERT_TRUE(source);
    run_frames(*source, 40, presses(1));
    std::vector<uint8_t> later;
    source->save_state(later);
    // The same game with 16 KiB of PRG-RAM: its states carry a larger blob.
    auto image = program_image(demo_program());
    image[8] = 2;
    auto larger_ram = std::move(nes::NesCore::load(image).value());
    run_frames(*larger_ram, 3);
    std::vector<uint8_t> other_game;
    larger_ram->save_state(other_game);

    struct Case {
        char const* name;
        std::function<void(std::vector<uint8_t>&)> edit;
        char const* text;
    };
    Case const cases[] = {
        { "another game's PRG-RAM", [&](auto& s) { s = other_game; }, "save state has an invalid blob length" },
        { "scanline 262", [](auto& s) { put_u16(s, ppu_dot_offset + 2, 262); }, "save state has an invalid PPU position" },
        { "emphasis bits, then line 300", [](auto& s) { s[ppu_record_offset + 1] = 0xE0, put_u16(s, ppu_dot_offset + 2, 300); },
            "save state has an invalid PPU position" },
        { "dot clock behind the PPU", [](auto& s) { std::fill_n(s.begin() + dot_clock_offset, 8, 0); },
            "save state has an invalid PPU clock" },
    };
    auto core = make_machine(demo_program());
    auto untouched = make_machine(demo_program());
    ASSERT_TRUE(core && untouched);
    run_frames(*core, 5);
    run_frames(*untouched, 5);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = later;
        c.edit(state);
        std::vector<uint8_t> before;
        core->save_state(before);
        uint64_t deadline = core->ppu_deadline;
        auto colours = core->ppu.palette_cache;
        core::StateReader reader(state);
        auto result = core->load_state(reader);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().text(), c.text);
        std::vector<uint8_t> after;
        core->save_state(after);
        EXPECT_TRUE(after == before);
        EXPECT_EQ(core->ppu_deadline, deadline);
        EXPECT_EQ(core->ppu.palette_cache, colours);

        // Both machines run on alike.
        std::vector<float> sound, expected_sound;
        core->run_frame(presses(2), sound);
        untouched->run_frame(presses(2), expected_sound);
        auto picture = core->frame_view(), expected = untouched->frame_view();
        ASSERT_TRUE(std::equal(picture.pixels, picture.pixels + picture.pixel_count, expected.pixels));
        ASSERT_EQ(sound, expected_sound);
    }
}

TEST(NesCore, APowerCycleKeepsDmaAndApuParitiesTogether)
{
    auto core = make_machine(demo_program());
    ASSERT_TRUE(core);
    bool odd_seen = false, even_seen = false;
    for (int round = 0; round < 8; ++round) {
        run_frames(*core, 1);
        for (int step = 0; step <= round; ++step)
            core->cpu.step(*core);
        (core->cpu_cycles & 1 ? odd_seen : even_seen) = true;
        core->reset(core::ResetKind::Hard);
        EXPECT_EQ(core->apu.cycles & 1, core->cpu_cycles & 1) << "round " << round;
        EXPECT_EQ(core->apu.sample_pos, 0u);
    }
    EXPECT_TRUE(odd_seen && even_seen);
}

TEST(NesCore, ResetsKeepWhatTheConsoleKeeps)
{
    for (auto kind : { core::ResetKind::Soft, core::ResetKind::Hard }) {
        SCOPED_TRACE(kind == core::ResetKind::Hard ? "hard" : "soft");
        auto core = make_machine(demo_program());
        ASSERT_TRUE(core);
        run_frames(*core, 10);
        core->ram[0x300] = 0x5A;
        core->cart.prg_ram[0x100] = 0xA5;
        core->ppu.oam[9] = 0x33;
        uint64_t cycles = core->cpu_cycles;
        core->reset(kind);
        bool hard = kind == core::ResetKind::Hard;
        EXPECT_EQ(core->ram[0x300], hard ? 0x00 : 0x5A) << "work RAM is cleared only by a power cycle";
        EXPECT_EQ(core->cart.prg_ram[0x100], 0xA5) << "cartridge RAM survives";
        EXPECT_EQ(core->ppu.oam[9], 0x33);
        EXPECT_EQ(core->ppu.ctrl, 0) << "PPUCTRL is cleared by both";
        EXPECT_GT(core->cpu_cycles, cycles) << "the cycle count runs on";
        EXPECT_EQ(core->cpu.pc, reset_address);
        EXPECT_EQ(core->dot_clock, core->ppu.clock);
        if (hard) {
            EXPECT_LT(core->dot_clock, 30u) << "the master clock restarts";
            EXPECT_EQ(core->apu.sample_pos, 0u) << "the sample stream restarts";
        }
        run_frames(*core, 3);
    }
}

TEST(NesCore, FramesAllocateNothing)
{
    {
        AllocationCounter probe;
        auto block = std::make_unique<int>(1);
        ASSERT_EQ(probe.count(), 1u) << "the counter sees allocations";
    }
    auto core = make_machine(demo_program());
    ASSERT_TRUE(core);
    std::vector<float> audio;
    audio.reserve(8192);
    std::vector<uint8_t> state;
    core->save_state(state);
    AllocationCounter counter;
    for (uint64_t frame = 0; frame < 60; ++frame) {
        audio.clear();
        core->run_frame(presses(frame), audio);
        state.clear();
        core->save_state(state);
        core::StateReader reader(state);
        (void)core->load_state(reader);
    }
    EXPECT_EQ(counter.count(), 0u);
}

// The lazy picture unit catches up by itself where a scanline interrupt can rise: with 8x16
// sprites the counter may be clocked at any sprite slot, more than once a line.
TEST(NesCore, ScanlineInterruptsComeOnTheirCycle)
{
    struct Layout {
        char const* name;
        std::vector<uint8_t> tiles;
    } const layouts[] = {
        { "even tile in slot 0", { 0x00 } },
        { "odd tile in slot 0", { 0x01 } },
        { "even tiles, then an empty slot", { 0x00, 0x02, 0x04 } },
        { "tables alternating", { 0x01, 0x02, 0x03, 0x04, 0x05 } },
    };
    constexpr uint64_t cycles = 3 * 29781;
    for (auto const& layout : layouts) {
        for (uint8_t latch : { 1, 7, 36, 41, 45 }) {
            SCOPED_TRACE(testing::Message() << layout.name << ", latch " << int(latch));
            auto program = sprite_rows_program(layout.tiles, latch);
            auto lazy = make_machine(program, Catch::Lazy);
            auto eager = make_machine(program, Catch::Eager);
            ASSERT_TRUE(lazy && eager);
            auto expected = irq_entries(*eager, cycles);
            EXPECT_GE(expected.size(), 3u);
            EXPECT_EQ(irq_entries(*lazy, cycles), expected);
        }
    }
}

// Rendering kept off through dot 257 of the pre-render line keeps line 239's sprites for that
// line's fetches: turned on again late in the line, slot 7 raises A12 from $1000 after six
// slots from $0000, and the interrupt comes there rather than a line later.
TEST(NesCore, ScanlineInterruptsComeOnTheirCycleWhenRenderingReturnsLate)
{
    constexpr uint64_t cycles = 6 * 29781;
    // Frame positions counted from the start of line 261.
    auto since_prerender = [](nes::Ppu const& ppu) {
        return ppu.scanline == 261 ? ppu.dot : (ppu.scanline + 1) * nes::dots_per_line + ppu.dot;
    };
    // The enabling write lands from just before dot 240 of line 261 to past dot 20 of line 0.
    uint32_t earliest = ~0u, latest = 0;
    for (unsigned wait = 2300; wait < 2350; ++wait) {
        SCOPED_TRACE(testing::Message() << "waiting " << wait << " cycles");
        auto program = late_rendering_program(wait);
        auto lazy = make_machine(program, Catch::Lazy);
        auto eager = make_machine(program, Catch::Eager);
        ASSERT_TRUE(lazy && eager);
        std::vector<uint64_t> expected;
        while (eager->cpu_cycles < cycles) {
            bool const was_off = !eager->ppu.rendering();
            eager->cpu.step(*eager);
            if (eager->cpu.pc == irq_address)
                expected.push_back(eager->cpu_cycles);
            if (was_off && eager->ppu.rendering() && eager->ppu.frame_count > 0) {
                earliest = std::min(earliest, since_prerender(eager->ppu));
                latest = std::max(latest, since_prerender(eager->ppu));
            }
        }
        EXPECT_GE(expected.size(), 4u);
        EXPECT_EQ(irq_entries(*lazy, cycles), expected);
    }
    EXPECT_LE(earliest, 240u);
    EXPECT_GE(latest, nes::dots_per_line + 20);
}

TEST(NesCore, LazyAndEagerPictureUnitsAgreeOnRandomMmc3Programs)
{
    constexpr uint64_t cycles = 12 * 29781;
    std::vector<std::string> differences;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        auto program = random_mmc3_program(seed);
        auto lazy = make_machine(program, Catch::Lazy);
        auto eager = make_machine(program, Catch::Eager);
        ASSERT_TRUE(lazy && eager);
        if (auto difference = first_difference(*lazy, *eager, cycles); !difference.empty())
            differences.push_back("seed " + std::to_string(seed) + ": " + difference);
    }
    if (!differences.empty())
        ADD_FAILURE() << differences.size() << " of 40 programs differ; the first, " << differences.front();
}
