#pragma once

// The engine's menus: pages of patch-drawn items under a skull cursor, sliders, the save-name
// editor, the centred message box with its yes/no questions, and the function-key shortcuts.
// The main loop offers every event here first and draws the menu last in every frame.

#include "doom/engine/game/d_event.h"

#include <cstdint>

namespace vorla::doom::engine {

enum MenuStatus : int16_t {
    MENU_SPACER = -1, // the cursor skips it
    MENU_INACTIVE = 0,
    MENU_NORMAL = 1,
    MENU_SLIDER = 2, // left and right change it
};

struct MenuEntry {
    int16_t status;
    char lump[10]; // empty: nothing drawn
    void (*routine)(int32_t choice);
    char hot_key;
};

struct MenuPage {
    int16_t item_count;
    MenuPage* previous;
    MenuEntry* items;
    void (*drawer)();
    int16_t x; // of the first item
    int16_t y;
    int16_t last_item; // where the cursor returns to
};

inline constexpr int32_t SAVE_SLOT_COUNT = 6;
inline constexpr int32_t SAVE_TEXT_SIZE = 24;
// Rows between items.
inline constexpr int32_t MENU_LINE_HEIGHT = 16;

extern MenuPage MainPage;
extern MenuPage EpisodePage;
extern MenuPage SkillPage;
extern MenuPage OptionsPage;
extern MenuPage HelpPage1;
extern MenuPage HelpPage2;
extern MenuPage SoundPage;
extern MenuPage LoadPage;
extern MenuPage SavePage;

// A menu is open (the level freezes under it).
extern bool menu_active;
// Set by the help-page drawers for the main loop; cleared at each M_DrawMenu.
extern bool help_screen_active;
extern MenuPage* current_page;
extern int16_t current_item;
// 0..8, screenblocks - 3.
extern int32_t screen_size;
// -1 none yet; -2 the next slot saved from the save page becomes it.
extern int32_t quick_save_slot;
// The slots' descriptions as last scanned or typed; one byte more than a file holds, so a
// full description is still terminated.
extern char slot_texts[SAVE_SLOT_COUNT][SAVE_TEXT_SIZE + 1];
// The save-name editor.
extern bool save_entry_active;
extern int32_t save_entry_slot;
// The message box.
extern bool message_box_active;
extern char const* message_box_text;

void M_Init();
// True when the menu took the event.
bool M_HandleEvent(EngineEvent const& event);
void M_Tick();
void M_DrawMenu();
// Opens the main page if the menu is closed.
void M_OpenMainMenu();
// Shows a text over everything until a key (with `needs_input`, only Space, Escape, the
// confirm or the abort key) closes it; `routine` (or none) then gets that key.
void M_ShowMessage(char const* text, void (*routine)(int32_t key), bool needs_input);
// In the heads-up font, folded to upper case; a newline starts a line 12 rows lower.
void M_DrawText(int32_t x, int32_t y, char const* text);
int32_t M_TextWidth(char const* text);
// Reads the six slot descriptions from the savegame files.
void M_ScanSaveSlots();

}
