/*
 * Shared helpers for the Doom fuzzers. The shareware IWAD is read from the repository once, and
 * start_doom starts the engine on it with an overlay PWAD whose lump slots set_overlay then
 * repoints at each input's bytes, so start_doom must run before set_overlay or
 * rename_overlay_lump. join_lumps and split_lumps turn a list of lumps into one input and back,
 * with "LUMP" between them. play_tic runs one tic and draws whatever screen the game is on.
 */
#include "fuzz/doom_play.h"

#include "doom/engine/game/d_loop.h"
#include "doom/engine/game/d_main.h"
#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/level/p_init.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/f_finale.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/screens/st_bar.h"
#include "doom/engine/screens/wi_intermission.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/mf_file.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"
#include "fuzz/seeds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace engine = vorla::doom::engine;

namespace vorla::fuzz {

namespace {

constexpr char const* overlay_file = "fuzz.wad";
constexpr char separator[] = "LUMP";
// sizeof counts the terminating NUL, so this is 4, the letters only.
constexpr size_t separator_size = sizeof separator - 1;
engine::WadHandle* overlay_wad = nullptr;
// Engine lump indices of the overlay's slots, in the order of the names given to start_doom.
std::vector<int32_t> overlay_lumps;
// The overlay WAD's file: its header and directory while it is added, then only the bytes of
// the lumps one after another, which the directory read at the start points into.
std::vector<uint8_t> overlay_bytes;

// Little-endian: the bytes 0C 00 00 00 give 12.
int32_t read_i32(uint8_t const* bytes) { return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24); }

// Read from the repository once.
std::vector<uint8_t> const& shareware_iwad()
{
    static std::vector<uint8_t> const bytes = [] {
        std::ifstream in(VORLA_SOURCE_DIR "/assets/doom1.wad", std::ios::binary | std::ios::ate);
        // Opened at the end, so tellg is the file size; it is -1 on failure, hence the clamp to 0.
        std::vector<uint8_t> out(size_t(std::max<std::streamoff>(0, in.tellg())));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
        // Twelve bytes is the WAD header: identification, entry count and directory offset.
        if (!in || out.size() < 12)
            std::abort();
        return out;
    }();
    return bytes;
}

}

// Scans backwards from the last entry that still has count - 1 entries after it. The last matching
// entry is returned with those that follow it; for example, E1M1 with a count of 11 gives the
// marker and its ten map lumps. The process aborts when no entry matches.
std::vector<std::vector<uint8_t>> shareware_lumps(char const* name, int32_t count)
{
    std::vector<uint8_t> const& wad = shareware_iwad();
    int32_t entries = read_i32(wad.data() + 4);
    uint8_t const* directory = wad.data() + read_i32(wad.data() + 8);
    for (int32_t i = entries - count; i >= 0; --i) {
        uint8_t const* entry = directory + 16 * i;
        if (strncmp(reinterpret_cast<char const*>(entry + 8), name, 8) != 0)
            continue;
        std::vector<std::vector<uint8_t>> lumps;
        for (int32_t k = 0; k < count; ++k) {
            // Each directory entry is 16 bytes: the position at 0, the size at 4 and the name at
            // 8.
            uint8_t const* start = wad.data() + read_i32(entry + 16 * k);
            lumps.emplace_back(start, start + read_i32(entry + 16 * k + 4));
        }
        return lumps;
    }
    std::abort();
}

void start_doom(std::vector<char const*> const& overlay, OverlayPlace place)
{
    static uint8_t screen[engine::SCREEN_BYTES];
    engine::Z_Init();
    engine::MF_RegisterStatic("doom1.wad", shareware_iwad().data(), shareware_iwad().size());
    if (!engine::W_AddWadFile("doom1.wad"))
        std::abort();
    if (overlay.size() > 0) {
        // A PWAD of empty lumps, the directory right after the header; without lumps of its
        // own when the overlay takes the IWAD's places.
        bool after = place == OverlayPlace::AfterIwad;
        // AfterIwad gives the PWAD one empty entry per name. InIwad gives it no entries, so the
        // names resolve to the IWAD's own lumps, which set_overlay then redirects.
        overlay_bytes = { 'P', 'W', 'A', 'D' };
        append_u32(overlay_bytes, after ? uint32_t(overlay.size()) : 0);
        append_u32(overlay_bytes, 12);
        for (char const* name : overlay) {
            if (!after)
                break;
            append_u32(overlay_bytes, 0);
            append_u32(overlay_bytes, 0);
            char padded[8] = {};
            std::memcpy(padded, name, std::min<size_t>(8, std::strlen(name)));
            overlay_bytes.insert(overlay_bytes.end(), padded, padded + 8);
        }
        engine::MF_RegisterStatic(overlay_file, overlay_bytes.data(), overlay_bytes.size());
        // The lump count is taken before the PWAD is added, so its AfterIwad entries are first,
        // first + 1 and so on.
        int32_t first = int32_t(engine::lump_count);
        overlay_wad = engine::W_AddWadFile(overlay_file);
        if (!overlay_wad)
            std::abort();
        for (char const* name : overlay) {
            int32_t lump = after ? first + int32_t(overlay_lumps.size()) : engine::W_FindLump(name);
            if (lump < 0)
                std::abort();
            overlay_lumps.push_back(lump);
        }
        overlay_bytes.clear();
    }
    // The hash table is rebuilt only after both files are added.
    engine::W_BuildHashTable();
    engine::D_IdentifyGame();
    engine::game_version = engine::GameVersion::V1_9;
    engine::screen0 = screen;
    engine::V_ResetTarget();
    engine::R_Init();
    engine::R_ApplyViewSize();
    engine::P_Init();
    engine::S_Init(64, 64);
    engine::M_Init();
    engine::HU_Init();
    engine::ST_Init();
    engine::player_in_game[0] = true;
}

