/*
 * Finds the main game data file and any extra data files on disk, and maps file names to game
 * missions. Each candidate path comes from a small list of search directories joined with the
 * wanted name and is tested for existence. The iwads table drives both the name probing and the
 * mission lookup, and its order decides which file wins when several exist. Short names and file
 * names per mission are fixed arrays indexed by the mission's numeric value.
 */
#include "doom/engine/game/d_iwad.h"

#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/rt_string.h"
#include "doom/engine/system/w_wad.h"
#include "doom/host.h"

#include <iterator>

namespace vorla::doom::engine {

// Order matters: D_LocateIwad tries entries top to bottom and D_DescribeGame takes the first entry
// of a mission, so an earlier entry shadows later ones of the same mission.
IwadInfo const iwads[IWAD_COUNT] = {
    { "doom2.wad", GameMission::Doom2, GameMode::Commercial, "Rero ZE" },
    { "plutonia.wad", GameMission::Plutonia, GameMode::Commercial, "Zavaz Arov: Plutonia Experiment" },
    { "tnt.wad", GameMission::Tnt, GameMode::Commercial, "Zavaz Arov: TNT: Evilution" },
    { "doom.wad", GameMission::Doom, GameMode::Retail, "Doom" },
    { "doom1.wad", GameMission::Doom, GameMode::Shareware, "Doom Shareware" },
    { "chex.wad", GameMission::Chex, GameMode::Shareware, "Chex Quest" },
    { "hacx.wad", GameMission::Hacx, GameMode::Commercial, "Hacx" },
    { "freedm.wad", GameMission::Doom2, GameMode::Commercial, "FreeDM" },
    { "freedoom2.wad", GameMission::Doom2, GameMode::Commercial, "Freedoom: Phase 2" },
    { "freedoom1.wad", GameMission::Doom, GameMode::Retail, "Freedoom: Phase 1" },
    { "heretic.wad", GameMission::Heretic, GameMode::Retail, "Heretic" },
    { "heretic1.wad", GameMission::Heretic, GameMode::Shareware, "Heretic Shareware" },
    { "hexen.wad", GameMission::Hexen, GameMode::Commercial, "Hexen" },
    { "strife1.wad", GameMission::Strife, GameMode::Commercial, "Strife" },
};

namespace {

constexpr int max_directories = 128;
char const* search_directories[max_directories];
int directory_count = 0;

// Appends the current directory on each call until the list holds max_directories entries; both
// searches call it before walking the list.
void add_search_directory()
{
    if (directory_count < max_directories)
        search_directories[directory_count++] = ".";
}

// The directory itself when it already names the file, else directory + "/" + name.
char* candidate_in(char const* directory, char const* name)
{
    // Example: directory "/g/doom2.wad" and name "doom2.wad" have lengths 12 and 9. The character
    // at index 2 is '/' and the tail matches ignoring case, so if the file exists the directory
    // itself is returned. Otherwise "/g" would become "/g/doom2.wad".
    size_t directory_length = strlen(directory);
    size_t name_length = strlen(name);
    if (directory_length > name_length && directory[directory_length - name_length - 1] == '/'
        && strcasecmp(directory + directory_length - name_length, name) == 0 && M_HaveFile(directory))
        return strdup(directory);
    return M_StringJoin(directory, "/", name, nullptr);
}

// Tests bit number `mission` of the mask: with mask 63 and a mission value of 2, (63 >> 2) & 1 is
// 1, so the mission is allowed.
bool allowed(int32_t mask, GameMission mission) { return (mask >> int32_t(mission)) & 1; }

char const* base_name(char const* path)
{
    char const* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}

// The returned string belongs to the caller, who releases it with host_free, as the loop below
// does with each rejected candidate.
char* D_SearchWadFile(char const* name)
{
    // The name is tried as given first, so an absolute path, or one relative to the working
    // directory, needs no search directory.
    if (M_HaveFile(name))
        return strdup(name);
    add_search_directory();
    for (int i = 0; i < directory_count; ++i) {
        char* candidate = candidate_in(search_directories[i], name);
        if (M_HaveFile(candidate))
            return candidate;
        host_free(candidate);
    }
    return nullptr;
}

char* D_SearchWadFileOrName(char const* name)
{
    char* found = D_SearchWadFile(name);
    return found ? found : strdup(name);
}

char* D_LocateIwad(int32_t mask, GameMission* mission)
{
    // With "-iwad" the named file must exist. Its mission comes from matching the file's base
    // name, ignoring case, against the allowed table entries. It stays None when nothing matches,
    // and D_IdentifyGame then infers it from the lumps.
    if (int32_t option = M_FindArgWithValues("-iwad", 1)) {
        char const* wanted = arg_values[option + 1];
        char* path = D_SearchWadFile(wanted);
        if (!path)
            I_FatalError("IWAD file '%s' not found!", wanted);
        *mission = GameMission::None;
        for (auto const& iwad : iwads) {
            if (allowed(mask, iwad.mission) && strcasecmp(base_name(path), iwad.name) == 0) {
                *mission = iwad.mission;
                break;
            }
        }
        return path;
    }
    printf("-iwad not specified, trying a few iwad names\n");
    add_search_directory();
    // Directories form the outer loop, so a hit in an earlier directory beats any table entry in a
    // later one; within one directory the table order decides, e.g. doom2.wad before doom.wad.
    for (int i = 0; i < directory_count; ++i) {
        for (auto const& iwad : iwads) {
            if (!allowed(mask, iwad.mission))
                continue;
            char* candidate = strcmp(search_directories[i], ".") == 0 ? strdup(iwad.name)
                                                                     : candidate_in(search_directories[i], iwad.name);
            printf("Trying IWAD file:%s\n", candidate);
            if (M_HaveFile(candidate)) {
                *mission = iwad.mission;
                return candidate;
            }
            host_free(candidate);
        }
    }
    return nullptr;
}

int32_t D_AddExtraFiles()
{
    int32_t option = M_FindArgWithValues("-file", 1);
    if (!option)
        return 0;
    // Takes every argument after "-file" up to the next one starting with '-', so "-file a.wad
    // b.wad -fast" adds two files.
    for (int32_t i = option + 1; i < arg_count && arg_values[i][0] != '-'; ++i) {
        char* path = D_SearchWadFileOrName(arg_values[i]);
        printf(" adding %s\n", path);
        W_AddWadFile(path);
    }
    return 1;
}

char const* D_MissionShortName(GameMission mission)
{
    constexpr char const* names[] = { "doom", "doom2", "tnt", "plutonia", "chex", "hacx", "heretic", "hexen", "strife" };
    // The cast to unsigned sends any negative value far past the array, so out-of-range missions
    // get the fallback name.
    auto index = uint32_t(mission);
    return index < std::size(names) ? names[index] : "none";
}

char const* D_MissionIwadName(GameMission mission)
{
    constexpr char const* names[] = { "doom.wad", "doom2.wad", "tnt.wad", "plutonia.wad", "chex.wad", "hacx.wad",
        "heretic.wad", "hexen.wad", "strife1.wad" };
    auto index = uint32_t(mission);
    return index < std::size(names) ? names[index] : "unknown.wad";
}

char const* D_DescribeGame(GameMission mission, GameMode mode)
{
    // An unknown mode fits any mission. A known mode that does not fit the mission, such as Doom2
    // with Shareware, falls through to "Unknown game?".
    bool unknown = mode == GameMode::Unknown;
    switch (mission) {
    case GameMission::Doom:
        if (mode == GameMode::Retail || unknown)
            return "Doom";
        if (mode == GameMode::Shareware)
            return "Doom Shareware";
        break;
    case GameMission::Doom2:
        if (mode == GameMode::Commercial || unknown)
            return "Rero ZE";
        break;
    case GameMission::Tnt:
    case GameMission::Plutonia:
    case GameMission::Hacx:
    case GameMission::Hexen:
    case GameMission::Strife:
        // These missions take their text from the first table entry of the same mission; Hexen,
        // for example, yields "Hexen".
        if (mode == GameMode::Commercial || unknown) {
            for (auto const& iwad : iwads) {
                if (iwad.mission == mission)
                    return iwad.description;
            }
        }
        break;
    case GameMission::Chex:
        if (mode == GameMode::Shareware || unknown)
            return "Chex Quest";
        break;
    case GameMission::Heretic:
        if (mode == GameMode::Retail || unknown)
            return "Heretic";
        if (mode == GameMode::Shareware)
            return "Heretic Shareware";
        break;
    case GameMission::None:
        break;
    }
    return "Unknown game?";
}

}
