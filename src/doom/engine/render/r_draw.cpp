#include "doom/engine/render/r_draw.h"

#include "doom/engine/game/d_mode.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <cstring>

namespace vorla::doom::engine {

int32_t column_x = 0;
int32_t column_top = 0;
int32_t column_bottom = 0;
uint8_t const* column_colormap = nullptr;
Fixed column_iscale = 0;
Fixed column_texture_mid = 0;
uint8_t const* column_source = nullptr;
uint8_t const* column_translation = nullptr;

int32_t span_y = 0;
int32_t span_x1 = 0;
int32_t span_x2 = 0;
Fixed span_x_frac = 0;
Fixed span_y_frac = 0;
Fixed span_x_step = 0;
Fixed span_y_step = 0;
uint8_t const* span_colormap = nullptr;
uint8_t const* span_source = nullptr;

int32_t view_window_x = 0;
int32_t view_window_y = 0;
uint8_t* row_address[200] = {};
int32_t column_offset[320] = {};

int32_t fuzz_position = 0;
uint8_t* translation_tables = nullptr;
uint8_t* background_buffer = nullptr;

DrawFunction column_drawer = R_DrawColumn;
DrawFunction base_column_drawer = R_DrawColumn;
DrawFunction fuzz_column_drawer = R_DrawFuzzColumn;
DrawFunction translated_column_drawer = R_DrawTranslatedColumn;
DrawFunction span_drawer = R_DrawSpan;

namespace {

constexpr int32_t WIDTH = 320;
constexpr int32_t F = WIDTH;

// One row down or up: the shadow shows the screen shifted under it.
constexpr int32_t fuzz_offsets[FUZZ_TABLE_SIZE] = { F, -F, F, -F, F, F, -F, F, F, -F, F, F, F, -F, F, F, F, -F, -F,
    -F, -F, F, -F, -F, F, F, F, F, -F, F, -F, F, F, -F, -F, F, F, -F, -F, -F, -F, F, F, F, F, -F, F, F, -F, F };

// The drawers address only the view window's rows and columns, so a run outside them is
// refused (a low-detail column counts half-width columns).
void check_column(char const* who)
{
    if (uint32_t(column_x) >= uint32_t(view_width) || column_top < 0 || column_bottom >= view_height)
        I_FatalError("%s: %i to %i at %i", who, column_top, column_bottom, column_x);
}

void check_span()
{
    if (span_x2 < span_x1 || span_x1 < 0 || span_x2 >= view_width || uint32_t(span_y) >= uint32_t(view_height))
        I_FatalError("R_DrawSpan: %i to %i at %i", span_x1, span_x2, span_y);
}

// The texture row of the run's first pixel. Far side offsets and steep scales carry it past
// 32 bits; it wraps, as the drawers only use its low bits.
uint32_t first_frac() { return uint32_t(wrap_add(column_texture_mid, wrap_mul(column_top - center_y, column_iscale))); }

// The position in the flat: x in the high half and y in the low half, 6 integer bits each.
uint32_t pack_flat_position(Fixed x, Fixed y)
{
    return ((uint32_t(x) << 10) & 0xFFFF0000u) | ((uint32_t(y) >> 6) & 0xFFFFu);
}

uint32_t flat_texel(uint32_t position) { return (position >> 26) | ((position >> 4) & 0x0FC0u); }

}

void R_DrawColumn()
{
    int32_t count = column_bottom - column_top;
    if (count < 0)
        return;
    check_column("R_DrawColumn");
    uint8_t* destination = row_address[column_top] + column_offset[column_x];
    uint32_t frac = first_frac();
    uint8_t const* source = column_source;
    uint8_t const* colormap = column_colormap;
    uint32_t step = uint32_t(column_iscale);
    // Texture rows wrap at 128. Four rows a turn, since the loop's own upkeep would otherwise
    // cost a third of each pixel.
    int32_t pixels = count + 1;
    for (; pixels >= 4; pixels -= 4) {
        destination[0] = colormap[source[(frac >> FIXED_BITS) & 127]];
        frac += step;
        destination[WIDTH] = colormap[source[(frac >> FIXED_BITS) & 127]];
        frac += step;
        destination[2 * WIDTH] = colormap[source[(frac >> FIXED_BITS) & 127]];
        frac += step;
        destination[3 * WIDTH] = colormap[source[(frac >> FIXED_BITS) & 127]];
        frac += step;
        destination += 4 * WIDTH;
    }
    for (; pixels > 0; --pixels) {
        *destination = colormap[source[(frac >> FIXED_BITS) & 127]];
        destination += WIDTH;
        frac += step;
    }
}

void R_DrawColumnLow()
{
    int32_t count = column_bottom - column_top;
    if (count < 0)
        return;
    check_column("R_DrawColumn");
    uint8_t* left = row_address[column_top] + column_offset[2 * column_x];
    uint8_t* right = row_address[column_top] + column_offset[2 * column_x + 1];
    uint32_t frac = first_frac();
    for (int32_t n = 0; n <= count; ++n) {
        uint8_t pixel = column_colormap[column_source[(frac >> FIXED_BITS) & 127]];
        *left = pixel;
        *right = pixel;
        left += WIDTH;
        right += WIDTH;
        frac += uint32_t(column_iscale);
    }
}

void R_DrawTranslatedColumn()
{
    int32_t count = column_bottom - column_top;
    if (count < 0)
        return;
    check_column("R_DrawColumn");
    uint8_t* destination = row_address[column_top] + column_offset[column_x];
    uint32_t frac = first_frac();
    // Sprite posts run up to 255 rows: no wrap at 128, and never outside the 256 readable.
    for (int32_t n = 0; n <= count; ++n) {
        *destination = column_colormap[column_translation[column_source[(frac >> FIXED_BITS) & 255]]];
        destination += WIDTH;
        frac += uint32_t(column_iscale);
    }
}

void R_DrawTranslatedColumnLow()
{
    int32_t count = column_bottom - column_top;
    if (count < 0)
        return;
    check_column("R_DrawColumn");
    uint8_t* left = row_address[column_top] + column_offset[2 * column_x];
    uint8_t* right = row_address[column_top] + column_offset[2 * column_x + 1];
    uint32_t frac = first_frac();
    for (int32_t n = 0; n <= count; ++n) {
        uint8_t pixel = column_colormap[column_translation[column_source[(frac >> FIXED_BITS) & 255]]];
        *left = pixel;
        *right = pixel;
        left += WIDTH;
        right += WIDTH;
        frac += uint32_t(column_iscale);
    }
}

namespace {

// The shadow reads one row above and below the run, so the run keeps off the view's edges.
template<bool low_detail>
void draw_fuzz_column()
{
    if (column_top == 0)
        column_top = 1;
    if (column_bottom == view_height - 1)
        column_bottom = view_height - 2;
    int32_t count = column_bottom - column_top;
    if (count < 0)
        return;
    check_column("R_DrawFuzzColumn");
    uint8_t const* shade = colormaps + FUZZ_COLORMAP * 256;
    int32_t x = low_detail ? 2 * column_x : column_x;
    uint8_t* destination = row_address[column_top] + column_offset[x];
    uint8_t* second = low_detail ? row_address[column_top] + column_offset[x + 1] : nullptr;
    for (int32_t n = 0; n <= count; ++n) {
        int32_t offset = fuzz_offsets[fuzz_position];
        *destination = shade[destination[offset]];
        if constexpr (low_detail)
            *second = shade[second[offset]];
        if (++fuzz_position == FUZZ_TABLE_SIZE)
            fuzz_position = 0;
        destination += WIDTH;
        if constexpr (low_detail)
            second += WIDTH;
    }
}

}

void R_DrawFuzzColumn() { draw_fuzz_column<false>(); }

void R_DrawFuzzColumnLow() { draw_fuzz_column<true>(); }

void R_DrawSpan()
{
    check_span();
    uint32_t position = pack_flat_position(span_x_frac, span_y_frac);
    uint32_t step = pack_flat_position(span_x_step, span_y_step);
    // The view's columns are consecutive bytes of a row.
    uint8_t* destination = row_address[span_y] + column_offset[span_x1];
    uint8_t const* source = span_source;
    uint8_t const* colormap = span_colormap;
    // The halves wrap at 64 texels each, except for the carry of the packed addition. Four
    // pixels a turn, as in R_DrawColumn.
    int32_t pixels = span_x2 - span_x1 + 1;
    for (; pixels >= 4; pixels -= 4) {
        destination[0] = colormap[source[flat_texel(position)]];
        position += step;
        destination[1] = colormap[source[flat_texel(position)]];
        position += step;
        destination[2] = colormap[source[flat_texel(position)]];
        position += step;
        destination[3] = colormap[source[flat_texel(position)]];
        position += step;
        destination += 4;
    }
    for (; pixels > 0; --pixels) {
        *destination++ = colormap[source[flat_texel(position)]];
        position += step;
    }
}

void R_DrawSpanLow()
{
    check_span();
    uint32_t position = pack_flat_position(span_x_frac, span_y_frac);
    uint32_t step = pack_flat_position(span_x_step, span_y_step);
    span_x1 *= 2;
    span_x2 *= 2;
    uint8_t* row = row_address[span_y];
    for (int32_t x = span_x1; x <= span_x2; x += 2) {
        uint8_t pixel = span_colormap[span_source[flat_texel(position)]];
        row[column_offset[x]] = pixel;
        row[column_offset[x + 1]] = pixel;
        position += step;
    }
}

void R_BuildTranslations()
{
    translation_tables = static_cast<uint8_t*>(Z_Malloc(3 * 256, PU_STATIC, nullptr));
    constexpr uint8_t targets[3] = { 0x60, 0x40, 0x20 };
    for (int32_t t = 0; t < 3; ++t) {
        for (int32_t i = 0; i < 256; ++i) {
            bool green = i >= 0x70 && i <= 0x7F;
            translation_tables[t * 256 + i] = uint8_t(green ? targets[t] + (i & 0xF) : i);
        }
    }
}

void R_InitViewWindow(int32_t width, int32_t height)
{
    view_window_x = (WIDTH - width) >> 1;
    for (int32_t i = 0; i < width; ++i)
        column_offset[i] = view_window_x + i;
    // Centred above the 32-row status bar.
    view_window_y = width == WIDTH ? 0 : (BACKGROUND_ROWS - height) >> 1;
    for (int32_t i = 0; i < height; ++i)
        row_address[i] = screen0 + (i + view_window_y) * WIDTH;
}

void R_KeepBackground()
{
    if (!background_buffer)
        Z_Malloc(WIDTH * BACKGROUND_ROWS, PU_STATIC, reinterpret_cast<void**>(&background_buffer));
}

void R_FillBackground()
{
    // The buffer is kept at full width: freed and taken again when the player narrows the view,
    // it would land in the middle of the zone and cut the room a large level needs.
    if (scaled_view_width == WIDTH)
        return;
    R_KeepBackground();

    char const* flat_name = game_mode == GameMode::Commercial ? "GRNROCK" : "FLOOR7_2";
    int32_t flat_lump = W_GetNumForName(flat_name);
    if (W_LumpLength(flat_lump) < 64 * 64)
        I_FatalError("R_FillBackground: %s is too short", flat_name);
    auto const* flat = static_cast<uint8_t const*>(W_CacheLumpNum(flat_lump, PU_STATIC));
    for (int32_t y = 0; y < BACKGROUND_ROWS; ++y) {
        for (int32_t copy = 0; copy < WIDTH / 64; ++copy)
            std::memcpy(background_buffer + y * WIDTH + copy * 64, flat + (y & 63) * 64, 64);
    }
    W_ReleaseLumpNum(flat_lump);

    V_SetTarget(background_buffer, BACKGROUND_ROWS);
    auto border = [](char const* name) { return V_CachePatchByName(name, PU_CACHE); };
    int32_t left = view_window_x - 8;
    int32_t right = view_window_x + scaled_view_width;
    int32_t top = view_window_y - 8;
    int32_t bottom = view_window_y + view_height;
    for (int32_t x = 0; x < scaled_view_width; x += 8)
        V_DrawPatch(view_window_x + x, top, border("brdr_t"));
    for (int32_t x = 0; x < scaled_view_width; x += 8)
        V_DrawPatch(view_window_x + x, bottom, border("brdr_b"));
    for (int32_t y = 0; y < view_height; y += 8)
        V_DrawPatch(left, view_window_y + y, border("brdr_l"));
    for (int32_t y = 0; y < view_height; y += 8)
        V_DrawPatch(right, view_window_y + y, border("brdr_r"));
    V_DrawPatch(left, top, border("brdr_tl"));
    V_DrawPatch(right, top, border("brdr_tr"));
    V_DrawPatch(left, bottom, border("brdr_bl"));
    V_DrawPatch(right, bottom, border("brdr_br"));
    V_ResetTarget();
}

void R_CopyBackground(int32_t offset, int32_t count)
{
    if (!background_buffer)
        return;
    if (offset < 0 || count < 0 || int64_t(offset) + count > WIDTH * BACKGROUND_ROWS)
        I_FatalError("R_CopyBackground: %i bytes at %i", count, offset);
    std::memcpy(screen0 + offset, background_buffer + offset, size_t(count));
}

void R_DrawBorderEdges()
{
    if (scaled_view_width == WIDTH)
        return;
    int32_t top = (BACKGROUND_ROWS - view_height) / 2;
    int32_t side = (WIDTH - scaled_view_width) / 2;
    // The top band with the first left side, then the last right side with the bottom band.
    R_CopyBackground(0, top * WIDTH + side);
    R_CopyBackground((view_height + top) * WIDTH - side, top * WIDTH + side);
    // Between them, the right side of one row and the left side of the next are adjacent.
    int32_t offset = top * WIDTH + WIDTH - side;
    for (int32_t row = 1; row < view_height; ++row) {
        R_CopyBackground(offset, 2 * side);
        offset += WIDTH;
    }
}

}
