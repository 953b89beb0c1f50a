#include "nes_rom_runner.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <zlib.h>

namespace vorla::nes::romtest {

char const* outcome_name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Passed:
        return "passed";
    case Outcome::Failed:
        return "failed";
    case Outcome::TimedOut:
        return "timed out";
    }
    return "?";
}

namespace {

// The value after `key` in a log line, as hex (CYC is decimal).
std::optional<uint64_t> field(std::string const& line, std::string const& key, int base)
{
    auto at = line.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    auto start = at + key.size();
    while (start < line.size() && line[start] == ' ')
        ++start;
    char* end = nullptr;
    auto value = std::strtoull(line.c_str() + start, &end, base);
    if (end == line.c_str() + start)
        return std::nullopt;
    return value;
}

std::string describe(NesCore const& core)
{
    char text[96];
    std::snprintf(text, sizeof text, "%04X A:%02X X:%02X Y:%02X P:%02X SP:%02X CYC:%llu", core.cpu.pc, core.cpu.a,
        core.cpu.x, core.cpu.y, core.cpu.status(false), core.cpu.s, (unsigned long long)core.cpu_cycles);
    return text;
}

}

GoldenResult run_golden_log(NesCore& core, std::string const& log_text)
{
    GoldenResult result;
    std::vector<std::string> lines;
    std::istringstream stream(log_text);
    for (std::string line; std::getline(stream, line);)
        if (line.size() > 4)
            lines.push_back(line);
    result.lines_total = lines.size();

    // The log's start state: automation mode from $C000 after the 7-cycle reset.
    core.cpu.pc = 0xC000;
    core.cpu.a = core.cpu.x = core.cpu.y = 0;
    core.cpu.set_status(0x24);
    core.cpu.s = 0xFD;

    for (auto const& line : lines) {
        auto pc = std::strtoull(line.substr(0, 4).c_str(), nullptr, 16);
        auto a = field(line, "A:", 16), x = field(line, "X:", 16), y = field(line, "Y:", 16);
        auto p = field(line, "P:", 16), sp = field(line, "SP:", 16), cycles = field(line, "CYC:", 10);
        if (!a || !x || !y || !p || !sp || !cycles) {
            result.mismatch = "unreadable log line " + std::to_string(result.lines_matched + 1) + ": " + line;
            return result;
        }
        auto& cpu = core.cpu;
        // B and bit 5 have no storage: compare P as pushed by an interrupt.
        if (cpu.pc != pc || cpu.a != *a || cpu.x != *x || cpu.y != *y || cpu.status(false) != (*p | 0x20)
            || cpu.s != *sp || core.cpu_cycles != *cycles) {
            result.mismatch = "line " + std::to_string(result.lines_matched + 1) + "\n  log: " + line
                + "\n  got: " + describe(core);
            return result;
        }
        ++result.lines_matched;
        cpu.step(core);
    }
    return result;
}

