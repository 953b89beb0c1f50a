/*
 * Draws pictures in the patch format, rectangles and packed blocks into a 320-wide 8-bit target,
 * and never clips: anything that would land outside the target is a fatal error. draw_target and
 * draw_target_rows are the state every drawing call shares; V_SetTarget switches them and
 * V_ResetTarget returns them to screen 0. Pictures are checked whole when V_CachePatch caches
 * them, and each column is checked again against its zone block while it is drawn. V_ScreenShot
 * writes screen 0 as a run-length PCX with the PLAYPAL palette, and V_DrawMouseGauge paints the
 * acceleration gauge straight into screen 0.
 */
#include "doom/engine/render/v_video.h"

#include "doom/engine/game/m_config.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/i_video.h"
#include "doom/engine/system/m_bytes.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorla::doom::engine {

// Null until V_SetTarget or V_ResetTarget runs; every drawing call here offsets from it by row *
// 320 + column.
uint8_t* draw_target = nullptr;
// Starts at 200 to match screen 0, the usual target.
int32_t draw_target_rows = 200;

namespace {

constexpr int32_t WIDTH = 320;
constexpr int32_t HEIGHT = 200;

// Offsets in a picture count from the lump start, so the header pointer is read as bytes.
uint8_t const* bytes_of(Patch const* patch) { return reinterpret_cast<uint8_t const*>(patch); }

// Whether a width x height rectangle at (x, y) lies inside a 320-wide area of `rows` rows.
bool fits(int32_t x, int32_t y, int32_t width, int32_t height, int32_t rows)
{
    // The sums are taken in 64 bits so a huge x cannot wrap into a passing value: x = 2147483640
    // with width 20 gives a sum far above 320 and is refused.
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && int64_t(x) + width <= WIDTH && int64_t(y) + height <= rows;
}

// Column -1 means the header itself does not fit inside the lump.
[[noreturn]] void broken_patch(char const* who, int32_t column)
{
    I_FatalError("%s: broken patch column %i", who, column);
}

// Copies the posts of one column into `destination` (the column's screen address at row 0)
// with the column's top at row y; false when a post reaches below the target.
bool draw_posts(uint8_t* destination, uint8_t const* post, uint8_t const* limit, int32_t y, char const* who, int32_t column)
{
    // Each post is checked with V_PostFits before its header or pixels are read, so a column that
    // runs off its zone block is fatal rather than read.
    for (;;) {
        if (!V_PostFits(post, limit))
            broken_patch(who, column);
        if (post[0] == POST_END)
            return true;
        // The post's first byte is its row within the column, which is added to the picture's top
        // row.
        int32_t top = y + post[0];
        int32_t length = post[1];
        // A post may reach below the patch's stated height; never below the target.
        if (top + length > draw_target_rows)
            return false;
        uint8_t const* source = post + POST_HEADER;
        // For example, y = 10 and a post starting at row 5 lands at row 15, 4800 bytes below
        // destination.
        uint8_t* row = destination + top * WIDTH;
        for (int32_t n = 0; n < length; ++n, row += WIDTH)
            *row = source[n];
        // Moves past the pixels and the four bytes around them: a post of length 3 occupies 7
        // bytes.
        post += length + POST_OVERHEAD;
    }
}

// Applies the picture's offsets, checks the whole rectangle against the smaller of 200 and the
// target's rows, then draws one column at a time.
void draw_patch(int32_t x, int32_t y, Patch const* patch, bool flipped)
{
    char const* who = flipped ? "V_DrawPatchFlipped" : "V_DrawPatch";
    uint8_t const* limit = V_PatchLimit(patch);
    // The header must fit before width, height or the offsets are read.
    if (limit - bytes_of(patch) < int32_t(sizeof(Patch)))
        broken_patch(who, -1);
    x -= patch->leftoffset;
    y -= patch->topoffset;
    // The flipped variant reports without coordinates; the plain one reports the position after
    // the offsets were applied.
    auto refuse = [&] {
        if (flipped)
            I_FatalError("Bad V_DrawPatchFlipped");
        I_FatalError("Bad V_DrawPatch x=%i y=%i patch.width=%i patch.height=%i topoffset=%i leftoffset=%i", x, y,
            patch->width, patch->height, patch->topoffset, patch->leftoffset);
    };
    // A negative width or height counts as zero, so only the position is tested for such a
    // picture. A 10-wide picture whose left column is 315 reaches 325 and is refused.
    if (!fits(x, y, patch->width < 0 ? 0 : patch->width, patch->height < 0 ? 0 : patch->height,
            HEIGHT < draw_target_rows ? HEIGHT : draw_target_rows))
        refuse();

    for (int32_t i = 0; i < patch->width; ++i) {
        // Flipped pictures read their columns from the right while still writing left to right:
        // with width 4, screen column 0 takes picture column 3.
        int32_t column = flipped ? patch->width - 1 - i : i;
        uint8_t const* post = V_PatchColumn(patch, column);
        if (!post)
            broken_patch(who, column);
        // False here means a post runs below the target's last row even though the stated height
        // fit.
        if (!draw_posts(draw_target + x + i, post, limit, y, who, column))
            refuse();
    }
}

// Whether `size` bytes hold a whole picture: header, column table, and columns of posts that
// end before the lump does.
bool whole_picture(uint8_t const* bytes, int64_t size)
{
    if (size < int64_t(sizeof(Patch)))
        return false;
    auto const* patch = reinterpret_cast<Patch const*>(bytes);
    // The column table must fit: width 10 needs 8 + 40 = 48 bytes.
    if (patch->width < 0 || patch->height < 0 || int64_t(sizeof(Patch)) + 4 * int64_t(patch->width) > size)
        return false;
    for (int32_t column = 0; column < patch->width; ++column) {
        int64_t post = M_ReadI32(bytes + sizeof(Patch) + 4 * column);
        // Each post moves on by at least four bytes, so the walk ends.
        for (;;) {
            // Every post offset must lie inside the lump and its pixels must end before the lump
            // does.
            if (post < 0 || post >= size || !V_PostFits(bytes + post, bytes + size))
                return false;
            if (bytes[post] == POST_END)
                break;
            post += bytes[post + 1] + POST_OVERHEAD;
        }
    }
    return true;
}

}

