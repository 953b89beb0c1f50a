/*
 * Draws the status bar's widgets onto the screen over a saved copy of the bar's background. Each
 * widget keeps pointers to the value it shows and to an on flag, plus what it drew last; an update
 * restores the old area from st_background with V_CopyRect, then draws the new picture. Numbers
 * are drawn again at every update while on, icons only when their index or value changed or a
 * redraw is forced. STlib_Init must have cached the minus sign before a negative number is drawn.
 */
#include "doom/engine/screens/st_lib.h"

#include "doom/engine/system/i_system.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

namespace vorla::doom::engine {

// ST_WIDTH by ST_HEIGHT bytes; its row 0 is screen row ST_Y.
uint8_t* st_background = nullptr;

namespace {

Patch const* minus_sign = nullptr;

// The largest magnitude a negative number of this many digits shows beside its minus.
int32_t negative_floor(int32_t digits)
{
    // Two digits leave room for one digit beside the minus, so -150 shows as -9; three digits show
    // it as -99.
    if (digits == 2)
        return -9;
    if (digits == 3)
        return -99;
    // Other widths take every value above INT32_MIN, whose negation would overflow.
    return INT32_MIN + 1;
}

void drawNum(StNumber* number)
{
    int32_t digits = number->digits;
    int32_t value = *number->value;
    int32_t width = number->digit_patches[0]->width;
    int32_t height = number->digit_patches[0]->height;
    number->last_value = value;

    bool negative = value < 0;
    if (negative) {
        int32_t floor = negative_floor(digits);
        value = -(value < floor ? floor : value);
    }

    // x is the right edge; the area erased is the `digits` digit cells to its left.
    int32_t x = number->x - digits * width;
    STlib_RestoreBackground(x, number->y, width * digits, height, "drawNum: n->y - ST_Y < 0");
    // A value equal to ST_NO_AMMO leaves the field blank once it is erased.
    if (value == ST_NO_AMMO)
        return;

    x = number->x;
    // The loop below draws nothing for zero, so its single 0 is drawn here.
    if (value == 0)
        V_DrawPatch(x - width, number->y, number->digit_patches[0]);
    // Digits beyond the width are dropped: 1234 in three digits draws 4, 3, 2 and shows 234.
    while (value && digits--) {
        x -= width;
        V_DrawPatch(x, number->y, number->digit_patches[value % 10]);
        value /= 10;
    }
    if (negative)
        V_DrawPatch(x - 8, number->y, minus_sign);
}

}

void STlib_Init() { minus_sign = V_CachePatchByName("STTMINUS", PU_STATIC); }

void STlib_RestoreBackground(int32_t x, int32_t y, int32_t width, int32_t height, char const* who)
{
    // The caller's message names the widget that failed.
    if (y - ST_Y < 0)
        I_FatalError("%s", who);
    // Picture sizes come from the WAD: the area must lie inside the bar's buffer.
    if (x < 0 || width < 0 || height < 0 || int64_t(x) + width > ST_WIDTH || int64_t(y) - ST_Y + height > ST_HEIGHT)
        I_FatalError("STlib: %ix%i at (%i, %i) is outside the status bar", width, height, x, y);
    // Copies from the buffer's row y - ST_Y to screen row y.
    V_CopyRect(x, y - ST_Y, st_background, width, height, x, y);
}

void STlib_InitNumber(StNumber* number, int32_t x, int32_t y, Patch const* const* digits, int32_t const* value,
    bool const* on, int32_t width)
{
    *number = { x, y, width, 0, value, on, digits };
}

void STlib_InitPercent(StPercent* percent, int32_t x, int32_t y, Patch const* const* digits, int32_t const* value,
    bool const* on, Patch const* sign)
{
    // A percentage always shows three digits.
    STlib_InitNumber(&percent->number, x, y, digits, value, on, 3);
    percent->percent = sign;
}

void STlib_InitMultIcon(StMultIcon* icon, int32_t x, int32_t y, Patch const* const* patches, int32_t const* index,
    bool const* on)
{
    *icon = { x, y, -1, index, on, patches };
}

void STlib_InitBinIcon(StBinIcon* icon, int32_t x, int32_t y, Patch const* patch, bool const* value, bool const* on)
{
    *icon = { x, y, false, value, on, patch };
}

void STlib_UpdateNumber(StNumber* number)
{
    if (*number->on)
        drawNum(number);
}

void STlib_UpdatePercent(StPercent* percent, bool forced)
{
    // The sign never changes, so it is drawn only on a forced redraw; the number's erased area
    // lies left of x and leaves it alone.
    if (forced && *percent->number.on)
        V_DrawPatch(percent->number.x, percent->number.y, percent->percent);
    STlib_UpdateNumber(&percent->number);
}

void updateMultIcon(StMultIcon* icon, bool forced)
{
    int32_t index = *icon->index;
    // An index of -1 leaves the screen as it is.
    if (!*icon->on || index == -1 || (index == icon->last_index && !forced))
        return;
    // The old patch is erased at its own offsets and size, the area V_DrawPatch covered.
    if (icon->last_index != -1) {
        Patch const* old = icon->patches[icon->last_index];
        STlib_RestoreBackground(icon->x - old->leftoffset, icon->y - old->topoffset, old->width, old->height,
            "updateMultIcon: y - ST_Y < 0");
    }
    V_DrawPatch(icon->x, icon->y, icon->patches[index]);
    icon->last_index = index;
}

void updateBinIcon(StBinIcon* icon, bool forced)
{
    if (!*icon->on || (*icon->value == icon->last_value && !forced))
        return;
    Patch const* patch = icon->patch;
    int32_t x = icon->x - patch->leftoffset;
    int32_t y = icon->y - patch->topoffset;
    if (y - ST_Y < 0)
        I_FatalError("updateBinIcon: y - ST_Y < 0");
    // A true value draws the patch; a false one restores the background under it.
    if (*icon->value)
        V_DrawPatch(icon->x, icon->y, patch);
    else
        STlib_RestoreBackground(x, y, patch->width, patch->height, "updateBinIcon: y - ST_Y < 0");
    icon->last_value = *icon->value;
}

}
