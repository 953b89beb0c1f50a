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
#include <span>
#include <string>
#include <vector>

namespace engine = vorla::doom::engine;

namespace {

struct Refused {};

constexpr int32_t map_lumps = 10;
constexpr char separator[] = "LUMP";
constexpr size_t separator_size = sizeof separator - 1;

// The IWAD's nine maps, each on its own slot at skill 2 ("hurt me plenty"); E1M1 also at
// skill 4 in deathmatch.
vorla::fuzz::Seeds seeds()
{
    vorla::fuzz::Seeds out;
    for (int map = 1; map <= 9; ++map) {
        std::string marker = "E1M" + std::to_string(map);
        std::vector<uint8_t> bytes { uint8_t(map - 1), 2 };
        std::vector<std::vector<uint8_t>> lumps = vorla::fuzz::shareware_lumps(marker.c_str(), 1 + map_lumps);
        for (size_t i = 1; i < lumps.size(); ++i) {
            // A lump that held the separator would be cut in two.
            if (std::search(lumps[i].begin(), lumps[i].end(), separator, separator + separator_size) != lumps[i].end())
                std::abort();
            vorla::fuzz::append(bytes, lumps[i]);
            if (i + 1 < lumps.size())
                bytes.insert(bytes.end(), separator, separator + separator_size);
        }
        out.push_back({ "e1m" + std::to_string(map), bytes });
        if (map == 1) {
            bytes[1] = 0x84;
            out.push_back({ "e1m1-deathmatch", bytes });
        }
    }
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
    std::span<uint8_t const> rest(data + 2, size - 2);
    for (int32_t i = 1; i <= map_lumps; ++i) {
        auto end = i < map_lumps ? std::search(rest.begin(), rest.end(), separator, separator + separator_size) : rest.end();
        size_t length = size_t(end - rest.begin());
        lumps[size_t(i)] = rest.first(length);
        rest = rest.subspan(end == rest.end() ? length : length + separator_size);
    }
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