Patch const* V_CachePatch(int32_t lump, int32_t tag)
{
    auto const* bytes = static_cast<uint8_t const*>(W_CacheLumpNum(lump, tag));
    if (!whole_picture(bytes, W_LumpLength(lump))) {
        // A lump name takes 8 bytes and may lack a terminator, so it is copied into a zeroed
        // 9-byte buffer for the message.
        char name[9] = {};
        std::memcpy(name, lump_info[lump].name, 8);
        I_FatalError("V_CachePatch: %s is not a picture", name);
    }
    return reinterpret_cast<Patch const*>(bytes);
}

Patch const* V_CachePatchByName(char const* name, int32_t tag) { return V_CachePatch(W_GetNumForName(name), tag); }

// Rows are taken as given; the drawing calls measure against them.
void V_SetTarget(uint8_t* buffer, int32_t rows)
{
    draw_target = buffer;
    draw_target_rows = rows;
}

void V_ResetTarget() { V_SetTarget(screen0, HEIGHT); }

uint8_t const* V_PatchLimit(Patch const* patch)
{
    // The end of the patch's zone block bounds every read of it.
    return bytes_of(patch) + Z_DataSize(patch);
}

uint8_t const* V_PatchColumn(Patch const* patch, int32_t column)
{
    uint8_t const* bytes = bytes_of(patch);
    int64_t size = V_PatchLimit(patch) - bytes;
    // The table entry must fit: column 2 needs 8 + 12 = 20 bytes.
    if (column < 0 || column >= patch->width || int64_t(sizeof(Patch)) + 4 * (int64_t(column) + 1) > size)
        return nullptr;
    int32_t offset = M_ReadI32(bytes + sizeof(Patch) + 4 * column);
    // Only the offset is checked here; the posts behind it are checked as they are walked.
    if (offset < 0 || offset >= size)
        return nullptr;
    return bytes + offset;
}

