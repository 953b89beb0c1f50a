/*
 * Starts the engine and then drives its frames. D_Startup reads options and configuration, loads
 * the main data file and any extra files, and settles mission, mode and version. It then
 * initializes each subsystem, queues a demo, a saved game, a new game or the title cycle, and
 * enters the loop. Each later frame goes through D_StepFrame, which either advances a screen wipe
 * or runs due tics and draws. D_DrawFrame compares the game state with the previous frame's to
 * decide on wipes, palette loads and border redraws. The title cycle moves on through a request
 * flag that D_AdvanceTitle clears.
 */
#include "doom/engine/game/d_main.h"

#include "doom/engine/game/d_engine.h"
#include "doom/engine/game/d_event.h"
#include "doom/engine/game/d_iwad.h"
#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_demo.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/game/p_saveg.h"
#include "doom/engine/level/p_init.h"
#include "doom/engine/render/f_wipe.h"
#include "doom/engine/render/r_draw.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/r_things.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/f_finale.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/screens/st_bar.h"
#include "doom/engine/screens/wi_intermission.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_clock.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/i_video.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/rt_format.h"
#include "doom/engine/system/rt_string.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <algorithm>
#include <cstdint>

namespace vorla::doom::engine {

int32_t start_skill = 2;
int32_t start_episode = 1;
int32_t start_map = 1;
bool autostart = false;
int32_t time_limit = 0;
// -1 means no saved game is loaded at start.
int32_t start_load_slot = -1;
bool dev_parm = false;
bool test_controls = false;
bool modified_game = false;
bool bfg_edition = false;
bool store_demo = false;
char const* iwad_file = nullptr;
char const* game_description = "Unknown";
// Eight characters plus the terminator.
char demo_lump_name[9] = {};
bool main_loop_started = false;

// Starts at -1 so the first advance lands on step 0.
int32_t title_step = -1;
int32_t title_page_timer = 0;
char const* title_page = "TITLEPIC";
bool title_advance_requested = false;
// State drawn by the last frame; a frame whose game state differs from it starts a wipe.
int32_t wipe_game_state = int32_t(GameState::DemoScreen);

LoopTable const engine_loop_table { D_DispatchEvents, G_MakeTicCommand, G_RunTic, M_Tick };

namespace {

// Frame state.
bool wipe_in_progress = false;
int64_t wipe_start = 0;
// -1 makes the next frame treat the state as changed, which reloads the palette outside a level.
int32_t old_game_state = -1;
bool menu_active_last = false;
bool view_active_last = false;
bool help_screen_last = false;
bool full_screen_last = false;
// Frames left in which the view border is redrawn.
int32_t border_draw_count = 0;

struct VersionName {
    char const* word;
    char const* description;
    GameVersion version;
};

constexpr VersionName versions[] = {
    { "1.666", "Doom 1.666", GameVersion::V1_666 },
    { "1.7", "Doom 1.7/1.7a", GameVersion::V1_7 },
    { "1.8", "Doom 1.8", GameVersion::V1_8 },
    { "1.9", "Doom 1.9", GameVersion::V1_9 },
    { "hacx", "Hacx", GameVersion::Hacx },
    { "ultimate", "Ultimate Doom", GameVersion::Ultimate },
    { "final", "Zavaz Arov", GameVersion::Final },
    { "final2", "Zavaz Arov (alt)", GameVersion::Final2 },
    { "chex", "Chex Quest", GameVersion::Chex },
};

char const* version_description(GameVersion version)
{
    for (auto const& entry : versions) {
        if (entry.version == version)
            return entry.description;
    }
    return "Unknown";
}

bool has_lump(char const* name) { return W_FindLump(name) >= 0; }

// The value after an option, or null when it has none.
char const* option_value(char const* name)
{
    int32_t option = M_FindArgWithValues(name, 1);
    return option ? arg_values[option + 1] : nullptr;
}

// An explicit "-gameversion" must match a word exactly, case included, or the run stops after
// listing the choices. Otherwise the version follows the identified game: commercial missions
// other than Doom2 get Final, and Retail gets Ultimate.
void choose_game_version()
{
    if (char const* word = option_value("-gameversion")) {
        for (auto const& entry : versions) {
            if (strcmp(word, entry.word) == 0) {
                game_version = entry.version;
                return;
            }
        }
        printf("Supported game versions:\n");
        for (auto const& entry : versions)
            printf("\t%s (%s)\n", entry.word, entry.description);
        I_FatalError("Unknown game version '%s'", word);
    }
    if (game_mission == GameMission::Hacx) {
        game_version = GameVersion::Hacx;
    } else if (game_mission == GameMission::Chex) {
        game_version = GameVersion::Chex;
    } else if (game_mode == GameMode::Shareware || game_mode == GameMode::Registered) {
        game_version = GameVersion::V1_9;
    } else if (game_mode == GameMode::Commercial) {
        game_version = game_mission == GameMission::Doom2 ? GameVersion::V1_9 : GameVersion::Final;
    } else if (game_mode == GameMode::Retail) {
        game_version = GameVersion::Ultimate;
    }
}

void apply_turbo()
{
    int32_t option = M_FindArg("-turbo");
    if (!option)
        return;
    // Scales the first two move speeds by a percentage: 200 without a value, otherwise the value
    // clamped to 10..400. With 250, a speed of 40 becomes 40 * 250 / 100 = 100.
    int32_t scale = 200;
    if (option < arg_count - 1) {
        scale = atoi(arg_values[option + 1]);
        scale = scale < 10 ? 10 : (scale > 400 ? 400 : scale);
    }
    printf("turbo scale: %i%%\n", scale);
    for (int32_t i = 0; i < 2; ++i) {
        forward_move[i] = forward_move[i] * scale / 100;
        side_move[i] = side_move[i] * scale / 100;
    }
}

void add_demo_file(char const* value)
{
    char file[256];
    // A name without ".lmp" gets it appended, so "demo1" loads "demo1.lmp"; the result is cut to
    // fit 256 bytes.
    if (M_HasSuffix(value, ".lmp"))
        M_CopyString(file, value, sizeof file);
    else
        M_Format(file, sizeof file, "%s.lmp", value);
    printf(" adding %s\n", file);
    // When the add succeeds, the demo lump takes the name of the final lump in the directory;
    // otherwise the given value is used, cut to fit the 9-byte buffer.
    if (W_AddWadFile(file))
        M_CopyString(demo_lump_name, lump_info[lump_count - 1].name, 9);
    else
        M_CopyString(demo_lump_name, value, 9);
    printf("Playing demo %s.\n", file);
}

void describe_game()
{
    // The FREEDOOM lump overrides the mission-based text. For missions other than Doom and Chex,
    // the FREEDM lump then picks between two texts.
    bool freedoom = has_lump("FREEDOOM");
    if (game_mission == GameMission::Doom || game_mission == GameMission::Chex) {
        if (freedoom)
            game_description = "Freedoom: Phase 1";
        else if (game_mode == GameMode::Shareware)
            game_description = "DOOM Shareware";
        else if (game_mode == GameMode::Registered)
            game_description = "DOOM Registered";
        else if (game_mode == GameMode::Retail)
            game_description = "The Ultimate DOOM";
        // Doom and Chex missions always return here. The description is left unchanged when the
        // FREEDOOM lump is absent and the mode is none of the three listed.
        return;
    }
    if (freedoom) {
        game_description = has_lump("FREEDM") ? "FreeDM" : "Freedoom: Phase 2";
        return;
    }
    switch (game_mission) {
    case GameMission::Doom2:
    case GameMission::Hacx:
        game_description = "DOOM 2: Hell on Earth";
        break;
    case GameMission::Tnt:
        game_description = "DOOM 2: TNT - Evilution";
        break;
    case GameMission::Plutonia:
        game_description = "DOOM 2: Plutonia Experiment";
        break;
    default:
        break;
    }
}

void print_title_box()
{
    I_PrintSeparator();
    I_PrintCentered(game_description);
    I_PrintSeparator();
    printf(" Morvane runs inside Vorla and comes with no warranty of any kind.\n"
           " The game data belongs to its authors.\n");
    I_PrintSeparator();
}

void read_start_values()
{
    start_skill = 2;
    start_episode = 1;
    start_map = 1;
    autostart = false;
    if (char const* skill = option_value("-skill")) {
        // Only the first character is read: "-skill 3" gives start_skill 2, since skills count
        // from 0 here.
        start_skill = skill[0] - '1';
        autostart = true;
    }
    if (char const* episode = option_value("-episode")) {
        start_episode = episode[0] - '0';
        start_map = 1;
        autostart = true;
    }
    time_limit = 0;
    if (char const* timer = option_value("-timer"))
        time_limit = atoi(timer);
    // -avg wins over -timer and fixes the limit at 20 minutes.
    if (M_HasArg("-avg"))
        time_limit = 20;
    // Commercial games take a map number, e.g. "-warp 12" gives map 12. Other games take an
    // episode digit and an optional map digit: "-warp 2 5" gives episode 2, map 5, and "-warp 2"
    // alone gives map 1.
    if (int32_t warp = M_FindArgWithValues("-warp", 1)) {
        if (game_mode == GameMode::Commercial) {
            start_map = atoi(arg_values[warp + 1]);
        } else {
            start_episode = arg_values[warp + 1][0] - '0';
            start_map = warp + 2 < arg_count ? arg_values[warp + 2][0] - '0' : 1;
        }
        autostart = true;
    }
    // Overrides any warp with episode 1, map 1.
    if (M_HasArg("-testcontrols")) {
        start_episode = 1;
        start_map = 1;
        autostart = true;
        test_controls = true;
    }
    char const* slot = option_value("-loadgame");
    start_load_slot = slot ? atoi(slot) : -1;
}

void D_Startup()
{
    I_PrintCentered("Morvane 0.1");

    printf("Z_Init: Init zone memory allocation daemon. \n");
    Z_Init();

    no_monsters = M_HasArg("-nomonsters");
    respawn_option = M_HasArg("-respawn");
    fast_option = M_HasArg("-fast");
    dev_parm = M_HasArg("-devparm");
    if (M_HasArg("-deathmatch"))
        deathmatch_mode = 1;
    if (M_HasArg("-altdeath"))
        deathmatch_mode = 2;
    if (dev_parm)
        printf("Development mode ON.\n");

    M_ChooseConfigDir(nullptr);
    apply_turbo();
    printf("V_Init: allocate screens.\n");

    printf("M_LoadDefaults: Load system defaults.\n");
    M_NameConfigFiles("default.cfg", "morvanedoom.cfg");
    M_BindAllConfigVars();
    M_LoadDefaults();

    // Mask 63 sets bits 0 through 5, so the search accepts only missions whose value is below 6.
    iwad_file = D_LocateIwad(63, &game_mission);
    if (!iwad_file) {
        I_FatalError("Game mode indeterminate.  No IWAD file was found.  Try\nspecifying one with the '-iwad' command "
                     "line parameter.\n");
    }
    modified_game = false;

    printf("W_Init: Init WADfiles.\n");
    printf(" adding %s\n", iwad_file);
    // The main file is added before every extra file, so the game is identified from its lumps
    // before extra files could add MAP01 or E1M1.
    W_AddWadFile(iwad_file);
    W_CheckIwadKind(GameMission::Doom);
    D_IdentifyGame();

    choose_game_version();
    // This needs game_version set just above. Versions before Ultimate treat a Retail game as
    // Registered, and versions before Final treat a commercial Tnt or Plutonia game as Doom2.
    if (game_version < GameVersion::Ultimate && game_mode == GameMode::Retail) {
        game_mode = GameMode::Registered;
    } else if (game_version < GameVersion::Final && game_mode == GameMode::Commercial
        && (game_mission == GameMission::Tnt || game_mission == GameMission::Plutonia)) {
        game_mission = GameMission::Doom2;
    }

    if (has_lump("dmenupic")) {
        printf("BFG Edition: Using workarounds as needed.\n");
        bfg_edition = true;
    }

    if (D_AddExtraFiles())
        modified_game = true;

    // -playdemo takes precedence over -timedemo. The demo file is added before the hash table is
    // built so that its lump can be found.
    if (char const* demo = option_value("-playdemo"))
        add_demo_file(demo);
    else if (char const* timed = option_value("-timedemo"))
        add_demo_file(timed);

    W_BuildHashTable();
    describe_game();
    M_SavegameFolder(iwad_file);

    if (has_lump("SS_START") || has_lump("FF_END")) {
        I_PrintSeparator();
        printf(" WARNING: The loaded WAD file contains modified sprites or\n floor textures.  You may want to use the "
               "'-merge' command\n line option instead of '-file'.\n");
    }

    print_title_box();

    if (has_lump("FREEDOOM") && !has_lump("FREEDM")) {
        printf(" WARNING: You are playing using one of the Freedoom IWAD\n files, which might not work in this port. "
               "See this page\n for more information on how to play using Freedoom:\n   "
               "https://freedoom.github.io/\n");
        I_PrintSeparator();
    }

    printf("I_Init: Setting up machine state.\n");
    I_ChooseSoundModules(1);
    I_StartMusicModule();
    // The view offset and net_game are set here, before D_CheckNetGame reads net_game.
    D_NetSetup();

    read_start_values();

    printf("M_Init: Init miscellaneous info.\n");
    M_Init();
    printf("R_Init: Init DOOM refresh daemon - ");
    R_Init();
    printf("\nP_Init: Init Playloop state.\n");
    P_Init();
    printf("S_Init: Setting up sound.\n");
    S_Init(sfx_volume * 8, music_volume * 8);
    printf("D_CheckNetGame: Checking network game status.\n");
    D_CheckNetGame();

    printf("Emulating the behavior of the '%s' executable.\n", version_description(game_version));

    printf("HU_Init: Setting up heads up display.\n");
    HU_Init();
    printf("ST_Init: Init status bar.\n");
    ST_Init();

    // A commercial game without map01 sets store_demo, which makes D_DispatchEvents drop all
    // input.
    if (game_mode == GameMode::Commercial && !has_lump("map01"))
        store_demo = true;

    if (option_value("-statdump"))
        printf("External statistics registered.\n");

    if (char const* name = option_value("-record")) {
        G_PrepareDemoRecording(name);
        autostart = true;
    }

    if (option_value("-playdemo")) {
        single_demo = true;
        G_RequestDemo(demo_lump_name);
    } else if (option_value("-timedemo")) {
        G_RequestTimedDemo(demo_lump_name);
    } else {
        // A requested load that leaves game_action at LoadGame takes the place of starting a game
        // or the title cycle.
        if (start_load_slot >= 0)
            G_RequestLoad(P_SlotSaveName(start_load_slot));
        if (game_action != GameAction::LoadGame) {
            if (autostart || net_game)
                G_BeginGame(start_skill, start_episode, start_map);
            else
                D_BeginTitle();
        }
    }

    D_LoopStart();
}

}

void D_EngineCreate(int32_t count, char** entries)
{
    // The argument array is kept, not copied, so it must outlive the engine; option values such as
    // the "-iwad" path point into it.
    arg_count = count;
    arg_values = entries;
    D_Startup();
}

void D_EngineFrame() { D_StepFrame(); }

void D_IdentifyGame()
{
    // A mission still None, e.g. from an unrecognized "-iwad" file name, is taken from the first
    // MAP01 or E1M1 lump. An empty directory, or neither lump, is fatal.
    if (game_mission == GameMission::None) {
        if (lump_count == 0)
            I_FatalError("Unknown or invalid IWAD file.");
        for (uint32_t i = 0; i < lump_count && game_mission == GameMission::None; ++i) {
            if (strncasecmp(lump_info[i].name, "MAP01", 8) == 0)
                game_mission = GameMission::Doom2;
            else if (strncasecmp(lump_info[i].name, "E1M1", 8) == 0)
                game_mission = GameMission::Doom;
        }
        if (game_mission == GameMission::None)
            I_FatalError("Unknown or invalid IWAD file.");
    }

    // Episode lumps set the mode: E4M1 means Retail, else E3M1 means Registered, else Shareware.
    if (game_mission == GameMission::Doom || game_mission == GameMission::Chex) {
        if (W_FindLump("E4M1") > 0)
            game_mode = GameMode::Retail;
        else if (W_FindLump("E3M1") > 0)
            game_mode = GameMode::Registered;
        else
            game_mode = GameMode::Shareware;
        return;
    }

    game_mode = GameMode::Commercial;
    // For commercial games "-pack" picks the mission, matched ignoring case; an unknown pack lists
    // the valid ones and stops.
    if (char const* pack = option_value("-pack")) {
        constexpr struct {
            char const* word;
            GameMission mission;
        } packs[] = { { "doom2", GameMission::Doom2 }, { "tnt", GameMission::Tnt }, { "plutonia", GameMission::Plutonia } };
        for (auto const& entry : packs) {
            if (strcasecmp(pack, entry.word) == 0) {
                game_mission = entry.mission;
                return;
            }
        }
        printf("Valid mission packs are:\n");
        for (auto const& entry : packs)
            printf("\t%s\n", entry.word);
        I_FatalError("Unknown mission pack name: %s", pack);
    }
}

void D_DispatchEvents()
{
    if (store_demo)
        return;
    EngineEvent event;
    while (D_NextEvent(&event)) {
        // The menu sees each event first; the game gets only the events it declines.
        if (!M_HandleEvent(event))
            G_HandleEvent(event);
    }
}

void D_LoopStart()
{
    if (bfg_edition && (demo_recording || game_action == GameAction::PlayDemo || net_game)) {
        printf(" WARNING: You are playing using one of the Doom Classic\n IWAD files shipped with the Doom 3: BFG "
               "Edition. These are\n known to be incompatible with the regular IWAD files and\n may cause demos and "
               "network games to get out of sync.\n");
    }
    if (demo_recording)
        G_WriteDemoHeader();

    main_loop_started = true;
    // One tic pass runs before graphics start. The build clock then restarts, so the time spent
    // setting up graphics is not counted as elapsed tics.
    TryRunTics();

    I_StartGraphics();
    V_ResetTarget();
    R_ApplyViewSize();
    D_StartTicTiming();
    // With -testcontrols the current state counts as already drawn, so the first frame does not
    // wipe.
    if (test_controls)
        wipe_game_state = int32_t(game_state);

    D_StepFrame();
}

void D_StepFrame()
{
    if (wipe_in_progress) {
        int64_t now = I_TicCount();
        // Wipe speed follows elapsed tics, at least 1 per step; no game tics run until the wipe
        // finishes.
        int64_t tics = std::clamp<int64_t>(now - wipe_start, 1, INT32_MAX);
        wipe_start = now;
        if (Wipe_Step(WIPE_MELT, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, int32_t(tics)))
            wipe_in_progress = false;
        M_DrawMenu();
        I_PresentFrame();
        return;
    }
    TryRunTics();
    S_RefreshChannels(players[console_player].thing);
    if (graphics_ready)
        D_DrawFrame();
}

void D_DrawFrame()
{
    if (demo_no_draw)
        return;

    if (size_pending) {
        R_ApplyViewSize();
        old_game_state = -1;
        border_draw_count = 3;
    }

    // The start screen is captured before anything of the new state is drawn. The end screen is
    // captured after the frame, and that frame is not presented.
    bool wipe = int32_t(game_state) != wipe_game_state;
    if (wipe)
        Wipe_CaptureStart(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);

    bool in_level = game_state == GameState::Level;
    if (in_level && game_tic > 0)
        HU_EraseAll();

    switch (game_state) {
    case GameState::Level:
        if (game_tic == 0)
            break;
        if (automap_active)
            AM_Draw();
        {
            bool full_screen = view_height == SCREEN_HEIGHT;
            bool refresh = wipe || (!full_screen && full_screen_last) || (help_screen_last && !help_screen_active);
            ST_DrawBar(full_screen, refresh);
            full_screen_last = full_screen;
        }
        break;
    case GameState::Intermission:
        WI_Draw();
        break;
    case GameState::Finale:
        F_Draw();
        break;
    case GameState::DemoScreen:
        V_DrawPatch(0, 0, V_CachePatchByName(title_page, PU_CACHE));
        break;
    }

    if (in_level && game_tic > 0) {
        if (!automap_active)
            R_DrawPlayerView(&players[display_player]);
        HU_DrawAll();
    }

    // The palette is reloaded on entering any state other than a level. Entering a level instead
    // refills the background and, by clearing view_active_last, forces border redraws.
    if (int32_t(game_state) != old_game_state && !in_level)
        I_LoadPalette(static_cast<uint8_t const*>(W_CacheLumpByName("PLAYPAL", PU_CACHE)));

    if (in_level && old_game_state != int32_t(GameState::Level)) {
        view_active_last = false;
        R_FillBackground();
    }

    if (in_level && !automap_active && scaled_view_width != SCREEN_WIDTH) {
        // Borders are redrawn for three frames after the menu is or was open or the view was
        // inactive, then left alone.
        if (menu_active || menu_active_last || !view_active_last)
            border_draw_count = 3;
        if (border_draw_count > 0) {
            R_DrawBorderEdges();
            --border_draw_count;
        }
    }

    if (test_controls)
        V_DrawMouseGauge(test_controls_mouse_speed);

    menu_active_last = menu_active;
    view_active_last = view_active;
    help_screen_last = help_screen_active;
    wipe_game_state = old_game_state = int32_t(game_state);

    if (paused) {
        int32_t y = automap_active ? 4 : view_window_y + 4;
        V_DrawPatch((scaled_view_width - 68) / 2 + view_window_x, y,
            V_CachePatchByName("M_PAUSE", PU_CACHE));
    }

    M_DrawMenu();
    // Builds commands for tics that elapsed while drawing.
    D_BuildDueTics();

    if (!wipe) {
        I_PresentFrame();
        return;
    }
    Wipe_CaptureEnd(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    wipe_in_progress = true;
    // Starting one tic back makes the first wipe step advance at least one tic.
    wipe_start = I_TicCount() - 1;
}

void D_TitleTicker()
{
    // When the page timer drops below zero, the next title step is only requested; D_AdvanceTitle
    // performs it and clears the request.
    if (--title_page_timer < 0)
        D_RequestTitleStep();
}

void D_RequestTitleStep() { title_advance_requested = true; }

void D_BeginTitle()
{
    game_action = GameAction::None;
    title_step = -1;
    D_RequestTitleStep();
}

void D_AdvanceTitle()
{
    players[console_player].player_state = PlayerState::Live;
    title_advance_requested = false;
    user_game = false;
    paused = false;
    game_action = GameAction::None;

    // Ultimate and Final versions cycle through seven steps and the others through six, so the
    // others never reach step 6. In a six-step cycle, step 5 wraps to 0.
    bool seven_steps = game_version == GameVersion::Ultimate || game_version == GameVersion::Final;
    title_step = (title_step + 1) % (seven_steps ? 7 : 6);
    bool commercial = game_mode == GameMode::Commercial;
    constexpr int32_t title_track = 29;
    constexpr int32_t commercial_title_track = 66;

    auto show_page = [&](char const* page, int32_t tics) {
        game_state = GameState::DemoScreen;
        title_page = page;
        title_page_timer = tics;
    };
    switch (title_step) {
    case 0:
        show_page("TITLEPIC", commercial ? 385 : 170);
        S_PlayTrackOnce(commercial ? commercial_title_track : title_track);
        break;
    case 1:
        G_RequestDemo("demo1");
        break;
    case 2:
        show_page("CREDIT", 200);
        break;
    case 3:
        G_RequestDemo("demo2");
        break;
    case 4:
        if (commercial) {
            show_page("TITLEPIC", 385);
            S_PlayTrackOnce(commercial_title_track);
        } else {
            show_page(game_mode == GameMode::Retail ? "CREDIT" : "HELP2", 200);
        }
        break;
    case 5:
        G_RequestDemo("demo3");
        break;
    case 6:
        G_RequestDemo("demo4");
        break;
    }
    // When bfg_edition is set and there is no titlepic lump, a TITLEPIC page becomes INTERPIC.
    if (bfg_edition && strcasecmp(title_page, "TITLEPIC") == 0 && !has_lump("titlepic"))
        title_page = "INTERPIC";
}

}
