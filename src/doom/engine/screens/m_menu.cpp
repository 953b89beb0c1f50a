// The menus: the pages and what their items do, the questions and their answers, the event
// handling (function keys while closed, cursor and items while open, the save-name editor and
// the message box over both) and the drawing over every frame.

#include "doom/engine/screens/m_menu.h"

#include "doom/engine/game/d_main.h"
#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/game/p_saveg.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_clock.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/i_video.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/rt_string.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <algorithm>
#include <cstring>

namespace vorla::doom::engine {

namespace {

// These are declared ahead so the item tables below can hold them. Each takes the chosen item
// index; a slider takes 0 for a step down and 1 for a step up.
void M_PickNewGame(int32_t choice);
void M_OpenOptions(int32_t choice);
void M_OpenLoad(int32_t choice);
void M_OpenSave(int32_t choice);
void M_OpenHelp(int32_t choice);
void M_AskQuit(int32_t choice);
void M_Episode(int32_t choice);
void M_PickSkill(int32_t choice);
void M_AskEndGame(int32_t choice);
void M_ToggleMessages(int32_t choice);
void M_ToggleDetail(int32_t choice);
void M_ScreenSizeStep(int32_t choice);
void M_SensitivityStep(int32_t choice);
void M_OpenSound(int32_t choice);
void M_HelpNext(int32_t choice);
void M_HelpDone(int32_t choice);
void M_SfxVolumeStep(int32_t choice);
void M_MusicVolumeStep(int32_t choice);
void M_LoadSlot(int32_t choice);
void M_SaveSlot(int32_t choice);

// Page drawers are called by M_DrawMenu before the item lumps, so whatever they draw lies under
// the item graphics and the skull.
void M_DrawMainPage();
void M_DrawEpisodePage();
void M_DrawSkillPage();
void M_DrawOptionsPage();
void M_DrawHelpPage1();
void M_DrawHelpPage2();
void M_DrawSoundPage();
void M_DrawLoadPage();
void M_DrawSavePage();

// Short aliases for the status column of the tables below. The cursor passes over MENU_SPACER
// rows, and those rows carry no routine.
constexpr int16_t N = MENU_NORMAL;
constexpr int16_t S = MENU_SLIDER;
constexpr int16_t X = MENU_SPACER;

// The columns are the status, the lump drawn for the item, the routine run on selection, and the
// hot key that jumps the cursor to the item.
MenuEntry main_items[] = {
    { N, "M_NGAME", M_PickNewGame, 'n' },
    { N, "M_OPTION", M_OpenOptions, 'o' },
    { N, "M_LOADG", M_OpenLoad, 'l' },
    { N, "M_SAVEG", M_OpenSave, 's' },
    { N, "M_RDTHIS", M_OpenHelp, 'r' },
    { N, "M_QUITG", M_AskQuit, 'q' },
};
// M_Init uses these positions to drop the help item in commercial games by copying the quit entry
// over it.
constexpr int32_t MAIN_HELP_ITEM = 4;
constexpr int32_t MAIN_QUIT_ITEM = 5;

// When M_Init cuts item_count for versions before Ultimate, only the first three rows are
// reachable. The chosen index becomes the episode number minus one.
MenuEntry episode_items[] = {
    { N, "M_EPI1", M_Episode, 'k' },
    { N, "M_EPI2", M_Episode, 't' },
    { N, "M_EPI3", M_Episode, 'i' },
    { N, "M_EPI4", M_Episode, 't' },
};

// Index of the hardest skill. M_PickSkill asks for confirmation before starting a game at this
// skill.
constexpr int32_t NIGHTMARE = 4;
MenuEntry skill_items[] = {
    { N, "M_JKILL", M_PickSkill, 'i' },
    { N, "M_ROUGH", M_PickSkill, 'h' },
    { N, "M_HURT", M_PickSkill, 'h' },
    { N, "M_ULTRA", M_PickSkill, 'u' },
    { N, "M_NMARE", M_PickSkill, 'n' },
};

// A spacer row follows each slider because M_DrawOptionsPage draws the slider bar on the row below
// its label.
MenuEntry options_items[] = {
    { N, "M_ENDGAM", M_AskEndGame, 'e' },
    { N, "M_MESSG", M_ToggleMessages, 'm' },
    { N, "M_DETAIL", M_ToggleDetail, 'g' },
    { S, "M_SCRNSZ", M_ScreenSizeStep, 's' },
    { X, "", nullptr, 0 },
    { S, "M_MSENS", M_SensitivityStep, 'm' },
    { X, "", nullptr, 0 },
    { N, "M_SVOL", M_OpenSound, 's' },
};

// Each help page has a single invisible item, so a forward key on a help screen advances to the
// next page.
MenuEntry help1_items[] = { { N, "", M_HelpNext, 0 } };
MenuEntry help2_items[] = { { N, "", M_HelpDone, 0 } };

MenuEntry sound_items[] = {
    { S, "M_SFXVOL", M_SfxVolumeStep, 's' },
    { X, "", nullptr, 0 },
    { S, "M_MUSVOL", M_MusicVolumeStep, 'm' },
    { X, "", nullptr, 0 },
};

// The hot keys are the slot digits. M_ScanSaveSlots marks slots with no file MENU_INACTIVE, so a
// forward key on them does nothing.
MenuEntry load_items[] = {
    { N, "", M_LoadSlot, '1' },
    { N, "", M_LoadSlot, '2' },
    { N, "", M_LoadSlot, '3' },
    { N, "", M_LoadSlot, '4' },
    { N, "", M_LoadSlot, '5' },
    { N, "", M_LoadSlot, '6' },
};

MenuEntry save_items[] = {
    { N, "", M_SaveSlot, '1' },
    { N, "", M_SaveSlot, '2' },
    { N, "", M_SaveSlot, '3' },
    { N, "", M_SaveSlot, '4' },
    { N, "", M_SaveSlot, '5' },
    { N, "", M_SaveSlot, '6' },
};

// Returns the item count as the int16_t the page field holds. It is taken from the array size, so
// a table and its page can't drift apart.
template<size_t Count>
constexpr int16_t count_of(MenuEntry const (&)[Count])
{
    return int16_t(Count);
}

}

// The fields in order are the item count, the page the back key returns to, the items, the drawer,
// the x and y of the first item, and the item the cursor lands on when the page is entered.
MenuPage MainPage { count_of(main_items), nullptr, main_items, M_DrawMainPage, 97, 64, 0 };
MenuPage EpisodePage { count_of(episode_items), &MainPage, episode_items, M_DrawEpisodePage, 48, 63, 0 };
// The skill page starts its cursor on index 2, the third skill.
MenuPage SkillPage { count_of(skill_items), &EpisodePage, skill_items, M_DrawSkillPage, 48, 63, 2 };
MenuPage OptionsPage { count_of(options_items), &MainPage, options_items, M_DrawOptionsPage, 60, 37, 0 };
MenuPage HelpPage1 { count_of(help1_items), &MainPage, help1_items, M_DrawHelpPage1, 280, 185, 0 };
MenuPage HelpPage2 { count_of(help2_items), &HelpPage1, help2_items, M_DrawHelpPage2, 330, 175, 0 };
MenuPage SoundPage { count_of(sound_items), &OptionsPage, sound_items, M_DrawSoundPage, 80, 64, 0 };
MenuPage LoadPage { count_of(load_items), &MainPage, load_items, M_DrawLoadPage, 80, 54, 0 };
MenuPage SavePage { count_of(save_items), &MainPage, save_items, M_DrawSavePage, 80, 54, 0 };

// menu_active both shows the menu and sends keys to open_menu_key. M_ShowMessage also sets it, so
// the box draws during play.
bool menu_active = false;
bool help_screen_active = false;
MenuPage* current_page = &MainPage;
int16_t current_item = 0;
// Screen-size slider value, 0..8. M_Init sets it to screenblocks minus 3, and M_ScreenSizeStep
// moves it together with screenblocks.
int32_t screen_size = 0;
// -1 means no quick save slot has been chosen. -2 means the quick-save key opened the save page,
// and the next save picks the slot. 0 or more is the slot itself.
int32_t quick_save_slot = -1;
char slot_texts[SAVE_SLOT_COUNT][SAVE_TEXT_SIZE + 1];
bool save_entry_active = false;
// The slot being edited while save_entry_active is set. M_HandleEvent sends every key to the
// editor until Enter or Escape.
int32_t save_entry_slot = 0;
bool message_box_active = false;
// The box keeps only this pointer, so the text must outlive the box. That is why questions built
// at run time live in static buffers.
char const* message_box_text = nullptr;

namespace {

constexpr char const* EMPTY_SLOT = "empty slot";
constexpr int32_t SKULL_TICS = 8;
// The save-name editor stops at this index and at this width in pixels.
constexpr int32_t SAVE_ENTRY_LAST_INDEX = SAVE_TEXT_SIZE - 2;
// Width is checked before a character is added, so the text may end up one glyph wider than this
// limit.
constexpr int32_t SAVE_ENTRY_MAX_WIDTH = (SAVE_TEXT_SIZE - 2) * 8 - 1;
// Horizontal advance for characters with no glyph. M_DrawText and M_TextWidth both use it, so
// measured widths match what is drawn.
constexpr int32_t BLANK_WIDTH = 4;
constexpr int32_t TEXT_LINE_ROWS = 12;
// Mouse motion that counts as one cursor step.
constexpr int32_t MOUSE_STEP = 30;

// skull_timer starts at 10, so the first flip comes after 10 tics and later flips come every
// SKULL_TICS.
int16_t skull_frame = 0;
int16_t skull_timer = 10;

// The message box calls this routine with the key that dismisses it. It is null for boxes that
// only report something.
void (*message_routine)(int32_t key) = nullptr;
bool message_needs_input = false;
// The value of menu_active when the box opened, restored before the routine runs.
bool message_menu_was_active = false;

int32_t save_entry_index = 0;
// A copy of the slot text taken before editing, put back on Escape.
char save_entry_previous[SAVE_TEXT_SIZE + 1];

// Zero-based episode set by M_Episode and passed on as episode + 1. When the episode page is
// skipped it keeps its previous value.
int32_t selected_episode = 0;

// Joystick events are ignored until this tic, so one held stick or burst of motion doesn't step
// through many items.
int64_t joystick_wait = 0;
int64_t mouse_wait = 0;
// 64-bit: the host saturates wild motion at the 32-bit limits, which a 32-bit sum would pass.
int64_t mouse_x_sum = 0;
int64_t mouse_y_sum = 0;
// Where the last step fired. The running sum must move more than MOUSE_STEP past this mark to fire
// another step.
int64_t mouse_x_last = 0;
int64_t mouse_y_last = 0;

// Kept static because the message box holds only a pointer to the text.
char quit_question[160];
// 80 bytes would cut the quick-load question short of its "press y or n." for a long name.
char quick_question[128];

// Farewells: the first column for the first game, the second for the others.
constexpr char const* end_messages[8][2] = {
    { "are you sure you want to\nquit this great game?", "are you sure you want to\nquit this great game?" },
    { "the demons will still be here\nwhen you come back. probably.",
        "earth is counting on you.\ndon't let the door hit you." },
    { "leaving so soon? the imps\nhad a welcome party planned.", "you'll be back. they\nalways come back." },
    { "go ahead, run back to your\nshelf. the base needs you less.",
        "the big one said you'd\nchicken out. prove him right?" },
    { "a true marine never quits.\nbut you can take a coffee break.",
        "hell on earth can wait.\nyour lunch probably can't." },
    { "the exit sign is over there.\nwatch out for the barrels.",
        "go on then. the monsters\nwill keep the lights on." },
    { "fine. go play with your\nother cartridges. see if we care.",
        "quitting now means the\nspider wins this round." },
    { "phobos will wait for you.\nit has nowhere else to be.", "the city still burns without\nyou. just saying." },
};

// M_ConfirmQuit picks a sound with (game_tic >> 2) & 7, so the choice changes every four tics. For
// example, game_tic 37 gives 9 & 7 = 1, the second sound.
constexpr SoundEffectId quit_sounds[8] = { SFX_PLDETH, SFX_DMPAIN, SFX_POPAIN, SFX_SLOP, SFX_TELEPT, SFX_POSIT1,
    SFX_POSIT3, SFX_SGTATK };
constexpr SoundEffectId commercial_quit_sounds[8] = { SFX_VILACT, SFX_GETPOW, SFX_BOSCUB, SFX_SLOP, SFX_SKESWG,
    SFX_KNTDTH, SFX_BSPACT, SFX_SGTATK };

// Indexed by usegamma, which next_gamma cycles through 0..4.
constexpr char const* gamma_messages[5] = { "Gamma correction OFF", "Gamma correction level 1",
    "Gamma correction level 2", "Gamma correction level 3", "Gamma correction level 4" };

bool commercial() { return game_mode == GameMode::Commercial; }

void play(int32_t sound) { S_PlayEffect(nullptr, sound); }

Patch const* patch(char const* name) { return V_CachePatchByName(name, PU_CACHE); }

void draw(int32_t x, int32_t y, char const* name) { V_DrawPatch(x, y, patch(name)); }

// Every page change goes through here, so the cursor returns to where the page was last left.
void go_to(MenuPage* page)
{
    current_page = page;
    current_item = page->last_item;
}

void close_menu() { menu_active = false; }

Player& console() { return players[console_player]; }

// Page items.

void M_PickNewGame(int32_t)
{
    // The new game is refused only in a real network game. During demo playback a new game may
    // start.
    if (net_game && !demo_playback) {
        M_ShowMessage("you can't start a new game\nwhile in a network game.\n\npress a key.", nullptr, false);
        return;
    }
    // Commercial and Chex games have a single episode, so the episode page is skipped and
    // selected_episode is left as it is.
    go_to(commercial() || game_version == GameVersion::Chex ? &SkillPage : &EpisodePage);
}

void M_OpenOptions(int32_t) { go_to(&OptionsPage); }

void M_OpenSound(int32_t) { go_to(&SoundPage); }

void M_OpenHelp(int32_t) { go_to(&HelpPage1); }

void M_OpenLoad(int32_t)
{
    if (net_game) {
        M_ShowMessage("you can't do load while in a net game!\n\npress a key.", nullptr, false);
        return;
    }
    go_to(&LoadPage);
    // The slots are scanned after the page switch, so slot texts and load item states are fresh
    // each time the page opens.
    M_ScanSaveSlots();
}

void M_OpenSave(int32_t)
{
    if (!user_game) {
        M_ShowMessage("you can't save if you aren't playing!\n\npress a key.", nullptr, false);
        return;
    }
    // Outside a level this returns silently and leaves the menu as it is.
    if (game_state != GameState::Level)
        return;
    go_to(&SavePage);
    M_ScanSaveSlots();
}

void M_ConfirmQuit(int32_t key)
{
    // Any key other than confirm dismisses the question with no effect.
    if (key != key_menu_confirm)
        return;
    // The farewell sound is skipped in network games.
    if (!net_game)
        play((commercial() ? commercial_quit_sounds : quit_sounds)[(game_tic >> 2) & 7]);
    I_RequestQuit();
}

void M_AskQuit(int32_t)
{
    bool first_game = game_mission == GameMission::Doom || game_mission == GameMission::Chex;
    // game_tic % 8 picks the row, so repeated quits vary. The first game and Chex take the left
    // column.
    M_Format(quit_question, sizeof quit_question, "%s\n\n(press y to quit to dos.)",
        end_messages[game_tic % 8][first_game ? 0 : 1]);
    M_ShowMessage(quit_question, M_ConfirmQuit, true);
}

void M_Episode(int32_t choice)
{
    selected_episode = choice;
    go_to(&SkillPage);
}

void M_ConfirmNightmare(int32_t key)
{
    if (key != key_menu_confirm)
        return;
    // Adds 1 because selected_episode is zero-based. The game starts on map 1.
    G_RequestNewGame(NIGHTMARE, selected_episode + 1, 1);
    close_menu();
}

void M_PickSkill(int32_t choice)
{
    if (choice == NIGHTMARE) {
        M_ShowMessage("are you sure? this skill level\nisn't even remotely fair.\n\npress y or n.", M_ConfirmNightmare,
            true);
        return;
    }
    G_RequestNewGame(choice, selected_episode + 1, 1);
    close_menu();
}

void M_ConfirmEndGame(int32_t key)
{
    if (key != key_menu_confirm)
        return;
    // Saves the cursor before closing, since D_BeginTitle leaves the menu.
    current_page->last_item = current_item;
    close_menu();
    D_BeginTitle();
}

void M_AskEndGame(int32_t)
{
    // Outside a user game the item only plays a grunt.
    if (!user_game) {
        play(SFX_OOF);
        return;
    }
    if (net_game) {
        M_ShowMessage("you can't end a netgame!\n\npress a key.", nullptr, false);
        return;
    }
    M_ShowMessage("are you sure you want to end the game?\n\npress y or n.", M_ConfirmEndGame, true);
}

void M_ToggleMessages(int32_t)
{
    // Flips between 0 and 1. message_forced lets this notice show even when messages were just
    // turned off.
    show_messages = 1 - show_messages;
    console().message = show_messages ? "Messages ON" : "Messages OFF";
    message_forced = true;
}

void M_ToggleDetail(int32_t)
{
    // Detail 1 means low detail. The new size and detail are only requested here; the renderer
    // applies them.
    detaillevel = 1 - detaillevel;
    R_RequestViewSize(screenblocks, detaillevel);
    console().message = detaillevel ? "Low detail" : "High detail";
}

void M_ScreenSizeStep(int32_t choice)
{
    // Choice 0 shrinks the view and 1 grows it. Both values move together, so screenblocks stays
    // screen_size + 3. The size is requested even when the step hit a limit.
    if (choice == 0 && screen_size > 0) {
        --screen_size;
        --screenblocks;
    } else if (choice == 1 && screen_size < 8) {
        ++screen_size;
        ++screenblocks;
    }
    R_RequestViewSize(screenblocks, detaillevel);
}

// One step down (0) or up (1) within 0..top.
void step_within(int32_t& value, int32_t choice, int32_t top)
{
    if (choice == 0 && value > 0)
        --value;
    else if (choice == 1 && value < top)
        ++value;
}

void M_SensitivityStep(int32_t choice) { step_within(mouse_sensitivity, choice, 9); }

void M_SfxVolumeStep(int32_t choice)
{
    step_within(sfx_volume, choice, 15);
    // Scales volume 0..15 to 0..120 for the sound layer; 15 * 8 = 120.
    S_SetEffectsLevel(sfx_volume * 8);
}

void M_MusicVolumeStep(int32_t choice)
{
    step_within(music_volume, choice, 15);
    S_SetMusicLevel(music_volume * 8);
}

void M_HelpNext(int32_t)
{
    // Commercial games and versions from Ultimate on have one help page, so the next press returns
    // to the main page.
    bool one_page = commercial() || int32_t(game_version) >= int32_t(GameVersion::Ultimate);
    go_to(one_page ? &MainPage : &HelpPage2);
}

void M_HelpDone(int32_t) { go_to(&MainPage); }

void M_LoadSlot(int32_t choice)
{
    // The load is only requested here; the game performs it later.
    G_RequestLoad(P_SlotSaveName(choice));
    close_menu();
}

void save_to(int32_t slot)
{
    G_RequestSave(slot, slot_texts[slot]);
    close_menu();
    // When the quick-save key opened the save page, the slot saved here becomes the quick save
    // slot.
    if (quick_save_slot == -2)
        quick_save_slot = slot;
}

void M_SaveSlot(int32_t choice)
{
    save_entry_active = true;
    save_entry_slot = choice;
    // Keeps the old text for Escape. The "empty slot" placeholder is cleared so typing starts on a
    // blank name, and the edit position moves to the end of the text.
    M_CopyString(save_entry_previous, slot_texts[choice], sizeof save_entry_previous);
    if (strcmp(slot_texts[choice], EMPTY_SLOT) == 0)
        slot_texts[choice][0] = 0;
    save_entry_index = int32_t(strlen(slot_texts[choice]));
}

// Quick save and load.

void M_ConfirmQuickSave(int32_t key)
{
    if (key != key_menu_confirm)
        return;
    // Only reached once a slot is chosen, because M_AskQuickSave asks this question only when
    // quick_save_slot is 0 or more.
    save_to(quick_save_slot);
    play(SFX_SWTCHX);
}

void M_AskQuickSave()
{
    if (!user_game) {
        play(SFX_OOF);
        return;
    }
    if (game_state != GameState::Level)
        return;
    // With no slot yet, this opens the save page and marks -2, so the save made there sets the
    // slot through save_to.
    if (quick_save_slot < 0) {
        M_OpenMainMenu();
        M_ScanSaveSlots();
        go_to(&SavePage);
        quick_save_slot = -2;
        return;
    }
    M_Format(quick_question, sizeof quick_question, "quicksave over your game named\n\n'%s'?\n\npress y or n.",
        slot_texts[quick_save_slot]);
    M_ShowMessage(quick_question, M_ConfirmQuickSave, true);
}

void M_ConfirmQuickLoad(int32_t key)
{
    if (key != key_menu_confirm)
        return;
    // Takes the same path as picking the slot on the load page, which also closes the menu.
    M_LoadSlot(quick_save_slot);
    play(SFX_SWTCHX);
}

void M_AskQuickLoad()
{
    if (net_game) {
        M_ShowMessage("you can't quickload during a netgame!\n\npress a key.", nullptr, false);
        return;
    }
    if (quick_save_slot < 0) {
        M_ShowMessage("you haven't picked a quicksave slot yet!\n\npress a key.", nullptr, false);
        return;
    }
    M_Format(quick_question, sizeof quick_question, "do you want to quickload the game named\n\n'%s'?\n\npress y or n.",
        slot_texts[quick_save_slot]);
    M_ShowMessage(quick_question, M_ConfirmQuickLoad, true);
}

void next_gamma()
{
    // Cycles through 0..4: after 4 the next press gives 0. The palette is reloaded so the new
    // gamma takes effect.
    usegamma = usegamma >= 4 ? 0 : usegamma + 1;
    console().message = gamma_messages[usegamma];
    I_LoadPalette(static_cast<uint8_t const*>(W_CacheLumpByName("PLAYPAL", PU_CACHE)));
}

// Event handling.

// The menu key a joystick or mouse event stands for, or -1 when it stands for none.
int32_t key_of_joystick(EngineEvent const& event, int64_t now)
{
    // Later checks override earlier ones: buttons win over the stick, and horizontal wins over
    // vertical. The wait is 5 tics for most inputs and 2 for left and right, so sliders repeat
    // faster.
    int32_t key = -1;
    if (event.data3 < 0) {
        key = key_menu_up;
        joystick_wait = now + 5;
    } else if (event.data3 > 0) {
        key = key_menu_down;
        joystick_wait = now + 5;
    }
    if (event.data2 < 0) {
        key = key_menu_left;
        joystick_wait = now + 2;
    } else if (event.data2 > 0) {
        key = key_menu_right;
        joystick_wait = now + 2;
    }
    if (event.data1 & 1) {
        key = key_menu_forward;
        joystick_wait = now + 5;
    }
    if (event.data1 & 2) {
        key = key_menu_back;
        joystick_wait = now + 5;
    }
    // The bounds check keeps the shift within a 32-bit int.
    if (joyb_menu_activate >= 0 && joyb_menu_activate < 32 && (event.data1 & (1 << joyb_menu_activate))) {
        key = key_menu_activate;
        joystick_wait = now + 5;
    }
    return key;
}

int32_t key_of_mouse(EngineEvent const& event, int64_t now)
{
    int32_t key = -1;
    // Positive vertical motion maps to up. Each step moves the mark by MOUSE_STEP and snaps the
    // sum to it, dropping any overshoot: a sum of 45 with the mark at 0 gives up, the mark moves
    // to 30 and the sum becomes 30. Motion must exceed the step strictly.
    mouse_y_sum += event.data3;
    if (mouse_y_sum < mouse_y_last - MOUSE_STEP) {
        key = key_menu_down;
        mouse_wait = now + 5;
        mouse_y_sum = mouse_y_last -= MOUSE_STEP;
    } else if (mouse_y_sum > mouse_y_last + MOUSE_STEP) {
        key = key_menu_up;
        mouse_wait = now + 5;
        mouse_y_sum = mouse_y_last += MOUSE_STEP;
    }
    mouse_x_sum += event.data2;
    if (mouse_x_sum < mouse_x_last - MOUSE_STEP) {
        key = key_menu_left;
        mouse_wait = now + 5;
        mouse_x_sum = mouse_x_last -= MOUSE_STEP;
    } else if (mouse_x_sum > mouse_x_last + MOUSE_STEP) {
        key = key_menu_right;
        mouse_wait = now + 5;
        mouse_x_sum = mouse_x_last += MOUSE_STEP;
    }
    // Buttons override motion and hold off further mouse input for 15 tics.
    if (event.data1 & 1) {
        key = key_menu_forward;
        mouse_wait = now + 15;
    }
    if (event.data1 & 2) {
        key = key_menu_back;
        mouse_wait = now + 15;
    }
    return key;
}

void save_entry_key(int32_t key, int32_t typed)
{
    char* text = slot_texts[save_entry_slot];
    switch (key) {
    // Enter on an empty name leaves the editor without saving.
    case KEY_ENTER:
        save_entry_active = false;
        if (text[0])
            save_to(save_entry_slot);
        return;
    case KEY_ESCAPE:
        save_entry_active = false;
        // Escape restores the text saved by M_SaveSlot.
        M_CopyString(text, save_entry_previous, SAVE_TEXT_SIZE + 1);
        return;
    case KEY_BACKSPACE:
        if (save_entry_index > 0)
            text[--save_entry_index] = 0;
        return;
    default:
        break;
    }
    // Takes the key code or the typed character depending on davevir_keyboard_mapping, then
    // converts a to z to upper case.
    int32_t c = davevir_keyboard_mapping ? key : typed;
    c = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    // Characters outside ' '..HU_FONT_END are dropped. The index limit allows at most
    // SAVE_TEXT_SIZE - 1 characters plus a terminator in the slot buffer.
    if (c < ' ' || c > HU_FONT_END || save_entry_index > SAVE_ENTRY_LAST_INDEX || M_TextWidth(text) > SAVE_ENTRY_MAX_WIDTH)
        return;
    text[save_entry_index++] = char(c);
    text[save_entry_index] = 0;
}

bool message_box_key(int32_t key)
{
    // A question accepts only space, Escape, confirm or abort, and returns false for any other
    // key. A report box closes on any key.
    if (message_needs_input && key != ' ' && key != KEY_ESCAPE && key != key_menu_confirm && key != key_menu_abort)
        return false;
    menu_active = message_menu_was_active;
    message_box_active = false;
    // The routine receives the key, so confirmation routines compare it with key_menu_confirm
    // themselves.
    if (message_routine)
        message_routine(key);
    close_menu();
    play(SFX_SWTCHX);
    return true;
}

// Opens the menu first, so the go_to call inside M_OpenMainMenu doesn't overwrite the page and
// item chosen here.
void open_on(MenuPage* page, int16_t item)
{
    M_OpenMainMenu();
    current_page = page;
    current_item = item;
}

// The function keys and the keys that open the menu.
bool closed_menu_key(int32_t key)
{
    if (key == key_menu_decscreen || key == key_menu_incscreen) {
        // While the automap or chat is up, these keys are passed on to them.
        if (automap_active || chat_on)
            return false;
        M_ScreenSizeStep(key == key_menu_incscreen ? 1 : 0);
        play(SFX_STNMOV);
    } else if (key == key_menu_help) {
        // Retail games start on the second help page.
        open_on(game_mode == GameMode::Retail ? &HelpPage2 : &HelpPage1, 0);
        play(SFX_SWTCHN);
    } else if (key == key_menu_save || key == key_menu_load) {
        // The menu opens before the page routine, so a refused save or load shows its message over
        // an open menu.
        M_OpenMainMenu();
        play(SFX_SWTCHN);
        (key == key_menu_save ? M_OpenSave : M_OpenLoad)(0);
    } else if (key == key_menu_volume) {
        open_on(&SoundPage, 0);
        play(SFX_SWTCHN);
    } else if (key == key_menu_detail) {
        M_ToggleDetail(0);
        play(SFX_SWTCHN);
    } else if (key == key_menu_qsave) {
        play(SFX_SWTCHN);
        M_AskQuickSave();
    } else if (key == key_menu_endgame) {
        play(SFX_SWTCHN);
        M_AskEndGame(0);
    } else if (key == key_menu_messages) {
        M_ToggleMessages(0);
        play(SFX_SWTCHN);
    } else if (key == key_menu_qload) {
        play(SFX_SWTCHN);
        M_AskQuickLoad();
    } else if (key == key_menu_quit) {
        play(SFX_SWTCHN);
        M_AskQuit(0);
    } else if (key == key_menu_gamma) {
        // Gamma changes without a sound and without opening the menu.
        next_gamma();
    } else if (key == key_menu_activate) {
        M_OpenMainMenu();
        play(SFX_SWTCHN);
    } else {
        // Keys not claimed here are returned to the caller for the game to handle.
        return false;
    }
    return true;
}

// Keys that type nothing but may still pick an item whose hot key is none.
bool is_silent_key(int32_t key) { return key == 186 || key == 197 || key == 198 || key == KEY_PAUSE; }

void step_cursor(int32_t direction)
{
    MenuPage const* page = current_page;
    do {
        // Adding item_count keeps the sum non-negative for -1: from item 0 on a 6-item page, up
        // gives (0 - 1 + 6) % 6 = 5. Spacers are passed over, so on the options page down from 3
        // skips 4 and lands on 5. A sound plays for each step.
        current_item = int16_t((current_item + direction + page->item_count) % page->item_count);
        play(SFX_PSTOP);
    } while (page->items[current_item].status == MENU_SPACER);
}

bool open_menu_key(int32_t key, int32_t typed)
{
    // Bound to the item under the cursor when the key arrived, before any routine changes the
    // page.
    MenuEntry const& item = current_page->items[current_item];
    if (key == key_menu_down) {
        step_cursor(1);
    } else if (key == key_menu_up) {
        step_cursor(-1);
    } else if (key == key_menu_left || key == key_menu_right) {
        // Left and right act only on sliders, passing 0 for left and 1 for right.
        if (item.routine && item.status == MENU_SLIDER) {
            play(SFX_STNMOV);
            item.routine(key == key_menu_right ? 1 : 0);
        }
    } else if (key == key_menu_forward) {
        if (item.routine && item.status != MENU_INACTIVE) {
            // The page records the cursor before the routine may leave the page.
            current_page->last_item = current_item;
            if (item.status == MENU_SLIDER) {
                // A forward key on a slider always steps it up.
                item.routine(1);
                play(SFX_STNMOV);
            } else {
                // Normal items receive their own index, which M_Episode, M_PickSkill and the slot
                // routines rely on.
                item.routine(current_item);
                play(SFX_PISTOL);
            }
        }
    } else if (key == key_menu_activate) {
        current_page->last_item = current_item;
        close_menu();
        play(SFX_SWTCHX);
    } else if (key == key_menu_back) {
        current_page->last_item = current_item;
        // The main page has no previous page, so back there only saves the cursor.
        if (current_page->previous) {
            go_to(current_page->previous);
            play(SFX_SWTCHN);
        }
    } else {
        // Keys with no typed character are left unclaimed unless they are silent keys. A silent
        // key matches items whose hot key is 0.
        if (typed == 0 && !is_silent_key(key))
            return false;
        // From the item after the cursor round to the cursor itself.
        int32_t count = current_page->item_count;
        // The search starts after the cursor and ends on it. With 6 items and the cursor on 4 the
        // order is 5, 0, 1, 2, 3, 4, so repeated presses of a shared hot key cycle through its
        // items.
        for (int32_t step = 1; step <= count; ++step) {
            int32_t index = (current_item + step) % count;
            if (current_page->items[index].hot_key == typed) {
                current_item = int16_t(index);
                play(SFX_PSTOP);
                return true;
            }
        }
        return false;
    }
    return true;
}

// Drawing.

void M_DrawMainPage() { draw(94, 2, "M_DOOM"); }

void M_DrawEpisodePage() { draw(54, 38, "M_EPISOD"); }

void M_DrawSkillPage()
{
    draw(96, 14, "M_NEWG");
    draw(54, 38, "M_SKILL");
}

void M_DrawSlider(int32_t x, int32_t y, int32_t width, int32_t value)
{
    draw(x, y, "M_THERML");
    for (int32_t i = 0; i < width; ++i)
        draw(x + 8 + 8 * i, y, "M_THERMM");
    draw(x + 8 + 8 * width, y, "M_THERMR");
    // Draws the knob over the slot for the value. Width 9 and value 8 put it at x + 72, over the
    // last middle piece.
    draw(x + 8 + 8 * value, y, "M_THERMO");
}

void M_DrawOptionsPage()
{
    MenuPage const& page = OptionsPage;
    draw(108, 15, "M_OPTTTL");
    // Status graphics drawn beside the messages label (row 1) and the detail label (row 2).
    draw(page.x + 175, page.y + 2 * MENU_LINE_HEIGHT, detaillevel ? "M_GDLOW" : "M_GDHIGH");
    draw(page.x + 120, page.y + MENU_LINE_HEIGHT, show_messages ? "M_MSGON" : "M_MSGOFF");
    // Sliders sit on the spacer rows below their labels. Widths 10 and 9 give one slot for each
    // value in 0..9 and 0..8.
    M_DrawSlider(page.x, page.y + 6 * MENU_LINE_HEIGHT, 10, mouse_sensitivity);
    M_DrawSlider(page.x, page.y + 4 * MENU_LINE_HEIGHT, 9, screen_size);
}

void M_DrawSoundPage()
{
    MenuPage const& page = SoundPage;
    draw(60, 38, "M_SVOL");
    // Width 16 gives a slot for each volume in 0..15.
    M_DrawSlider(page.x, page.y + MENU_LINE_HEIGHT, 16, sfx_volume);
    M_DrawSlider(page.x, page.y + 3 * MENU_LINE_HEIGHT, 16, music_volume);
}

void M_DrawSlotFrame(int32_t x, int32_t y)
{
    // The frame is drawn 7 pixels below the text row, with the left cap 8 pixels left of the text.
    draw(x - 8, y + 7, "M_LSLEFT");
    for (int32_t i = 0; i < SAVE_TEXT_SIZE; ++i)
        draw(x + 8 * i, y + 7, "M_LSCNTR");
    draw(x + 8 * SAVE_TEXT_SIZE, y + 7, "M_LSRGHT");
}

void draw_slots(MenuPage const& page, char const* title)
{
    draw(72, 28, title);
    for (int32_t i = 0; i < SAVE_SLOT_COUNT; ++i) {
        M_DrawSlotFrame(page.x, page.y + MENU_LINE_HEIGHT * i);
        M_DrawText(page.x, page.y + MENU_LINE_HEIGHT * i, slot_texts[i]);
    }
}

void M_DrawLoadPage() { draw_slots(LoadPage, "M_LOADG"); }

void M_DrawSavePage()
{
    draw_slots(SavePage, "M_SAVEG");
    if (save_entry_active) {
        char const* text = slot_texts[save_entry_slot];
        // An underscore drawn right after the text serves as the edit cursor.
        M_DrawText(SavePage.x + M_TextWidth(text), SavePage.y + MENU_LINE_HEIGHT * save_entry_slot, "_");
    }
}

// Moves the help page's skull position to suit the picture being drawn.
void help_cursor(int32_t x, int32_t y)
{
    HelpPage1.x = int16_t(x);
    HelpPage1.y = int16_t(y);
}

void M_DrawHelpPage1()
{
    // Set on each frame a help page is drawn. M_DrawMenu clears it first.
    help_screen_active = true;
    char const* lump = nullptr;
    switch (game_version) {
    case GameVersion::V1_666:
    case GameVersion::V1_7:
    case GameVersion::V1_8:
    case GameVersion::V1_9:
    case GameVersion::Hacx:
        if (commercial()) {
            lump = "HELP";
            help_cursor(330, 165);
        } else {
            lump = "HELP2";
            help_cursor(280, 185);
        }
        break;
    case GameVersion::Ultimate:
    case GameVersion::Chex:
        lump = "HELP1";
        break;
    case GameVersion::Final:
    case GameVersion::Final2:
        lump = "HELP";
        break;
    default:
        // Any other game version ends the program here.
        I_FatalError("Unhandled game version");
    }
    draw(0, 0, lump);
}

void M_DrawHelpPage2()
{
    help_screen_active = true;
    draw(0, 0, "HELP1");
}

void draw_message_box()
{
    // Counts lines as newlines plus one, then centres the block on y 100. For example, three lines
    // of height 8 start at 100 - 12 = 88.
    int32_t lines = 1;
    for (char const* c = message_box_text; *c; ++c)
        lines += *c == '\n';
    int32_t height = hu_font[0]->height;
    int32_t y = 100 - height * lines / 2;
    char line[80];
    for (char const* start = message_box_text;;) {
        char const* end = start;
        while (*end && *end != '\n')
            ++end;
        // Lines longer than 79 characters are cut to fit the buffer. Each line is centred on x
        // 160.
        size_t length = std::min<size_t>(size_t(end - start), sizeof line - 1);
        std::memcpy(line, start, length);
        line[length] = 0;
        M_DrawText(160 - M_TextWidth(line) / 2, y, line);
        y += height;
        if (!*end)
            break;
        start = end + 1;
    }
}

}

void M_Init()
{
    current_page = &MainPage;
    menu_active = false;
    current_item = current_page->last_item;
    skull_frame = 0;
    skull_timer = 10;
    // Derives screen_size from the configured screenblocks, so screenblocks 10 gives 7.
    screen_size = screenblocks - 3;
    message_box_active = false;
    message_box_text = nullptr;
    message_menu_was_active = menu_active;
    quick_save_slot = -1;

    if (commercial()) {
        // Commercial games drop the help item: the quit entry moves into slot 4, the count shrinks
        // to 5 and the page moves down 8 pixels. The skill page's back key then leads to the main
        // page.
        main_items[MAIN_HELP_ITEM] = main_items[MAIN_QUIT_ITEM];
        MainPage.item_count = MAIN_QUIT_ITEM;
        MainPage.y += 8;
        SkillPage.previous = &MainPage;
    }
    // Versions before Ultimate offer three episodes.
    if (int32_t(game_version) < int32_t(GameVersion::Ultimate))
        EpisodePage.item_count = 3;
}

void M_OpenMainMenu()
{
    // If the menu is already open, the current page and cursor are kept.
    if (menu_active)
        return;
    menu_active = true;
    go_to(&MainPage);
}

void M_ShowMessage(char const* text, void (*routine)(int32_t key), bool needs_input)
{
    // The open state is saved so dismissing the box can restore it. menu_active is forced on so
    // the box is drawn and receives keys.
    message_menu_was_active = menu_active;
    message_box_active = true;
    message_box_text = text;
    message_routine = routine;
    message_needs_input = needs_input;
    menu_active = true;
}

void M_ScanSaveSlots()
{
    for (int32_t i = 0; i < SAVE_SLOT_COUNT; ++i) {
        char* text = slot_texts[i];
        MemStream* file = fopen(P_SlotSaveName(i), "rb");
        if (!file) {
            M_CopyString(text, EMPTY_SLOT, SAVE_TEXT_SIZE + 1);
            // The slot is marked inactive so the load page refuses it.
            load_items[i].status = MENU_INACTIVE;
            continue;
        }
        // A file shorter than a description leaves nothing of the text scanned before.
        std::memset(text, 0, SAVE_TEXT_SIZE + 1);
        fread(text, 1, SAVE_TEXT_SIZE, file);
        fclose(file);
        load_items[i].status = MENU_NORMAL;
    }
}

bool M_HandleEvent(EngineEvent const& event)
{
    // In controls-test mode, the activate or quit key ends the program and every other event is
    // passed on.
    if (test_controls) {
        bool quit_key = event.data1 == key_menu_activate || event.data1 == key_menu_quit;
        if (event.type == EventType::KeyDown && quit_key) {
            I_RequestQuit();
            return true;
        }
        return false;
    }

    int64_t now = I_TicCount();
    int32_t key = -1;
    int32_t typed = 0;
    // Joystick and mouse events that arrive before their wait ends are dropped.
    if (event.type == EventType::Joystick && joystick_wait < now)
        key = key_of_joystick(event, now);
    else if (event.type == EventType::Mouse && mouse_wait < now)
        key = key_of_mouse(event, now);
    else if (event.type == EventType::KeyDown)
        key = event.data1, typed = event.data2;
    // -1 covers other event types and joystick or mouse input that maps to no key.
    if (key == -1)
        return false;

    // Order matters: the save editor takes every key first, then the message box, and only then
    // the screenshot and menu keys.
    if (save_entry_active) {
        save_entry_key(key, typed);
        return true;
    }
    if (message_box_active)
        return message_box_key(key);
    // key != 0 stops an unbound screenshot key from matching key 0. With dev_parm set, the help
    // key also takes screenshots.
    if ((dev_parm && key == key_menu_help) || (key != 0 && key == key_menu_screenshot)) {
        G_RequestScreenShot();
        return true;
    }
    if (!menu_active)
        return closed_menu_key(key);
    return open_menu_key(key, typed);
}

void M_Tick()
{
    // Called once per tic; the skull frame flips when the countdown runs out.
    if (--skull_timer <= 0) {
        skull_frame ^= 1;
        skull_timer = SKULL_TICS;
    }
}

void M_DrawMenu()
{
    // Cleared on each frame, so only a help drawer run this frame leaves it set.
    help_screen_active = false;
    // The message box is drawn alone, without the page under it.
    if (message_box_active) {
        draw_message_box();
        return;
    }
    if (!menu_active)
        return;
    if (current_page->drawer)
        current_page->drawer();
    int32_t x = current_page->x;
    int32_t y = current_page->y;
    for (int32_t i = 0; i < current_page->item_count; ++i) {
        // Items with empty lump names, such as spacers, slots and help items, draw nothing
        // themselves.
        if (current_page->items[i].lump[0])
            draw(x, y + MENU_LINE_HEIGHT * i, current_page->items[i].lump);
    }
    // The skull sits 32 pixels left of the current item and 5 pixels above its row.
    draw(x - 32, y - 5 + MENU_LINE_HEIGHT * current_item, skull_frame ? "M_SKULL2" : "M_SKULL1");
}

void M_DrawText(int32_t x, int32_t y, char const* text)
{
    int32_t cx = x;
    int32_t cy = y;
    // A newline returns to x and moves down TEXT_LINE_ROWS. Drawing stops at the first glyph that
    // would pass the right edge of the screen.
    for (char const* c = text; *c; ++c) {
        if (*c == '\n') {
            cx = x;
            cy += TEXT_LINE_ROWS;
            continue;
        }
        Patch const* glyph = HU_Glyph(*c);
        if (!glyph) {
            cx += BLANK_WIDTH;
            continue;
        }
        if (cx + glyph->width > SCREEN_WIDTH)
            return;
        V_DrawPatch(cx, cy, glyph);
        cx += glyph->width;
    }
}

int32_t M_TextWidth(char const* text)
{
    int32_t width = 0;
    for (char const* c = text; *c; ++c) {
        Patch const* glyph = HU_Glyph(*c);
        // Sums the advances over the whole string without treating newlines specially, so it
        // measures a single line.
        width += glyph ? glyph->width : BLANK_WIDTH;
    }
    return width;
}

}