bool V_PostFits(uint8_t const* post, uint8_t const* limit)
{
    // The post's first byte must exist before it is read.
    if (post >= limit)
        return false;
    if (post[0] == POST_END)
        return true;
    // The length byte is read only after two bytes are known to exist, and then header plus pixels
    // must fit: a length of 5 needs 8 bytes from the post.
    return limit - post >= 2 && limit - post >= POST_HEADER + post[1];
}

void V_DrawPatch(int32_t x, int32_t y, Patch const* patch) { draw_patch(x, y, patch, false); }

void V_DrawPatchFlipped(int32_t x, int32_t y, Patch const* patch) { draw_patch(x, y, patch, true); }

void V_DrawPatchColumn(int32_t x, Patch const* patch, int32_t column)
{
    char const* who = "V_DrawPatchColumn";
    // Only the screen column is checked here; rows are checked by draw_posts.
    if (x < 0 || x >= WIDTH)
        I_FatalError("Bad V_DrawPatchColumn");
    uint8_t const* limit = V_PatchLimit(patch);
    if (limit - bytes_of(patch) < int32_t(sizeof(Patch)))
        broken_patch(who, -1);
    uint8_t const* post = V_PatchColumn(patch, column);
    if (!post)
        broken_patch(who, column);
    // Posts start at row 0, with the picture's offsets ignored.
    if (!draw_posts(draw_target + x, post, limit, 0, who, column))
        I_FatalError("Bad V_DrawPatchColumn");
}

void V_CopyRect(int32_t source_x, int32_t source_y, uint8_t const* source, int32_t width, int32_t height,
    int32_t destination_x, int32_t destination_y)
{
    // The source is measured against 200 rows, the destination against the target's rows.
    if (!fits(source_x, source_y, width, height, HEIGHT) || !fits(destination_x, destination_y, width, height, draw_target_rows))
        I_FatalError("Bad V_CopyRect");
    for (int32_t row = 0; row < height; ++row) {
        // memmove allows the source and the target to be the same buffer.
        std::memmove(draw_target + (destination_y + row) * WIDTH + destination_x, source + (source_y + row) * WIDTH + source_x,
            size_t(width));
    }
}

void V_DrawBlock(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t const* source)
{
    if (!fits(x, y, width, height, draw_target_rows))
        I_FatalError("Bad V_DrawBlock");
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(draw_target + (y + row) * WIDTH + x, source + row * width, size_t(width));
}

void V_WritePcx(char const* name, uint8_t const* pixels, int32_t width, int32_t height, uint8_t const* palette)
{
    // In the worst case every pixel takes two bytes; 128 header bytes, one marker byte and 768
    // palette bytes add 897, which stays under the 1000 extra. For 320 x 200 this gives 129000
    // bytes.
    int64_t capacity = int64_t(width) * height * 2 + 1000;
    auto* file = static_cast<uint8_t*>(Z_Malloc(int32_t(capacity), PU_STATIC, nullptr));
    // Header fields not written below stay zero.
    std::memset(file, 0, 128);
    // Little-endian 16-bit fields.
    auto put16 = [&](int at, int32_t value) {
        file[at] = uint8_t(value);
        file[at + 1] = uint8_t(value >> 8);
    };
    file[0] = 10; // manufacturer
    file[1] = 5;  // version
    file[2] = 1;  // run-length encoded
    file[3] = 8;  // bits per pixel
    // The window's corner coordinates are inclusive, hence width - 1 and height - 1.
    put16(8, width - 1);
    put16(10, height - 1);
    put16(12, width);
    put16(14, height);
    file[65] = 1; // colour planes
    // Bytes per scan line per plane.
    put16(66, width);
    put16(68, 2); // palette type
    uint8_t* out = file + 128;
    // Runs of one only: values that would read as a run count get a count of one.
    for (int64_t i = 0; i < int64_t(width) * height; ++i) {
        // For example, a pixel of 0xD5 is written as C1 D5.
        if (pixels[i] >= 0xC0)
            *out++ = 0xC1;
        *out++ = pixels[i];
    }
    *out++ = 0x0C;
    // 256 RGB triples copied from PLAYPAL.
    std::memcpy(out, palette, 768);
    out += 768;
    M_WriteWholeFile(name, file, size_t(out - file));
    Z_Free(file);
}