namespace {

uint8_t prg_ram_byte(NesCore const& core, uint16_t offset)
{
    auto const& ram = core.cart.prg_ram;
    return offset < ram.size() ? ram[offset] : 0;
}

std::string prg_ram_text(NesCore const& core)
{
    std::string text;
    for (uint16_t offset = 4; offset < core.cart.prg_ram.size(); ++offset) {
        char c = char(prg_ram_byte(core, offset));
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

}

namespace {

// Runs frames with no input until `judge` has decided (it returns true) or max_frames have
// run; the judge sees the frame number and fills in the result.
template<class Judge>
RunResult run_frames_until(NesCore& core, uint64_t max_frames, FrameHook const& hook, Judge judge)
{
    RunResult result;
    std::vector<float> audio;
    for (uint64_t frame = 0; frame < max_frames; ++frame) {
        audio.clear();
        core.run_frame({}, audio);
        result.frames = frame + 1;
        if (hook)
            hook(core, frame, audio);
        if (judge(frame, result))
            return result;
    }
    return result;
}

}

RunResult run_status_protocol(NesCore& core, uint64_t max_frames, FrameHook const& hook)
{
    // The reset button is pressed no sooner than 100 ms after the request. Once pressed, the
    // runner puts "running" back at $6000 itself: a ROM may keep $81 there while its reset code
    // measures for several frames after the press, which is no new request, while a ROM that
    // writes $81 again (at once, with no other value between) asks anew.
    constexpr uint64_t reset_delay_frames = 7;
    constexpr uint64_t no_reset = ~uint64_t(0);
    uint64_t reset_at = no_reset;
    auto result = run_frames_until(core, max_frames, hook, [&](uint64_t frame, RunResult& result) {
        bool valid = prg_ram_byte(core, 1) == 0xDE && prg_ram_byte(core, 2) == 0xB0 && prg_ram_byte(core, 3) == 0x61;
        if (!valid)
            return false;
        uint8_t status = prg_ram_byte(core, 0);
        if (status == 0x81) {
            if (reset_at == no_reset)
                reset_at = frame + reset_delay_frames;
            if (frame >= reset_at) {
                core.reset(core::ResetKind::Soft);
                core.cart.prg_ram[0] = 0x80;
                reset_at = no_reset;
            }
            return false;
        }
        reset_at = no_reset;
        if (status >= 0x80)
            return false;
        result.code = status;
        result.outcome = status == 0 ? Outcome::Passed : Outcome::Failed;
        return true;
    });
    result.text = prg_ram_text(core);
    return result;
}

RunResult run_zero_page_protocol(NesCore& core, uint16_t address, uint64_t max_frames, FrameHook const& hook)
{
    auto result = run_frames_until(core, max_frames, hook, [&](uint64_t, RunResult& result) {
        result.code = core.ram[address & 0x7FF];
        if (result.code == 1)
            result.outcome = Outcome::Passed;
        return result.code == 1;
    });
    if (result.outcome != Outcome::Passed && result.code >= 2)
        result.outcome = Outcome::Failed;
    return result;
}

std::string screen_text(NesCore const& core)
{
    std::string text;
    for (uint16_t row = 0; row < 30; ++row) {
        for (uint16_t column = 0; column < 32; ++column) {
            uint8_t tile = core.cart.read_nametable(uint16_t(0x2000 + row * 32 + column));
            text += tile >= 0x20 && tile < 0x7F ? char(tile) : ' ';
        }
        text += '\n';
    }
    return text;
}

namespace {

// The highest result code on the screen, or -1: "$" and two hex digits standing alone, as the ROMs
// that use codes print them ("  $01  "). An address a ROM prints while it runs ("$2002"), or
// text in a font that is not ASCII ("TEST" stored as "3$23"), is no result.
int screen_code(std::string const& text)
{
    int code = -1;
    auto hex = [&](size_t at) { return at < text.size() && std::isxdigit(uint8_t(text[at])); };
    auto apart = [&](size_t at) { return at >= text.size() || text[at] == ' ' || text[at] == '\n'; };
    for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1)) {
        if ((at == 0 || apart(at - 1)) && hex(at + 1) && hex(at + 2) && apart(at + 3))
            code = std::max(code, int(std::stoul(text.substr(at + 1, 2), nullptr, 16)));
    }
    return code;
}

// The screen's letters in lower case, everything else a space, with a space at each end: the
// newer ROMs print "Passed" where the older print "PASSED", and a search for " passed " finds
// only the whole word, never one inside another ("bypassed").
std::string screen_words(std::string const& text)
{
    std::string words = " ";
    for (char c : text)
        words += std::isalpha(uint8_t(c)) ? char(std::tolower(uint8_t(c))) : ' ';
    return words + ' ';
}

bool says_failed(std::string const& words)
{
    for (char const* word : { " fail ", " fails ", " failed ", " failure ", " failures ", " failing ", " not passed " })
        if (words.find(word) != std::string::npos)
            return true;
    return false;
}

}

RunResult run_screen_protocol(NesCore& core, uint64_t max_frames, FrameHook const& hook)
{
    // A ROM that runs several tests prints a line for each, seconds apart: a pass is taken only
    // from a screen that has stayed as it is for longer than that, while a failure anywhere on it
    // decides at once.
    constexpr uint64_t settled_frames = 300;
    std::string shown;
    uint64_t shown_since = 0;
    return run_frames_until(core, max_frames, hook, [&](uint64_t frame, RunResult& result) {
        result.text = screen_text(core);
        if (result.text != shown) {
            shown = result.text;
            shown_since = frame;
        }
        auto words = screen_words(result.text);
        result.code = screen_code(result.text);
        if (says_failed(words) || result.code > 1) {
            result.outcome = Outcome::Failed;
            return true;
        }
        bool says_passed = words.find(" passed ") != std::string::npos || result.code == 1;
        if (!says_passed || frame - shown_since < settled_frames)
            return false;
        result.outcome = Outcome::Passed;
        if (result.code < 0)
            result.code = 0;
        return true;
    });
}

core::CoreInput game_input(uint64_t frame)
{
    using core::Button;
    core::CoreInput input;
    auto& buttons = input.pads[0].button_bits;
    if (frame >= 100 && frame < 106)
        buttons = core::button_bit(Button::Start);
    if (frame >= 220 && frame < 226)
        buttons = core::button_bit(Button::A);
    if (frame >= 300) {
        // Walk the pad round: right, down, left, up, pressing A on the way.
        static constexpr Button directions[] = { Button::Right, Button::Down, Button::Left, Button::Up };
        buttons = core::button_bit(directions[(frame / 12) % 4]);
        if (frame % 24 < 3)
            buttons |= core::button_bit(Button::A);
    }
    return input;
}

uint32_t picture_crc(core::FrameView const& view)
{
    uLong crc = crc32(0, nullptr, 0);
    for (uint64_t row = 0; row < view.height; ++row)
        crc = crc32(crc, reinterpret_cast<Bytef const*>(view.pixels + row * view.stride), uInt(view.width * 4));
    return uint32_t(crc);
}

uint32_t audio_crc(std::vector<float> const& samples, uint32_t crc)
{
    return uint32_t(crc32(crc, reinterpret_cast<Bytef const*>(samples.data()), uInt(samples.size() * sizeof(float))));
}

}
