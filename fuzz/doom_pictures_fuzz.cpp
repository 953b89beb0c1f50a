// Draws damaged pictures: the input is eight lumps put in place of the shareware IWAD's own
// (the IWAD of the repository): PNAMES, TEXTURE1, the wall patches SW19_1, SW19_2 and
// WALL02_2 (of the walls round E1M1's start), the flat FLOOR4_8 (its floor), the pistol's
// sprite frame PISGA0 and COLORMAP, each ended by the separator "LUMP" (missing lumps are
// empty; the last takes all that is left). The renderer reads its data from them again, a new
// game starts on E1M1, and a few tics are played with restless input and drawn at two screen
// sizes in both details. Between the steps every block the zone may purge is purged, as when
// memory runs short, and held back poisoned until the next step, so that a block still in use
// while purgeable is caught when it is read. The engine may refuse the lumps through its fatal
// error; anything else it cannot draw is a fault.
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/level/p_init.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/z_zone.h"
#include "doom/host.h"
#include "fuzz/doom_play.h"
#include "fuzz/seeds.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <sanitizer/asan_interface.h>

namespace engine = vorla::doom::engine;

namespace {

struct Refused {};

constexpr char const* picture_lumps[] = { "PNAMES", "TEXTURE1", "SW19_1", "SW19_2", "WALL02_2", "FLOOR4_8", "PISGA0", "COLORMAP" };
constexpr size_t lump_count = std::size(picture_lumps);
// The screen sizes and details the tics are drawn at, two tics each.
constexpr std::array<std::array<int32_t, 2>, 4> views { { { 11, 0 }, { 11, 1 }, { 7, 0 }, { 7, 1 } } };
constexpr int32_t tics_per_view = 2;

std::vector<std::vector<uint8_t>> shareware_pictures()
{
    std::vector<std::vector<uint8_t>> lumps;
    for (char const* name : picture_lumps)
        lumps.push_back(vorla::fuzz::shareware_lumps(name, 1)[0]);
    return lumps;
}

void put16(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

size_t get32(std::vector<uint8_t> const& bytes, size_t at)
{
    return size_t(bytes[at]) | size_t(bytes[at + 1]) << 8 | size_t(bytes[at + 2]) << 16 | size_t(bytes[at + 3]) << 24;
}

// The shareware lumps as they are; with SW19_1 named STBAR in PNAMES (the status bar's
// picture as a wall patch); and with STARTAN3's SW19_1 (at x 64) one column to the right, so
// that column 64 has no patch.
vorla::fuzz::Seeds seeds()
{
    vorla::fuzz::Seeds out;
    std::vector<std::vector<uint8_t>> lumps = shareware_pictures();
    out.push_back({ "shareware", vorla::fuzz::join_lumps(lumps) });

    std::vector<std::vector<uint8_t>> status_bar = lumps;
    std::vector<uint8_t>& names = status_bar[0];
    for (size_t at = 4; at + 8 <= names.size(); at += 8) {
        if (std::memcmp(&names[at], "SW19_1", 6) == 0) {
            std::fill_n(names.begin() + long(at), 8, uint8_t(0));
            std::memcpy(&names[at], "STBAR", 5);
        }
    }
    out.push_back({ "status-bar-patch", vorla::fuzz::join_lumps(status_bar) });

    std::vector<std::vector<uint8_t>> uncovered = lumps;
    std::vector<uint8_t>& textures = uncovered[1];
    for (size_t i = 0; i < get32(textures, 0); ++i) {
        size_t at = get32(textures, 4 + 4 * i);
        if (std::memcmp(&textures[at], "STARTAN3", 8) == 0)
            put16(textures, at + 22, 65);
    }
    out.push_back({ "uncovered-column", vorla::fuzz::join_lumps(uncovered) });
    return out;
}

// A block kept for good, from which the zone's list is walked.
void* anchor = nullptr;

// Calls visit(data, header) for every allocated block of the zone.
template<class Visit>
void each_block(Visit visit)
{
    engine::ZoneBlock const* start = engine::Z_BlockOf(anchor);
    engine::ZoneBlock const* block = start;
    do {
        engine::ZoneBlock header = engine::Z_Header(block);
        if (header.size > 0 && header.id == engine::ZONE_ID)
            visit(const_cast<uint8_t*>(reinterpret_cast<uint8_t const*>(block)) + sizeof(engine::ZoneBlock), header);
        block = header.next;
    } while (block != start);
}

// The blocks kept for good without an owner: the engine's tables.
std::vector<void*> tables()
{
    std::vector<void*> out;
    each_block([&](void* data, engine::ZoneBlock const& header) {
        if (header.tag == engine::PU_STATIC && !header.user)
            out.push_back(data);
    });
    std::sort(out.begin(), out.end());
    return out;
}

// Blocks purged after the last step, held back poisoned until the next purge: a pointer kept
// into one is reported when it is read, rather than reading what the zone put there next.
std::deque<void*> purged;

void release_purged()
{
    for (void* data : purged)
        engine::Z_Free(data);
    purged.clear();
}

// Every purgeable block purged, as the zone does when memory runs short.
void purge_everything()
{
    release_purged();
    std::vector<std::pair<void*, void**>> purgeable;
    each_block([&](void* data, engine::ZoneBlock const& header) {
        if (header.tag >= engine::PU_PURGELEVEL)
            purgeable.push_back({ data, header.user });
    });
    for (auto [data, owner] : purgeable) {
        *owner = nullptr;
        engine::Z_ChangeUser(data, &purged.emplace_back());
        engine::Z_ChangeTag(data, engine::PU_STATIC, "doom_pictures_fuzz", __LINE__);
        ASAN_POISON_MEMORY_REGION(data, size_t(engine::Z_DataSize(data)));
    }
}

// The tables the renderer's data was last read into: each input reads it anew, and the last
// input's are freed first, with the blocks owned through a slot of them (the composites).
std::vector<void*> picture_tables;

void free_picture_tables()
{
    std::vector<void*> owned;
    std::sort(picture_tables.begin(), picture_tables.end());
    each_block([&](void* data, engine::ZoneBlock const& header) {
        if (!header.user)
            return;
        // The last table that starts at or before the owner slot.
        auto after = std::upper_bound(picture_tables.begin(), picture_tables.end(), static_cast<void*>(header.user));
        if (after == picture_tables.begin())
            return;
        auto const* table = static_cast<uint8_t const*>(*(after - 1));
        auto const* owner = reinterpret_cast<uint8_t const*>(header.user);
        if (owner < table + engine::Z_DataSize(table))
            owned.push_back(data);
    });
    for (void* data : owned)
        engine::Z_Free(data);
    for (void* table : picture_tables)
        engine::Z_Free(table);
    picture_tables.clear();
}

// The renderer's data (textures, flats, sprite sizes, colormaps) and what is made from it
// (animations, switches, sprite frames), read from the lumps as at start-up.
void read_pictures()
{
    free_picture_tables();
    std::vector<void*> before = tables();
    auto keep_new_tables = [&] {
        for (void* table : tables()) {
            if (!std::binary_search(before.begin(), before.end(), table))
                picture_tables.push_back(table);
        }
    };
    try {
        engine::R_Init();
        engine::P_Init();
    } catch (Refused const&) {
        keep_new_tables();
        throw;
    }
    keep_new_tables();
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vorla::doom::set_fatal_handler([](std::string const&) { throw Refused {}; });
    // Room for every sprite and patch the renderer reads at once, so that the zone seldom
    // purges on its own.
    static char const* arguments[] = { "fuzz-doom-pictures", "-mb", "16" };
    engine::arg_count = int32_t(std::size(arguments));
    engine::arg_values = const_cast<char**>(arguments);
    vorla::fuzz::start_doom(std::vector<char const*>(std::begin(picture_lumps), std::end(picture_lumps)), vorla::fuzz::OverlayPlace::InIwad);
    anchor = engine::Z_Malloc(8, engine::PU_STATIC, nullptr);
    return vorla::fuzz::offer_seeds(seeds);
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::array<std::span<uint8_t const>, lump_count> lumps {};
    vorla::fuzz::split_lumps({ data, size }, lumps);
    vorla::fuzz::set_overlay(lumps);

    engine::menu_active = false;
    engine::deathmatch_mode = 0;
    try {
        // With the cache emptied before and after each step the zone seldom needs to purge on
        // its own, which would hand a purged block out again before a stale read of it.
        purge_everything();
        read_pictures();
        purge_everything();
        engine::G_BeginGame(2, 1, 1);
        purge_everything();
        int32_t tic = 0;
        for (auto const& [blocks, detail] : views) {
            engine::R_RequestViewSize(blocks, detail);
            engine::R_ApplyViewSize();
            // Counted from 0 again: the status bar is drawn whole after the view changes.
            for (int32_t view_tic = 0; view_tic < tics_per_view; ++view_tic, ++tic) {
                vorla::fuzz::play_tic(view_tic, vorla::fuzz::restless_command(tic));
                purge_everything();
            }
        }
    } catch (Refused const&) {
    }
    release_purged();
    vorla::doom::host_take_log();
    return 0;
}
