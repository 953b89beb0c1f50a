#pragma once

// Helpers for the renderer's tests: pictures in the patch format, the shareware IWAD with
// the renderer set up over it, a screen to draw into, and a PNG of the screen through the
// game's palette when VORLA_DOOM_PNG_DIR names a folder.

#include "doom/engine/game/d_mode.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include "engine_support.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vorla::test {

// One post of a picture column: its first row and its pixels.
struct Post {
    int top;
    std::vector<uint8_t> pixels;
};

// A picture lump: header, column offsets, then each column's posts and end mark.
inline std::vector<uint8_t> patch_bytes(int width, int height, int left, int top, std::vector<std::vector<Post>> const& columns)
{
    std::vector<uint8_t> out(8 + 4 * size_t(width));
    auto put16 = [&](size_t at, int value) {
        out[at] = uint8_t(value);
        out[at + 1] = uint8_t(value >> 8);
    };
    put16(0, width);
    put16(2, height);
    put16(4, left);
    put16(6, top);
    for (int i = 0; i < width; ++i) {
        WadBuilder::put32(out, 8 + 4 * size_t(i), uint32_t(out.size()));
        for (Post const& post : columns[size_t(i) % columns.size()]) {
            out.push_back(uint8_t(post.top));
            out.push_back(uint8_t(post.pixels.size()));
            out.push_back(0);
            out.insert(out.end(), post.pixels.begin(), post.pixels.end());
            out.push_back(0);
        }
        out.push_back(0xFF);
    }
    return out;
}

// A solid picture of one colour.
inline std::vector<uint8_t> solid_patch(int width, int height, uint8_t colour, int left = 0, int top = 0)
{
    return patch_bytes(width, height, left, top, { { Post { 0, std::vector<uint8_t>(size_t(height), colour) } } });
}

// Lump bytes copied into a zone block, as the lump cache would hold them.
inline doom::engine::Patch const* zone_patch(std::vector<uint8_t> const& bytes)
{
    ensure_zone();
    void* block = doom::engine::Z_Malloc(int32_t(bytes.size()), doom::engine::PU_STATIC, nullptr);
    std::memcpy(block, bytes.data(), bytes.size());
    return static_cast<doom::engine::Patch const*>(block);
}

inline uint8_t test_screen[320 * 200];

// Screen 0 is the test's screen; drawing goes there.
inline void use_test_screen()
{
    doom::engine::screen0 = test_screen;
    doom::engine::V_ResetTarget();
}

// The shareware IWAD in the lump directory, once per program.
inline void add_shareware()
{
    static bool added = [] {
        ensure_zone();
        auto const& iwad = shareware_iwad();
        doom::engine::MF_RegisterStatic("doom1.wad", iwad.data(), iwad.size());
        return doom::engine::W_AddWadFile("doom1.wad") != nullptr;
    }();
    ASSERT_TRUE(added);
    doom::engine::game_mode = doom::engine::GameMode::Shareware;
}

inline uint32_t screen_crc(uint8_t const* screen = test_screen)
{
    return uint32_t(crc32(0, screen, sizeof test_screen));
}

// The enlargement asked for by VORLA_DOOM_PNG_SCALE (1..8), for looking at pictures.
inline size_t png_scale()
{
    char const* scale_text = std::getenv("VORLA_DOOM_PNG_SCALE");
    return scale_text ? std::clamp<size_t>(size_t(std::atoi(scale_text)), 1, 8) : 1;
}

// Writes a 320 x 200 picture as `name`.png into $VORLA_DOOM_PNG_DIR, when that is set;
// `colour` gives the RGB bytes of a pixel by its index.
template<class Colour>
void write_png(std::string const& name, Colour colour)
{
    char const* folder = std::getenv("VORLA_DOOM_PNG_DIR");
    if (!folder)
        return;
    size_t scale = png_scale();
    std::vector<uint8_t> rgb(sizeof test_screen * 3 * scale * scale);
    for (size_t y = 0; y < 200 * scale; ++y) {
        for (size_t x = 0; x < 320 * scale; ++x)
            colour((y / scale) * 320 + x / scale, &rgb[3 * (y * 320 * scale + x)]);
    }
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(320 * scale);
    image.height = png_uint_32(200 * scale);
    image.format = PNG_FORMAT_RGB;
    std::string path = std::string(folder) + "/" + name + ".png";
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) << path;
}

// The screen through the game's first palette.
inline void write_screen_png(std::string const& name, uint8_t const* screen = test_screen)
{
    auto const* palette = static_cast<uint8_t const*>(doom::engine::W_CacheLumpByName("PLAYPAL", doom::engine::PU_CACHE));
    write_png(name, [&](size_t pixel, uint8_t* rgb) { std::memcpy(rgb, palette + 3 * screen[pixel], 3); });
}

// A presented frame (RGBA words): the screen through the palette loaded at the time.
inline void write_frame_png(std::string const& name, uint32_t const* frame)
{
    write_png(name, [&](size_t pixel, uint8_t* rgb) { std::memcpy(rgb, &frame[pixel], 3); });
}

}
