/*
 * Builds ProbeCores for session tests, choosing each system's frame rate, buffer, aspect and load
 * errors from the requested bytes. Every request is logged first, even one that fails, and a set
 * `next_error` fails exactly one request. For DOOM the first accepted WAD name stays in
 * `running_wad` for the object's life, and later requests for a different name fail.
 */
#include "support/fake_consoles.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>

namespace vorla::test {

using namespace vorla::core;

// Case folding covers ASCII letters only, and lengths must match: "doom.wad" equals "DOOM.WAD" but
// not "doom.wad2".
static bool same_name(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

static constexpr size_t game_boy_colour_flag = 0x143;
static constexpr size_t mega_drive_region = 0x1F0;

LoadResult FakeConsoles::build(app::CoreSource source)
{
    requests.push_back(source);
    if (next_error) {
        auto error = std::move(*next_error);
        next_error.reset();
        return fail(std::move(error));
    }
    auto const& bytes = source.bytes;
    ProbeOptions options = base;
    options.log = log;
    options.info.sample_rate = 48000;
    switch (source.system) {
    case SystemKind::Nes:
        options.info = { nes_fps, 48000, SystemKind::Nes };
        options.buffer = { 256, 240 };
        options.aspect = 8.0f / 7.0f;
        break;
    case SystemKind::GameBoy:
    case SystemKind::GameBoyColor: {
        // Images of 335 bytes or fewer are refused, so the colour flag byte read next is always in
        // range.
        if (bytes.size() <= 335)
            return fail(LoadError::not_recognized());
        uint8_t flag = bytes[game_boy_colour_flag];
        // Any flag with its top bit set, 0x80 included, selects colour; 0x00 selects the plain
        // Game Boy.
        bool colour = flag == 0xC0 || (flag & 0x80);
        options.info = { game_boy_fps, 48000, colour ? SystemKind::GameBoyColor : SystemKind::GameBoy };
        options.buffer = { 160, 144 };
        options.aspect = 10.0f / 9.0f;
        break;
    }
    case SystemKind::MegaDrive: {
        if (bytes.size() < 512)
            return fail(LoadError::corrupt("too small for a Mega Drive cartridge"));
        // 'E' at the region byte picks the European rate; any other byte picks the other rate.
        bool europe = bytes[mega_drive_region] == 'E';
        options.info = { europe ? mega_drive_europe_fps : mega_drive_fps, 48000, SystemKind::MegaDrive };
        options.buffer = { 320, 480 };
        options.aspect = 4.0f / 3.0f;
        break;
    }
    case SystemKind::Doom:
        // Twelve bytes starting "IWAD" is the shortest image accepted, which is what iwad_image
        // builds.
        if (bytes.size() <= 11 || std::memcmp(bytes.data(), "IWAD", 4) != 0)
            return fail(LoadError::not_recognized());
        if (running_wad && !same_name(*running_wad, source.wad_name))
            return fail(LoadError::unsupported(
                fmt::format("{} is already running; restart Vorla to switch to {}", *running_wad, source.wad_name)));
        // Set only after the name check passes, so a refused request leaves the running name
        // unchanged.
        running_wad = source.wad_name;
        options.info = { doom_fps, 48000, SystemKind::Doom };
        options.supports_states = false;
        options.buffer = { 320, 200 };
        options.aspect = 4.0f / 3.0f;
        options.pairs_per_frame = 1371;
        break;
    }
    auto core = std::make_unique<ProbeCore>(options);
    // A Mega Drive shows 320 x 224 of its 320 x 480 buffer until the game switches modes.
    if (source.system == SystemKind::MegaDrive)
        core->set_picture_size({ 320, 224 });
    // Not owned: it stays valid only while whoever took the core keeps it.
    last_core = core.get();
    return LoadResult(std::move(core));
}

std::vector<uint8_t> game_boy_image(size_t size, uint8_t colour_flag)
{
    // Grown to at least 0x144 bytes so the flag byte exists.
    std::vector<uint8_t> image(std::max<size_t>(size, game_boy_colour_flag + 1), 0);
    image[game_boy_colour_flag] = colour_flag;
    return image;
}

std::vector<uint8_t> mega_drive_image(size_t size, bool europe)
{
    std::vector<uint8_t> image(size, 0);
    // Images too short to hold the region byte stay all zero.
    if (size > mega_drive_region)
        image[mega_drive_region] = europe ? 'E' : 'U';
    return image;
}

std::vector<uint8_t> iwad_image()
{
    std::vector<uint8_t> image(12, 0);
    std::memcpy(image.data(), "IWAD", 4);
    return image;
}

}
