// The savegame workers of the game actions: open the file and run the sections in order.

#include "doom/engine/game/g_game.h"

#include "doom/engine/game/m_config.h"
#include "doom/engine/game/p_saveg.h"
#include "doom/engine/play/p_enemy.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_draw.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_misc.h"

namespace vorla::doom::engine {

namespace {

void close_save()
{
    fclose(save_stream);
    save_stream = nullptr;
}

bool check_whole_file()
{
    return P_BeginSaveCheck() && P_LoadPlayers() && P_LoadWorld() && P_LoadMapObjects() && P_UnarchiveSpecials()
        && P_ReadSaveEnd();
}

}

void G_WriteSavedGame()
{
    char const* temp_name = P_TempSaveName();
    char const* slot_name = P_SlotSaveName(save_slot);
    char const* recovery_name = nullptr;
    save_stream = fopen(temp_name, "wb");
    if (!save_stream) {
        recovery_name = M_TempPath("recovery.dsg");
        save_stream = fopen(recovery_name, "wb");
        if (!save_stream)
            I_FatalError("Failed to open either '%s' or '%s' to write savegame.", temp_name, recovery_name);
    }

    save_error = false;
    P_WriteSaveHeader(save_description);
    P_SavePlayers();
    P_SaveWorld();
    P_SaveMapObjects();
    P_SaveSpecials();
    P_WriteSaveEnd();

    // The original executables could not hold a larger savegame; the game goes on unsaved
    // rather than ending.
    bool overrun = davevir_savegame_limit && ftell(save_stream) > SAVE_BUFFER_LIMIT;
    close_save();
    if (recovery_name)
        I_FatalError("Failed to open savegame file '%s' for writing.\nBut your game has been saved to '%s' for recovery.",
            temp_name, recovery_name);

    game_action = GameAction::None;
    // A file that could not be written whole must not replace the slot's earlier save.
    if (save_error || overrun) {
        remove(temp_name);
        fprintf(stderr, overrun ? "Savegame buffer overrun\n" : "The savegame could not be written\n");
        players[console_player].message = overrun ? "game not saved: savegame buffer overrun." : "game not saved: out of room.";
        return;
    }
    remove(slot_name);
    rename(temp_name, slot_name);
    save_description[0] = 0;
    players[console_player].message = "game saved.";
    R_FillBackground();
}

void G_LoadSavedGame()
{
    game_action = GameAction::None;
    save_stream = fopen(load_file_name, "rb");
    if (!save_stream)
        return;

    // First the whole file is checked against the level it names; the running game is
    // touched only once the file has passed.
    save_read_pass = SaveReadPass::Check;
    save_error = false;
    save_fault[0] = 0;
    bool passed = P_ReadSaveHeader() && check_whole_file();
    P_EndSaveCheck();
    if (!passed) {
        close_save();
        // A file of another version is passed over without a word.
        if (save_fault[0]) {
            fprintf(stderr, "Bad savegame %s: %s\n", load_file_name, save_fault);
            // Outside a game of their own (the title, a demo, the screens between levels) the
            // player sees no heads-up message: the menu tells them instead.
            if (game_state == GameState::Level && !demo_playback)
                players[console_player].message = "bad savegame: not loaded.";
            else
                M_ShowMessage("bad savegame: not loaded.\n\npress a key.", nullptr, false);
        }
        return;
    }

    save_read_pass = SaveReadPass::Load;
    save_error = false;
    fseek(save_stream, 0, SEEK_FROM_START);
    // A game loaded over a title demo keeps nothing of it: not its deathmatch, its players or
    // the player it was viewed from. The header then names the players in the game.
    if (demo_playback)
        G_SinglePlayerDefaults();
    P_ReadSaveHeader();
    G_BeginGame(save_header.skill, save_header.episode, save_header.map);
    level_time = save_header.level_time;
    P_LoadPlayers();
    P_LoadWorld();
    P_LoadMapObjects();
    P_CollectSpawnTargets();
    P_UnarchiveSpecials();
    P_ReadSaveEnd();
    close_save();

    if (size_pending)
        R_ApplyViewSize();
    R_FillBackground();
}

}
