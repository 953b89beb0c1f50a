// Loads damaged savegames: a real save of E1M8 (made once, over the shareware IWAD of the
// repository) with the input written into it: three bytes give the place after the header,
// the rest the bytes to put there. A file either loads or is reported; an engine error means
// the check let a bad file through. A file that loads is played for a second with the fire and
// use buttons held and weapons changing, and every tic the view, the automap (showing every
// line and thing), the status bar and the messages are drawn, or the screen that replaced the
// level: what a file sets must hold up in play, not only while it is read.
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/p_saveg.h"
#include "doom/engine/level/p_level.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/system/mf_file.h"
#include "doom/host.h"
#include "fuzz/doom_play.h"
#include "fuzz/seeds.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace engine = vorla::doom::engine;

namespace {

std::vector<uint8_t> const& good_save()
{
    static std::vector<uint8_t> const bytes = [] {
        vorla::doom::set_fatal_handler([](std::string const& text) {
            fputs(text.c_str(), ::stderr);
            std::abort();
        });
        vorla::fuzz::start_doom();
        // The smallest level, with a dozen map objects besides the player: each input reads
        // the file twice and sets the level up, and every record costs a little.
        engine::G_BeginGame(2, 1, 8);
        int32_t kept = 0;
        for (engine::Thinker* thinker = engine::thinker_head.next; thinker != &engine::thinker_head; thinker = thinker->next) {
            if (engine::P_IsMapObject(thinker) && !engine::P_AsMapObject(thinker)->player && ++kept > 12)
                engine::P_ThingDestroy(engine::P_AsMapObject(thinker));
        }
        engine::save_slot = 0;
        engine::G_WriteSavedGame();
        engine::MemFile const* file = engine::MF_Find(engine::P_SlotSaveName(0));
        return std::vector<uint8_t>(engine::MF_Data(file), engine::MF_Data(file) + file->length);
    }();
    return bytes;
}

constexpr size_t header = 50;

// Patches that keep the save as it is (a stretch of its own bytes written back in place), at
// the start of each section, so every reader is reached with a file that loads.
vorla::fuzz::Seeds seeds()
{
    std::vector<uint8_t> const& save = good_save();
    size_t world = 52 + 280;
    size_t world_size = size_t(engine::sector_count) * 14;
    for (int32_t i = 0; i < engine::line_count; ++i)
        world_size += 6 + 10 * size_t((engine::lines[i].side_num[0] != engine::NO_SIDE) + (engine::lines[i].side_num[1] != engine::NO_SIDE));
    struct Place {
        char const* name;
        size_t at;
    };
    Place const places[] = { { "player", 52 }, { "world", world }, { "first-object", world + world_size },
        { "end-marker", save.size() - 16 } };
    vorla::fuzz::Seeds out;
    for (Place const& place : places) {
        size_t offset = place.at - header;
        std::vector<uint8_t> bytes { uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16) };
        bytes.insert(bytes.end(), save.begin() + ptrdiff_t(place.at), save.begin() + ptrdiff_t(std::min(place.at + 16, save.size())));
        out.push_back({ place.name, std::move(bytes) });
    }
    return out;
}


}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::vector<uint8_t> bytes = good_save();
    if (size >= 3) {
        size_t at = header + (size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16) % (bytes.size() - header);
        if (at + size - 3 > bytes.size())
            bytes.resize(at + size - 3);
        std::copy_n(data + 3, size - 3, bytes.begin() + ptrdiff_t(at));
    }
    engine::MF_WriteFile("doomsav1.dsg", bytes.data(), bytes.size());
    // Every input starts from a level in play with no menu open, whatever the one before left.
    engine::menu_active = false;
    if (engine::game_state != engine::GameState::Level)
        engine::G_BeginGame(2, 1, 8);
    engine::G_RequestLoad(engine::P_SlotSaveName(1));
    // The check pass leaves the pass at Check when it refuses the file.
    engine::save_read_pass = engine::SaveReadPass::Check;
    engine::G_LoadSavedGame();
    if (engine::save_read_pass != engine::SaveReadPass::Load)
        return 0;
    for (int32_t tic = 0; tic < 35; ++tic)
        vorla::fuzz::play_tic(tic, vorla::fuzz::restless_command(tic));
    return 0;
}
