// The level titles the heads-up display shows over the automap.

#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/screens/hu_messages.h"

#include <cstddef>

namespace vorla::doom::engine {

namespace {

// Episodes 1 to 4, nine maps each, and a fifth episode with no names.
constexpr char const* first_mission_titles[45] = {
    "E1M1: Hangar",
    "E1M2: Nuclear Plant",
    "E1M3: Toxin Refinery",
    "E1M4: Command Control",
    "E1M5: Phobos Lab",
    "E1M6: Central Processing",
    "E1M7: Computer Station",
    "E1M8: Phobos Anomaly",
    "E1M9: Military Base",

    "E2M1: Deimos Anomaly",
    "E2M2: Containment Area",
    "E2M3: Refinery",
    "E2M4: Deimos Lab",
    "E2M5: Command Center",
    "E2M6: Halls of the Damned",
    "E2M7: Spawning Vats",
    "E2M8: Tower of Babel",
    "E2M9: Fortress of Mystery",

    "E3M1: Hell Keep",
    "E3M2: Slough of Despair",
    "E3M3: Pandemonium",
    "E3M4: House of Pain",
    "E3M5: Unholy Cathedral",
    "E3M6: Mt. Erebus",
    "E3M7: Limbo",
    "E3M8: Dis",
    "E3M9: Warrens",

    "E4M1: Hell Beneath",
    "E4M2: Perfect Hatred",
    "E4M3: Sever The Wicked",
    "E4M4: Unruly Evil",
    "E4M5: They Will Repent",
    "E4M6: Against Thee Wickedly",
    "E4M7: And Hell Followed",
    "E4M8: Unto The Cruel",
    "E4M9: Fear",

    "NEWLEVEL",
    "NEWLEVEL",
    "NEWLEVEL",
    "NEWLEVEL",
    "NEWLEVEL",
    "NEWLEVEL",
    "NEWLEVEL",
    "NEWLEVEL",
    "NEWLEVEL",
};

// 32 maps each of the second game, the plutonia pack and the tnt pack.
constexpr char const* commercial_titles[96] = {
    "level 1: entryway",
    "level 2: underhalls",
    "level 3: the gantlet",
    "level 4: the focus",
    "level 5: the waste tunnels",
    "level 6: the crusher",
    "level 7: dead simple",
    "level 8: tricks and traps",
    "level 9: the pit",
    "level 10: refueling base",
    "level 11: 'o' of destruction!",
    "level 12: the factory",
    "level 13: downtown",
    "level 14: the inmost dens",
    "level 15: industrial zone",
    "level 16: suburbs",
    "level 17: tenements",
    "level 18: the courtyard",
    "level 19: the citadel",
    "level 20: gotcha!",
    "level 21: nirvana",
    "level 22: the catacombs",
    "level 23: barrels o' fun",
    "level 24: the chasm",
    "level 25: bloodfalls",
    "level 26: the abandoned mines",
    "level 27: monster condo",
    "level 28: the spirit world",
    "level 29: the living end",
    "level 30: icon of sin",
    "level 31: wolfenstein",
    "level 32: grosse",

    "level 1: congo",
    "level 2: well of souls",
    "level 3: aztec",
    "level 4: caged",
    "level 5: ghost town",
    "level 6: baron's lair",
    "level 7: caughtyard",
    "level 8: realm",
    "level 9: abattoire",
    "level 10: onslaught",
    "level 11: hunted",
    "level 12: speed",
    "level 13: the crypt",
    "level 14: genesis",
    "level 15: the twilight",
    "level 16: the omen",
    "level 17: compound",
    "level 18: neurosphere",
    "level 19: nme",
    "level 20: the death domain",
    "level 21: slayer",
    "level 22: impossible mission",
    "level 23: tombstone",
    "level 24: the final frontier",
    "level 25: the temple of darkness",
    "level 26: bunker",
    "level 27: anti-christ",
    "level 28: the sewers",
    "level 29: odyssey of noises",
    "level 30: the gateway of hell",
    "level 31: cyberden",
    "level 32: go 2 it",

    "level 1: system control",
    "level 2: human bbq",
    "level 3: power control",
    "level 4: wormhole",
    "level 5: hanger",
    "level 6: open season",
    "level 7: prison",
    "level 8: metal",
    "level 9: stronghold",
    "level 10: redemption",
    "level 11: storage facility",
    "level 12: crater",
    "level 13: nukage processing",
    "level 14: steel works",
    "level 15: dead zone",
    "level 16: deepest reaches",
    "level 17: processing area",
    "level 18: mill",
    "level 19: shipping/respawning",
    "level 20: central processing",
    "level 21: administration center",
    "level 22: habitat",
    "level 23: lunar mining project",
    "level 24: quarry",
    "level 25: baron's den",
    "level 26: ballistyx",
    "level 27: mount pain",
    "level 28: heck",
    "level 29: river styx",
    "level 30: last call",
    "level 31: pharaoh",
    "level 32: caribbean",
};

// Offsets of the plutonia and tnt blocks within commercial_titles. Each block holds 32 maps, so
// the second block begins at index 32 and the third at 64.
constexpr int32_t PLUTONIA_FIRST = 32;
constexpr int32_t TNT_FIRST = 64;

// Episodes and maps beyond the tables (a level from an extra WAD) have no title.
template<std::size_t N>
char const* title_at(char const* const (&table)[N], int64_t index)
{
    // The index is a signed 64-bit value, so a zero or negative episode or map gives a negative
    // index and falls through to the fallback text instead of reading before the table. For
    // example, map 0 gives index -1.
    return index >= 0 && index < int64_t(N) ? table[index] : "Unknown level";
}

}

// Returns a pointer into the static tables or a string literal. The caller never frees it, and it
// stays valid for the whole run.
char const* HU_LevelTitle()
{
    // This check comes before the mission switch. With the Chex version only the map number is
    // used, so map 3 reads index 2, the third first-episode title, whatever game_episode holds.
    if (game_version == GameVersion::Chex)
        return title_at(first_mission_titles, int64_t(game_map) - 1);
    switch (game_mission) {
    case GameMission::Doom:
    case GameMission::Chex:
        // Each episode has nine maps. E2M3 gives (2 - 1) * 9 + 3 - 1 = 11, which is "E2M3:
        // Refinery". Episode 5 reaches the NEWLEVEL entries, and episode 6 or later runs past
        // index 44 to the fallback.
        return title_at(first_mission_titles, (int64_t(game_episode) - 1) * 9 + game_map - 1);
    case GameMission::Doom2:
    case GameMission::Hacx:
        // Hacx shares the first 32 commercial titles with Doom2. Map 1 reads index 0, "level 1:
        // entryway".
        return title_at(commercial_titles, int64_t(game_map) - 1);
    case GameMission::Plutonia:
        // Map 5 gives 4 + 32 = 36, which is "level 5: ghost town".
        return title_at(commercial_titles, int64_t(game_map) - 1 + PLUTONIA_FIRST);
    case GameMission::Tnt:
        // Map 32 gives 31 + 64 = 95, the last entry in the table.
        return title_at(commercial_titles, int64_t(game_map) - 1 + TNT_FIRST);
    default:
        // Missions not listed get the same fallback text as out-of-range indexes.
        return "Unknown level";
    }
}

}