void V_ScreenShot(char const* format)
{
    char name[16];
    // Tries the numbers 0 to 99 in the format and takes the first name not already present.
    for (int32_t i = 0; i < 100; ++i) {
        M_Format(name, sizeof name, format, i, "pcx");
        if (M_HaveFile(name))
            continue;
        int32_t lump = W_GetNumForName("PLAYPAL");
        // V_WritePcx reads 768 bytes of palette.
        if (W_LumpLength(lump) < 768)
            I_FatalError("V_ScreenShot: PLAYPAL is too short");
        // Held static: writing allocates, which could purge a cached palette.
        auto const* palette = static_cast<uint8_t const*>(W_CacheLumpNum(lump, PU_STATIC));
        V_WritePcx(name, screen0, WIDTH, HEIGHT, palette);
        W_ReleaseLumpNum(lump);
        return;
    }
    // Every one of the 100 names is taken.
    I_FatalError("V_ScreenShot: Couldn't create a PCX");
}

void V_DrawMouseGauge(int32_t speed)
{
    // Hidden when the mouse is off or the acceleration is within 0.01 of one, where the gauge
    // would show nothing.
    if (!use_mouse || std::fabs(mouse_acceleration - 1.0f) < 0.01f)
        return;
    // Looked up again on each call as the palette entries nearest these colours.
    uint8_t const background = uint8_t(I_NearestColour(119, 119, 119));
    uint8_t const border = uint8_t(I_NearestColour(85, 85, 85));
    uint8_t const red = uint8_t(I_NearestColour(255, 0, 0));
    uint8_t const black = uint8_t(I_NearestColour(0, 0, 0));
    uint8_t const yellow = uint8_t(I_NearestColour(255, 255, 0));
    uint8_t const white = uint8_t(I_NearestColour(255, 255, 255));

    constexpr int32_t LEFT = 190;
    constexpr int32_t TOP = 15;
    constexpr int32_t BOX_WIDTH = 120;
    constexpr int32_t BOX_HEIGHT = 9;
    // The line runs through the box's middle row; the threshold mark stands 40 pixels in.
    constexpr int32_t LINE_ROW = TOP + 4;
    constexpr int32_t LINE_LEFT = LEFT + 1;
    constexpr int32_t MARK_X = LINE_LEFT + 39;
    auto span = [](int32_t x, int32_t y, int32_t length, uint8_t colour) {
        std::memset(screen0 + y * WIDTH + x, colour, size_t(length));
    };
    // The outline's top row, then its sides and grey inside, then its bottom row.
    span(LEFT, TOP, BOX_WIDTH, border);
    for (int32_t y = TOP + 1; y < TOP + BOX_HEIGHT - 1; ++y) {
        span(LEFT, y, 1, border);
        span(LEFT + 1, y, BOX_WIDTH - 2, background);
        span(LEFT + BOX_WIDTH - 1, y, 1, border);
    }
    span(LEFT, TOP + BOX_HEIGHT - 1, BOX_WIDTH, border);
    // A black line across the inner width, then white up to the threshold mark and yellow beyond
    // it.
    span(LINE_LEFT, LINE_ROW, BOX_WIDTH - 2, black);

    // Past the threshold the speed grows by the acceleration; the gauge shows it undone.
    int64_t threshold = mouse_threshold;
    int64_t scaled = speed;
    if (scaled >= threshold)
        scaled = threshold + int64_t(double(scaled - threshold) / double(mouse_acceleration));
    // A speed equal to the threshold reaches the mark 40 pixels in. Continuing the example, 20 *
    // 40 / 10 = 80 pixels: 40 white and 40 yellow. The result is capped at 119.
    int64_t length = std::min<int64_t>(scaled * 40 / threshold, BOX_WIDTH - 1);
    if (length > 0)
        span(LINE_LEFT, LINE_ROW, int32_t(std::min<int64_t>(length, 40)), white);
    if (length > 40)
        span(MARK_X, LINE_ROW, int32_t(length - 40), yellow);
    // The red threshold mark covers every inner row of the box.
    for (int32_t y = TOP + 1; y <= TOP + BOX_HEIGHT - 2; ++y)
        span(MARK_X, y, 1, red);
}

}
