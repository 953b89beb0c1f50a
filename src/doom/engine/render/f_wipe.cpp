/*
 * Melts the old screen into the new one. Wipe_CaptureStart and Wipe_CaptureEnd each copy screen 0
 * into a zone block, and the second call puts the start picture back on screen. The first
 * Wipe_Step then turns both copies into column pairs and draws a random delay for each pair. Each
 * later Wipe_Step slides every pair down, drawing the end picture above its melt line and the
 * start picture pushed down below it. The running flag and the three buffers are shared by the
 * steps until the melt finishes and frees them, so the captures must come before the first step.
 */
#include "doom/engine/render/f_wipe.h"

#include "doom/engine/math/m_random.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/z_zone.h"

#include <cstring>

namespace vorla::doom::engine {

namespace {

constexpr int32_t WIDTH = 320;
constexpr int32_t HEIGHT = 200;
// The melt moves pairs of pixels: 160 unit columns.
constexpr int32_t UNIT_COLUMNS = WIDTH / 2;

// True from the first Wipe_Step until the melt finishes, so Wipe_MeltInit runs once per wipe.
bool running = false;
uint8_t* start_picture = nullptr;
uint8_t* end_picture = nullptr;
// Per unit column: rows already melted, or (negative) tics still to wait.
int32_t* delays = nullptr;

uint8_t* capture()
{
    auto* picture = static_cast<uint8_t*>(Z_Malloc(SCREEN_BYTES, PU_STATIC, nullptr));
    std::memcpy(picture, screen0, SCREEN_BYTES);
    return picture;
}

// Row-major pixels to column-major pairs, so a unit column is contiguous.
void to_unit_columns(uint8_t* picture, uint8_t* scratch)
{
    std::memcpy(scratch, picture, SCREEN_BYTES);
    for (int32_t row = 0; row < HEIGHT; ++row) {
        for (int32_t unit = 0; unit < UNIT_COLUMNS; ++unit)
            std::memcpy(picture + 2 * (unit * HEIGHT + row), scratch + row * WIDTH + 2 * unit, 2);
    }
}

void Wipe_MeltInit()
{
    std::memcpy(screen0, start_picture, SCREEN_BYTES);
    auto* scratch = static_cast<uint8_t*>(Z_Malloc(SCREEN_BYTES, PU_STATIC, nullptr));
    to_unit_columns(start_picture, scratch);
    to_unit_columns(end_picture, scratch);
    Z_Free(scratch);

    // All 320 are drawn from the misc generator, so the sequence matches; 160 are used.
    delays = static_cast<int32_t*>(Z_Malloc(WIDTH * int32_t(sizeof(int32_t)), PU_STATIC, nullptr));
    // The first delay is 0 to -15 tics. Each next one moves by -1, 0 or +1 and is held in -15..0,
    // so neighbouring columns start close together. For example -7, -8, -8, -7 gives a ragged but
    // smooth edge.
    delays[0] = -(RNG_MiscRandom() % 16);
    for (int32_t i = 1; i < WIDTH; ++i) {
        delays[i] = delays[i - 1] + (RNG_MiscRandom() % 3) - 1;
        if (delays[i] > 0)
            delays[i] = 0;
        else if (delays[i] == -16)
            delays[i] = -15;
    }
}

void copy_rows(uint8_t const* unit_column, int32_t first_row, int32_t count, int32_t screen_row, int32_t unit)
{
    for (int32_t n = 0; n < count; ++n)
        std::memcpy(screen0 + (screen_row + n) * WIDTH + 2 * unit, unit_column + 2 * (first_row + n), 2);
}

bool Wipe_MeltStep(int32_t tics)
{
    bool done = true;
    while (tics-- > 0) {
        for (int32_t unit = 0; unit < UNIT_COLUMNS; ++unit) {
            int32_t& melted = delays[unit];
            if (melted < 0) {
                ++melted;
                done = false;
            } else if (melted < HEIGHT) {
                // The melt speeds up while few rows are done, then drops by 8 rows per tic. From 0
                // the melted count goes 1, 3, 7, 15, 31, then 39, 47 and so on, and the last step
                // is cut to end exactly at 200.
                int32_t dy = melted < 16 ? melted + 1 : 8;
                if (melted + dy >= HEIGHT)
                    dy = HEIGHT - melted;
                // Rows above the new melt line come from the end picture. The whole start column
                // is then redrawn starting at the line, so the old screen looks pushed down rather
                // than cut.
                copy_rows(end_picture + 2 * unit * HEIGHT, melted, dy, melted, unit);
                melted += dy;
                copy_rows(start_picture + 2 * unit * HEIGHT, 0, HEIGHT - melted, melted, unit);
                done = false;
            }
        }
    }
    // A pass that still moved or waited on any column reports not done. The call after the last
    // column reaches 200 is the one that returns true.
    return done;
}

void Wipe_MeltFinish()
{
    Z_Free(delays);
    Z_Free(start_picture);
    Z_Free(end_picture);
    delays = nullptr;
    start_picture = end_picture = nullptr;
}

}

// The position and size are ignored: the capture is the whole screen.
void Wipe_CaptureStart(int32_t, int32_t, int32_t, int32_t) { start_picture = capture(); }

void Wipe_CaptureEnd(int32_t x, int32_t y, int32_t width, int32_t height)
{
    end_picture = capture();
    V_DrawBlock(x, y, width, height, start_picture);
}

int32_t Wipe_Step(int32_t kind, int32_t, int32_t, int32_t, int32_t, int32_t tics)
{
    // Only the melt exists; the pictures cover the whole screen.
    if (kind != WIPE_MELT)
        I_FatalError("Wipe_Step: unknown wipe %i", kind);
    if (!running) {
        running = true;
        Wipe_MeltInit();
    }
    if (Wipe_MeltStep(tics)) {
        running = false;
        Wipe_MeltFinish();
    }
    // 1 once the melt has finished and its buffers have been freed, 0 while it runs.
    return running ? 0 : 1;
}

}
