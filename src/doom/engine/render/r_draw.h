#pragma once

// The innermost loops of the renderer: column drawers (walls, sky, sprites; plain, fuzz and
// colour-translated) and span drawers (flats), each in a high- and a low-detail form, fed
// through shared inputs that the callers set; the view window's place on the screen, and
// the background and border around a view narrower than the screen.

#include "doom/engine/math/m_fixed.h"

#include <cstdint>

namespace vorla::doom::engine {

// Column drawer inputs.
extern int32_t column_x;
extern int32_t column_top;
extern int32_t column_bottom;
extern uint8_t const* column_colormap;
extern Fixed column_iscale;
extern Fixed column_texture_mid;
// The texels: at least 128 bytes (256 for a sprite post) may be read.
extern uint8_t const* column_source;
extern uint8_t const* column_translation;

// Span drawer inputs; the source is a 64 x 64 flat, row-major.
extern int32_t span_y;
extern int32_t span_x1;
extern int32_t span_x2;
extern Fixed span_x_frac;
extern Fixed span_y_frac;
extern Fixed span_x_step;
extern Fixed span_y_step;
extern uint8_t const* span_colormap;
extern uint8_t const* span_source;

// The view window on the screen.
extern int32_t view_window_x;
extern int32_t view_window_y;
extern uint8_t* row_address[200];
extern int32_t column_offset[320];

inline constexpr int FUZZ_TABLE_SIZE = 50;
extern int32_t fuzz_position;
// Three tables of 256: the green of the player sprites to the colours of players 2..4.
extern uint8_t* translation_tables;
// 320 x 168 behind a view narrower than the screen; null otherwise.
extern uint8_t* background_buffer;
inline constexpr int32_t BACKGROUND_ROWS = 168;

using DrawFunction = void (*)();
// Chosen by the detail level when a view size is applied.
extern DrawFunction column_drawer;
extern DrawFunction base_column_drawer;
extern DrawFunction fuzz_column_drawer;
extern DrawFunction translated_column_drawer;
extern DrawFunction span_drawer;

void R_DrawColumn();
void R_DrawColumnLow();
void R_DrawFuzzColumn();
void R_DrawFuzzColumnLow();
void R_DrawTranslatedColumn();
void R_DrawTranslatedColumnLow();
void R_DrawSpan();
void R_DrawSpanLow();

void R_BuildTranslations();
void R_InitViewWindow(int32_t width, int32_t height);
// The border's background buffer, taken once at start-up with the other long-lived blocks.
void R_KeepBackground();
void R_FillBackground();
void R_CopyBackground(int32_t offset, int32_t count);
void R_DrawBorderEdges();

}
