/*
 * Keeps heads-up text in fixed character buffers and draws it in a patch font: a text line holds
 * up to HU_MAX_LINE_LENGTH characters, a scroll text cycles new messages through a small ring of
 * such lines, and an input text edits one line from keystrokes above a protected left margin.
 * Every edit sets the line's redraw_count, and each erase call counts it down, restoring the
 * background around a narrowed view while it is non-zero. Callers erase, then draw, each frame;
 * the scroll and input widgets also watch their on-flag so that switching off still leaves erase
 * passes owed.
 */
#include "doom/engine/screens/hu_lib.h"

#include "doom/engine/game/m_controls.h"
#include "doom/engine/render/r_draw.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/system/i_video.h"
#include "doom/engine/system/rt_string.h"

namespace vorla::doom::engine {

namespace {

constexpr int32_t BLANK_WIDTH = 4;

// The font patch of an upper-cased character, or null for a blank or one outside the font.
Patch const* glyph(TextLine const* line, char c)
{
    // Folding means 'a' shares the glyph of 'A'; codes above '_' have no glyph, so '~' gives null
    // and is drawn as a blank.
    int32_t code = uint8_t(to_upper_ascii(c));
    if (code == ' ' || code < line->first_char || code > '_')
        return nullptr;
    return line->font[code - line->first_char];
}

// Any change keeps the line erasable for the next HU_REDRAW_FRAMES erase calls.
void mark_changed(TextLine* line) { line->redraw_count = HU_REDRAW_FRAMES; }

}

void HUlib_InitTextLine(TextLine* line, int32_t x, int32_t y, Patch const* const* font, int32_t first_char)
{
    line->x = x;
    line->y = y;
    line->font = font;
    line->first_char = first_char;
    HUlib_ClearTextLine(line);
}

void HUlib_ClearTextLine(TextLine* line)
{
    line->length = 0;
    line->text[0] = 0;
    // One erase pass is still owed so the pixels of the previous text get cleared.
    line->redraw_count = 1;
}

bool HUlib_AddChar(TextLine* line, char c)
{
    // The buffer holds HU_MAX_LINE_LENGTH characters plus the terminating zero, so a full line
    // refuses more.
    if (line->length == HU_MAX_LINE_LENGTH)
        return false;
    line->text[line->length++] = c;
    line->text[line->length] = 0;
    mark_changed(line);
    return true;
}

bool HUlib_DelChar(TextLine* line)
{
    if (line->length == 0)
        return false;
    line->text[--line->length] = 0;
    mark_changed(line);
    return true;
}

void HUlib_DrawTextLine(TextLine const* line, bool cursor)
{
    int32_t x = line->x;
    // A glyph that does not fit ends the text, yet a narrower cursor may still fit after it.
    for (int32_t i = 0; i < line->length; ++i) {
        if (Patch const* patch = glyph(line, line->text[i])) {
            if (x + patch->width > SCREEN_WIDTH)
                break;
            V_DrawPatch(x, line->y, patch);
            x += patch->width;
        } else {
            // Blanks and characters outside the font advance a fixed 4 pixels without drawing; "A
            // B" advances by A's width, then 4, then B's width.
            x += BLANK_WIDTH;
            if (x >= SCREEN_WIDTH)
                break;
        }
    }
    // The cursor is the font's underscore, placed right after the last character that fit.
    Patch const* underscore = line->font['_' - line->first_char];
    if (cursor && x + underscore->width <= SCREEN_WIDTH)
        V_DrawPatch(x, line->y, underscore);
}

void HUlib_EraseTextLine(TextLine* line)
{
    // Only a narrowed view leaves background around the text; a full view redraws it all.
    if (!automap_active && view_window_x != 0 && line->redraw_count != 0) {
        int32_t last_row = line->y + line->font[0]->height;
        for (int32_t row = line->y; row <= last_row; ++row) {
            int32_t start = row * SCREEN_WIDTH;
            // Rows above or below the view are all border, so the whole row is restored; rows
            // beside it restore only the two side borders, e.g. with view_window_x 48 and
            // scaled_view_width 224 the second copy starts 272 pixels into the row.
            if (row < view_window_y || row >= view_window_y + view_height) {
                R_CopyBackground(start, SCREEN_WIDTH);
            } else {
                R_CopyBackground(start, view_window_x);
                R_CopyBackground(start + view_window_x + scaled_view_width, view_window_x);
            }
        }
    }
    // Counts down even when nothing was copied, so a change made while the automap or a full view
    // is up stops being erased after HU_REDRAW_FRAMES calls.
    if (line->redraw_count != 0)
        --line->redraw_count;
}

void HUlib_InitScrollText(
    ScrollText* scroll, int32_t x, int32_t y, int32_t count, Patch const* const* font, int32_t first_char, bool const* on)
{
    scroll->line_count = count;
    scroll->current = 0;
    scroll->on = on;
    scroll->last_on = true;
    int32_t step = font[0]->height + 1;
    for (int32_t i = 0; i < count; ++i)
        HUlib_InitTextLine(&scroll->lines[i], x, y - i * step, font, first_char);
}

void HUlib_AddMessage(ScrollText* scroll, char const* prefix, char const* text)
{
    // The ring advances before writing, so current always names the newest line; with one line it
    // stays 0 and each message replaces the last.
    scroll->current = (scroll->current + 1) % scroll->line_count;
    TextLine* line = &scroll->lines[scroll->current];
    HUlib_ClearTextLine(line);
    // Every line is marked, not only the rewritten one, so the whole stack is erased and redrawn
    // together.
    for (int32_t i = 0; i < scroll->line_count; ++i)
        mark_changed(&scroll->lines[i]);
    if (prefix) {
        // Characters beyond the line's capacity are dropped by HUlib_AddChar without notice.
        while (*prefix)
            HUlib_AddChar(line, *prefix++);
    }
    while (*text)
        HUlib_AddChar(line, *text++);
}

void HUlib_DrawScrollText(ScrollText const* scroll)
{
    if (!*scroll->on)
        return;
    for (int32_t i = 0; i < scroll->line_count; ++i) {
        // Walks from newest to oldest: with 3 lines and current 0 the indices are 0, 2, 1.
        int32_t index = (scroll->current - i + scroll->line_count) % scroll->line_count;
        HUlib_DrawTextLine(&scroll->lines[index], false);
    }
}

void HUlib_EraseScrollText(ScrollText* scroll)
{
    // Switching off stops drawing but leaves the old text on screen, so only that transition marks
    // every line for erasure.
    bool switched_off = scroll->last_on && !*scroll->on;
    for (int32_t i = 0; i < scroll->line_count; ++i) {
        if (switched_off)
            mark_changed(&scroll->lines[i]);
        HUlib_EraseTextLine(&scroll->lines[i]);
    }
    // Remembered so the switch-off is detected once, on the first erase after it.
    scroll->last_on = *scroll->on;
}

void HUlib_InitInputText(InputText* input, int32_t x, int32_t y, Patch const* const* font, int32_t first_char, bool const* on)
{
    input->left_margin = 0;
    input->on = on;
    input->last_on = true;
    HUlib_InitTextLine(&input->line, x, y, font, first_char);
}

void HUlib_ResetInputText(InputText* input)
{
    input->left_margin = 0;
    HUlib_ClearTextLine(&input->line);
}

bool HUlib_KeyInInputText(InputText* input, char c)
{
    c = to_upper_ascii(c);
    uint8_t code = uint8_t(c);
    // Characters from space to '_' after folding are appended; the key counts as taken even when
    // the line is full.
    if (code >= ' ' && code <= '_') {
        HUlib_AddChar(&input->line, c);
        return true;
    }
    // Deletion stops at left_margin; with margin 0 it can empty the line, and backspace is
    // reported taken either way.
    if (code == KEY_BACKSPACE) {
        if (input->line.length > input->left_margin)
            HUlib_DelChar(&input->line);
        return true;
    }
    // Enter is taken but leaves the text in place for the caller to read and then reset.
    return code == KEY_ENTER;
}

void HUlib_DrawInputText(InputText const* input)
{
    if (*input->on)
        HUlib_DrawTextLine(&input->line, true);
}

void HUlib_EraseInputText(InputText* input)
{
    if (input->last_on && !*input->on)
        mark_changed(&input->line);
    HUlib_EraseTextLine(&input->line);
    input->last_on = *input->on;
}

}
