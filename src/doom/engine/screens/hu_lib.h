#pragma once

// The heads-up text widgets: a line of text in a patch font, a scrolling stack of such lines
// and a line that takes typed characters. They draw straight onto screen 0 and erase
// themselves from the background buffer around a narrowed view.

#include "doom/engine/render/v_video.h"

#include <cstdint>

namespace vorla::doom::engine {

inline constexpr int32_t HU_MAX_LINE_LENGTH = 80;
inline constexpr int32_t HU_MAX_SCROLL_LINES = 4;
// Changes are erased over this many frames (the screen may be drawn more than once).
inline constexpr int32_t HU_REDRAW_FRAMES = 4;

struct TextLine {
    int32_t x;
    int32_t y;
    Patch const* const* font;
    int32_t first_char; // the character of font[0]
    char text[HU_MAX_LINE_LENGTH + 1];
    int32_t length;
    int32_t redraw_count; // erased while non-zero, one less per erase
};

struct ScrollText {
    TextLine lines[HU_MAX_SCROLL_LINES];
    int32_t line_count;
    int32_t current;
    bool const* on;
    bool last_on;
};

struct InputText {
    TextLine line;
    int32_t left_margin; // characters before it cannot be deleted
    bool const* on;
    bool last_on;
};

void HUlib_InitTextLine(TextLine* line, int32_t x, int32_t y, Patch const* const* font, int32_t first_char);
void HUlib_ClearTextLine(TextLine* line);
// False when the line is full.
bool HUlib_AddChar(TextLine* line, char c);
// False when the line is empty.
bool HUlib_DelChar(TextLine* line);
void HUlib_DrawTextLine(TextLine const* line, bool cursor);
void HUlib_EraseTextLine(TextLine* line);

// Line i sits font height + 1 rows above line i - 1.
void HUlib_InitScrollText(
    ScrollText* scroll, int32_t x, int32_t y, int32_t count, Patch const* const* font, int32_t first_char, bool const* on);
// Moves to the next line, empties it and fills it with the prefix (or none) and the text.
void HUlib_AddMessage(ScrollText* scroll, char const* prefix, char const* text);
void HUlib_DrawScrollText(ScrollText const* scroll);
void HUlib_EraseScrollText(ScrollText* scroll);

void HUlib_InitInputText(InputText* input, int32_t x, int32_t y, Patch const* const* font, int32_t first_char, bool const* on);
void HUlib_ResetInputText(InputText* input);
// Whether the line took the character (letters are folded to upper case; 13 is taken unchanged,
// 127 deletes).
bool HUlib_KeyInInputText(InputText* input, char c);
void HUlib_DrawInputText(InputText const* input);
void HUlib_EraseInputText(InputText* input);

}
