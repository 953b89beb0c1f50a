#include "doom/wad_check.h"

#include "doom/engine/game/d_iwad.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

namespace vorla::doom {

using core::LoadError;

namespace {

constexpr uint64_t header_size = 12;
constexpr uint64_t entry_size = 16;

int64_t read_i32(uint8_t const* bytes)
{
    uint32_t value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return int32_t(value);
}

bool same_text_ignoring_case(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Lump names are up to 8 characters, zero-padded, compared without case.
bool same_lump_name(uint8_t const* entry_name, std::string_view wanted)
{
    for (size_t i = 0; i < 8; ++i) {
        char c = char(entry_name[i]);
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        char w = i < wanted.size() ? wanted[i] : '\0';
        if (c != w)
            return false;
        if (w == '\0')
            return true;
    }
    return true;
}

// The directory entries, once check_wad_directory has passed.
std::span<uint8_t const> directory_of(std::span<uint8_t const> wad)
{
    uint64_t count = uint64_t(read_i32(wad.data() + 4));
    uint64_t offset = uint64_t(read_i32(wad.data() + 8));
    return wad.subspan(offset, count * entry_size);
}

bool has_lump(std::span<uint8_t const> directory, std::string_view name)
{
    for (uint64_t at = 0; at < directory.size(); at += entry_size) {
        if (same_lump_name(directory.data() + at + 8, name))
            return true;
    }
    return false;
}

// Lumps the start-up and the screens cannot do without. Start-up builds the renderer's
// tables, loads the status bar and the heads-up font and starts the title loop of pages,
// music and demos; the menus, the automap, the intermission, the finale and the view border
// draw the rest. Only what every IWAD of a kind holds is asked for: the shareware IWAD has
// one episode, so the later episodes' pictures are not.
constexpr std::string_view every_game_lumps[] = {
    "PNAMES", "TEXTURE1", "S_START", "S_END", "F_START", "F_END",
    "TITLEPIC", "CREDIT", "DEMO1", "DEMO2", "DEMO3",
    "STBAR", "STARMS", "STTPRCNT", "STTMINUS", "STFGOD0", "STFDEAD0",
    "M_DOOM", "M_NGAME", "M_OPTION", "M_LOADG", "M_SAVEG", "M_QUITG", "M_NEWG", "M_SKILL", "M_JKILL", "M_ROUGH",
    "M_HURT", "M_ULTRA", "M_NMARE", "M_OPTTTL", "M_ENDGAM", "M_MESSG", "M_DETAIL", "M_SCRNSZ", "M_MSENS", "M_SVOL",
    "M_GDHIGH", "M_GDLOW", "M_MSGOFF", "M_MSGON", "M_THERML", "M_THERMM", "M_THERMR", "M_THERMO", "M_SFXVOL",
    "M_MUSVOL", "M_LSLEFT", "M_LSCNTR", "M_LSRGHT", "M_SKULL1", "M_SKULL2", "M_PAUSE",
    "WIMINUS", "WIPCNT", "WICOLON", "WIF", "WIENTER", "WIOSTK", "WIOSTI", "WISCRT2", "WIOSTS", "WIFRGS", "WITIME",
    "WIPAR", "WISUCKS", "WIKILRS", "WIVCTMS", "WIMSTT",
    "BRDR_T", "BRDR_B", "BRDR_L", "BRDR_R", "BRDR_TL", "BRDR_TR", "BRDR_BL", "BRDR_BR",
};

constexpr std::string_view first_game_lumps[] = {
    "HELP1", "HELP2", "M_RDTHIS", "M_EPISOD", "M_EPI1", "M_EPI2", "M_EPI3", "D_INTRO", "D_INTER", "D_VICTOR",
    "WIMAP0", "WIURH0", "WIURH1", "WISPLAT", "FLOOR4_8", "FLOOR7_2",
};

// A fourth episode brings a seventh title step and a fourth episode to choose.
constexpr std::string_view four_episode_lumps[] = { "DEMO4", "M_EPI4" };

constexpr std::string_view commercial_lumps[] = {
    "HELP", "D_DM2TTL", "D_DM2INT", "D_READ_M", "INTERPIC", "BOSSBACK", "GRNROCK",
    "SLIME16", "RROCK14", "RROCK07", "RROCK17", "RROCK13", "RROCK19",
};

// Numbered lumps: the format filled with each number from first to last.
struct LumpSeries {
    std::string_view format;
    int first;
    int last;
};

constexpr LumpSeries every_game_series[] = {
    { "STTNUM{}", 0, 9 }, { "STYSNUM{}", 0, 9 }, { "STKEYS{}", 0, 5 }, { "STGNUM{}", 2, 7 }, { "STFB{}", 0, 3 },
    { "STFST{}0", 0, 4 }, { "STFST{}1", 0, 4 }, { "STFST{}2", 0, 4 }, { "STFTR{}0", 0, 4 }, { "STFTL{}0", 0, 4 },
    { "STFOUCH{}", 0, 4 }, { "STFEVL{}", 0, 4 }, { "STFKILL{}", 0, 4 },
    { "STCFN{:03}", 33, 95 }, { "AMMNUM{}", 0, 9 }, { "WINUM{}", 0, 9 }, { "STPB{}", 0, 3 }, { "WIBP{}", 1, 4 },
};

constexpr LumpSeries first_game_series[] = {
    { "WILV0{}", 0, 8 }, { "WIA0{:02}00", 0, 9 }, { "WIA0{:02}01", 0, 9 }, { "WIA0{:02}02", 0, 9 },
};

constexpr LumpSeries commercial_series[] = { { "CWILV{:02}", 0, 31 } };

// The status bar's tints reach palette 13; the invulnerability view uses colormap 32.
constexpr int64_t palette_bytes = 14 * 768;
constexpr int64_t colormap_bytes = 33 * 256;

// The lumps the engine finds by name: the last of each name, upper-cased.
class LumpTable {
public:
    explicit LumpTable(std::span<uint8_t const> directory)
    {
        for (uint64_t at = 0; at < directory.size(); at += entry_size) {
            m_lumps[upper_name(directory.data() + at + 8)] = { int64_t(at / entry_size), read_i32(directory.data() + at + 4) };
        }
    }

    bool has(std::string_view name) const { return m_lumps.contains(std::string(name)); }
    int64_t index(std::string_view name) const { return m_lumps.at(std::string(name)).index; }
    int64_t size(std::string_view name) const { return m_lumps.at(std::string(name)).size; }

private:
    static std::string upper_name(uint8_t const* entry_name)
    {
        std::string name;
        for (size_t i = 0; i < 8 && entry_name[i]; ++i) {
            char c = char(entry_name[i]);
            name += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        }
        return name;
    }

    struct Lump {
        int64_t index;
        int64_t size;
    };
    std::unordered_map<std::string, Lump> m_lumps;
};

// The engine takes the game from the IWAD's file name when it knows the name, else from
// whichever of E1M1 and MAP01 comes first in the directory.
bool is_commercial(std::span<uint8_t const> directory, std::string_view name)
{
    auto file_name = name.substr(name.rfind('/') + 1);
    for (auto const& iwad : engine::iwads) {
        if (iwad.mission > engine::GameMission::Hacx || !same_text_ignoring_case(file_name, iwad.name))
            continue;
        return iwad.mission != engine::GameMission::Doom && iwad.mission != engine::GameMission::Chex;
    }
    for (uint64_t at = 0; at < directory.size(); at += entry_size) {
        if (same_lump_name(directory.data() + at + 8, "MAP01"))
            return true;
        if (same_lump_name(directory.data() + at + 8, "E1M1"))
            return false;
    }
    return false;
}

std::optional<std::string> first_missing(LumpTable const& lumps, std::span<std::string_view const> names,
    std::span<LumpSeries const> series)
{
    for (auto name : names) {
        if (!lumps.has(name))
            return std::string(name);
    }
    for (auto const& numbered : series) {
        for (int i = numbered.first; i <= numbered.last; ++i) {
            auto name = fmt::format(fmt::runtime(numbered.format), i);
            if (!lumps.has(name))
                return name;
        }
    }
    return std::nullopt;
}

Status<LoadError> check_screen_lumps(std::span<uint8_t const> directory, std::string_view name)
{
    LumpTable lumps(directory);
    auto lacks = [&](std::string const& lump) { return LoadError::corrupt(fmt::format("{} has no {} lump", name, lump)); };
    struct Sized {
        std::string_view lump;
        int64_t bytes;
    };
    for (auto [lump, bytes] : { Sized { "PLAYPAL", palette_bytes }, Sized { "COLORMAP", colormap_bytes } }) {
        if (!lumps.has(lump))
            return lacks(std::string(lump));
        if (lumps.size(lump) < bytes)
            return LoadError::corrupt(fmt::format("the {} lump of {} is too short", lump, name));
    }
    if (auto missing = first_missing(lumps, every_game_lumps, every_game_series))
        return lacks(*missing);
    if (is_commercial(directory, name)) {
        if (auto missing = first_missing(lumps, commercial_lumps, commercial_series))
            return lacks(*missing);
        return {};
    }
    if (auto missing = first_missing(lumps, first_game_lumps, first_game_series))
        return lacks(*missing);
    // The engine counts a fourth episode only past the directory's first lump.
    if (lumps.has("E4M1") && lumps.index("E4M1") > 0) {
        if (auto missing = first_missing(lumps, four_episode_lumps, {}))
            return lacks(*missing);
    }
    return {};
}

}

Status<LoadError> check_wad_directory(std::span<uint8_t const> wad, std::string_view name)
{
    if (wad.size() < header_size)
        return LoadError::corrupt(fmt::format("{} is too short for a WAD header", name));
    if (std::memcmp(wad.data(), "IWAD", 4) != 0 && std::memcmp(wad.data(), "PWAD", 4) != 0)
        return LoadError::corrupt(fmt::format("{} is not a WAD file", name));
    int64_t count = read_i32(wad.data() + 4);
    int64_t offset = read_i32(wad.data() + 8);
    if (count < 0 || offset < 0 || uint64_t(offset) + uint64_t(count) * entry_size > wad.size())
        return LoadError::corrupt(fmt::format("the lump directory of {} lies outside the file", name));
    auto directory = directory_of(wad);
    for (uint64_t at = 0; at < directory.size(); at += entry_size) {
        int64_t position = read_i32(directory.data() + at);
        int64_t size = read_i32(directory.data() + at + 4);
        if (position < 0 || size < 0 || uint64_t(position) + uint64_t(size) > wad.size()) {
            char lump[9] = {};
            std::memcpy(lump, directory.data() + at + 8, 8);
            return LoadError::corrupt(fmt::format("lump {} ({}) of {} lies outside the file", at / entry_size, lump, name));
        }
    }
    return {};
}

Status<LoadError> check_iwad(std::span<uint8_t const> wad, std::string_view name)
{
    auto whole = check_wad_directory(wad, name);
    if (!whole)
        return whole;
    auto directory = directory_of(wad);
    if (!has_lump(directory, "E1M1") && !has_lump(directory, "MAP01"))
        return LoadError::unsupported(fmt::format("{} holds no DOOM levels", name));
    // First frames of monsters found only in the sister games.
    for (char const* foreign : { "IMPXA1", "ETTNA1", "AGRDA1" }) {
        if (has_lump(directory, foreign))
            return LoadError::unsupported(fmt::format("{} is the IWAD of another game", name));
    }
    return check_screen_lumps(directory, name);
}

}