void set_overlay(std::span<std::span<uint8_t const> const> lumps)
{
    if (lumps.size() > overlay_lumps.size())
        std::abort();
    overlay_bytes.clear();
    for (size_t i = 0; i < overlay_lumps.size(); ++i) {
        // Each slot is rewritten on every call. Slots beyond the given lumps become empty, and the
        // cached copy is freed so that the next read takes the new bytes.
        engine::LumpInfo& lump = engine::lump_info[overlay_lumps[i]];
        if (lump.cache)
            engine::Z_Free(lump.cache);
        std::span<uint8_t const> bytes = i < lumps.size() ? lumps[i] : std::span<uint8_t const>();
        lump.wad = overlay_wad;
        // Lumps lie back to back: sizes 3 and 5 give positions 0 and 3 in 8 bytes.
        lump.position = int32_t(overlay_bytes.size());
        lump.size = int32_t(bytes.size());
        append(overlay_bytes, bytes);
    }
    // Registered again after the appends, which may have moved the buffer.
    engine::MF_RegisterStatic(overlay_file, overlay_bytes.data(), overlay_bytes.size());
}

void rename_overlay_lump(int32_t index, char const* name)
{
    if (index < 0 || size_t(index) >= overlay_lumps.size())
        std::abort();
    // The name is zero-padded to eight characters, and the hash is rebuilt so lookups find the new
    // name.
    char* stored = engine::lump_info[overlay_lumps[size_t(index)]].name;
    std::memset(stored, 0, 8);
    std::memcpy(stored, name, std::min<size_t>(8, std::strlen(name)));
    engine::W_BuildHashTable();
}

std::vector<uint8_t> join_lumps(std::span<std::vector<uint8_t> const> lumps)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < lumps.size(); ++i) {
        // A lump containing the separator would be cut there when split, so the process aborts
        // instead.
        if (std::search(lumps[i].begin(), lumps[i].end(), separator, separator + separator_size) != lumps[i].end())
            std::abort();
        append(bytes, lumps[i]);
        // Separators go between lumps, never after the last: {"AB", "C"} gives "ABLUMPC".
        if (i + 1 < lumps.size())
            bytes.insert(bytes.end(), separator, separator + separator_size);
    }
    return bytes;
}

void split_lumps(std::span<uint8_t const> bytes, std::span<std::span<uint8_t const>> lumps)
{
    for (size_t i = 0; i < lumps.size(); ++i) {
        // Only the last lump takes everything left. When a separator is missing, that lump takes
        // the rest and later ones are empty: "ABLUMPC" split three ways gives "AB", "C" and "".
        auto end = i + 1 < lumps.size() ? std::search(bytes.begin(), bytes.end(), separator, separator + separator_size) : bytes.end();
        size_t length = size_t(end - bytes.begin());
        lumps[i] = bytes.first(length);
        bytes = bytes.subspan(end == bytes.end() ? length : length + separator_size);
    }
}

engine::TicCommand restless_command(int32_t tic)
{
    engine::TicCommand command {};
    command.forward = 25;
    // The turn is -512 on tics 0 to 3 and +512 on tics 4 to 7, repeating.
    command.turn = int16_t(tic & 4 ? 512 : -512);
    command.buttons = engine::BTN_ATTACK | (tic & 1 ? engine::BTN_USE : 0);
    // On tics 4, 12, 20 and so on, a change to weapon slot (tic / 8) % 8 is asked for: tic 4 gives
    // 0 and tic 12 gives 1.
    if (tic % 8 == 4)
        command.buttons |= uint8_t(engine::BTN_CHANGE | ((tic / 8) % 8) << engine::BTN_WEAPON_SHIFT);
    return command;
}

void play_tic(int32_t tic, engine::TicCommand const& command)
{
    // Only the first player gets the command and is marked in game; the other entries are zero.
    engine::TicCommand commands[engine::TIC_RING_PLAYERS] = { command };
    int32_t in_game[engine::TIC_RING_PLAYERS] = { 1 };
    engine::G_RunTic(commands, in_game);
    ++engine::game_tic;

    switch (engine::game_state) {
    case engine::GameState::Level:
        if (!engine::automap_active)
            engine::AM_Open();
        // The automap is drawn before the view, both into the same screen.
        engine::automap_cheat_level = 2;
        engine::AM_Draw();
        engine::R_DrawPlayerView(&engine::players[engine::display_player]);
        // The second argument is true only when the caller's tic is 0.
        engine::ST_DrawBar(false, tic == 0);
        engine::HU_DrawAll();
        break;
    case engine::GameState::Intermission:
        engine::WI_Draw();
        break;
    case engine::GameState::Finale:
        engine::F_Draw();
        break;
    case engine::GameState::DemoScreen:
        // The patch named by title_page is cached purgeable, as PU_CACHE.
        engine::V_DrawPatch(0, 0, engine::V_CachePatchByName(engine::title_page, engine::PU_CACHE));
        break;
    }
}

}
