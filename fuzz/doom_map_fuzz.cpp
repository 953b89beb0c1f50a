// Plays damaged maps: the input is one map laid over the shareware IWAD of the repository as
// one of its own. The first byte picks the map (E1M1 to E1M9), the second the skill (its low
// three bits, 0 to 4) and deathmatch (bit 7); the rest is the ten map lumps in their order in a
// WAD (THINGS, LINEDEFS, SIDEDEFS, VERTEXES, SEGS, SSECTORS, NODES, SECTORS, REJECT, BLOCKMAP),
// each ended by the separator "LUMP" (missing lumps are empty; the last takes all that is
// left). A new game starts on the map, then it is played for a second with restless input, and
// every tic the view, the automap, the status bar and the messages are drawn. The engine may
// refuse the map through its fatal error; anything else it cannot play is a fault.
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/host.h"
#include "fuzz/doom_play.h"
#include "fuzz/seeds.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace engine = vorla::doom::engine;

namespace {

struct Refused {};

constexpr int32_t map_lumps = 10;

// An input: the two setting bytes, then the lumps (the marker's first when there are eleven).
std::vector<uint8_t> input(uint8_t map_byte, uint8_t settings, std::vector<std::vector<uint8_t>> const& lumps)
{
    std::vector<uint8_t> bytes { map_byte, settings };
    vorla::fuzz::append(bytes, vorla::fuzz::join_lumps(std::span(lumps).last(map_lumps)));
    return bytes;
}

// The smallest map worth playing: a square room of 256 units, one sector, one subsector and
// no nodes, player 1 in the middle with a zombieman and a shotgun. In so few bytes most
// changes land in a field that matters.
std::vector<std::vector<uint8_t>> room()
{
    auto words = [](std::initializer_list<int32_t> values) {
        std::vector<uint8_t> out;
        for (int32_t value : values)
            vorla::fuzz::append_u16(out, uint32_t(value));
        return out;
    };
    auto name = [](std::vector<uint8_t>& out, std::string const& text) {
        for (size_t i = 0; i < 8; ++i)
            out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
    };
    std::vector<uint8_t> things = words({ 128, 128, 90, 1, 7, 200, 200, 225, 3004, 7, 64, 64, 0, 2001, 7 });
    std::vector<uint8_t> lines, sides, segs;
    // Corners clockwise, so that each wall's front side faces the inside.
    int32_t const corners[4][2] = { { 0, 0 }, { 0, 256 }, { 256, 256 }, { 256, 0 } };
    int32_t const angles[4] = { 0x4000, 0, -0x4000, -0x8000 };
    std::vector<uint8_t> vertices;
    for (int32_t i = 0; i < 4; ++i) {
        vorla::fuzz::append(vertices, words({ corners[i][0], corners[i][1] }));
        vorla::fuzz::append(lines, words({ i, (i + 1) % 4, 1, 0, 0, i, -1 }));
        vorla::fuzz::append(sides, words({ 0, 0 }));
        name(sides, "-");
        name(sides, "-");
        name(sides, "STARTAN3");
        vorla::fuzz::append(sides, words({ 0 }));
        vorla::fuzz::append(segs, words({ i, (i + 1) % 4, angles[i], i, 0, 0 }));
    }
    std::vector<uint8_t> sector = words({ 0, 128 });
    name(sector, "FLOOR4_8");
    name(sector, "CEIL3_5");
    vorla::fuzz::append(sector, words({ 160, 0, 0 }));
    // Four cells of 128 units, all listing the four walls.
    std::vector<uint8_t> block_map = words({ 0, 0, 2, 2, 8, 8, 8, 8, 0, 0, 1, 2, 3, -1 });
    return { things, lines, sides, vertices, segs, words({ 4, 0 }), {}, sector, { 0 }, block_map };
}

// The IWAD's nine maps, each on its own slot at skill 2 ("hurt me plenty"), E1M1 also at
// skill 4 in deathmatch; and the room.
vorla::fuzz::Seeds seeds()
{
    vorla::fuzz::Seeds out;
    for (int map = 1; map <= 9; ++map) {
        std::string marker = "E1M" + std::to_string(map);
        std::vector<std::vector<uint8_t>> lumps = vorla::fuzz::shareware_lumps(marker.c_str(), 1 + map_lumps);
        out.push_back({ "e1m" + std::to_string(map), input(uint8_t(map - 1), 2, lumps) });
        if (map == 1)
            out.push_back({ "e1m1-deathmatch", input(0, 0x84, lumps) });
    }
    out.push_back({ "room", input(0, 2, room()) });
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vorla::doom::set_fatal_handler([](std::string const&) { throw Refused {}; });
    vorla::fuzz::start_doom({ "E1M1", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
        "REJECT", "BLOCKMAP" });
    return vorla::fuzz::offer_seeds(seeds);
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 2)
        return 0;
    std::array<std::span<uint8_t const>, 1 + map_lumps> lumps {};
    vorla::fuzz::split_lumps(std::span(data + 2, size - 2), std::span(lumps).last(map_lumps));
    vorla::fuzz::set_overlay(lumps);
    int32_t map = 1 + data[0] % 9;
    char marker[5] = { 'E', '1', 'M', char('0' + map), 0 };
    vorla::fuzz::rename_overlay_lump(0, marker);

    engine::menu_active = false;
    engine::deathmatch_mode = data[1] >> 7;
    try {
        engine::G_BeginGame((data[1] & 7) % 5, 1, map);
        for (int32_t tic = 0; tic < 35; ++tic)
            vorla::fuzz::play_tic(tic, vorla::fuzz::restless_command(tic));
    } catch (Refused const&) {
    }
    vorla::doom::host_take_log();
    return 0;
}
