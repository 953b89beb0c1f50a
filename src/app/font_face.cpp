/*
 * Wraps one FreeType library and one face built over bytes the caller owns. load creates both,
 * refuses a face that is not scalable or has a zero em, and hands the pair to the FontFace, whose
 * Handles destructor frees them. The queries read the face's fields directly. rasterize sets the
 * pixel size, loads an unhinted outline, checks its box against max_side, renders a grey coverage
 * bitmap and points the RasterGlyph into FreeType's glyph slot.
 */
#include "app/font_face.h"

#include <cmath>
#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

namespace vorla::app {

// Owns the two FreeType handles; the face is freed before the library it was made in, and a handle
// left null by a failed load is skipped.
struct FontFace::Handles {
    FT_Library library { nullptr };
    FT_Face face { nullptr };

    ~Handles()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// FT_Error_String gives null when FreeType has no text for the code, so the bare number is
// reported instead.
static std::string freetype_error_text(FT_Error error)
{
    if (char const* text = FT_Error_String(error))
        return text;
    return fmt::format("FreeType error {}", error);
}

// Beyond this many pixels per em no glyph of a text face fits the atlas; the size is not even
// handed to the rasteriser.
static constexpr uint32_t largest_rasterized_px = 16384;

// Each failure returns early and the unique_ptr frees whatever was made so far; a zero
// units_per_EM is refused because rasterize divides by it.
Result<FontFace, std::string> FontFace::load(std::span<uint8_t const> bytes)
{
    auto handles = std::make_unique<Handles>();
    if (auto error = FT_Init_FreeType(&handles->library))
        return fail(freetype_error_text(error));
    if (auto error = FT_New_Memory_Face(handles->library, bytes.data(), FT_Long(bytes.size()), 0, &handles->face))
        return fail(freetype_error_text(error));
    if (!FT_IS_SCALABLE(handles->face) || handles->face->units_per_EM == 0)
        return fail(std::string("not a scalable font"));
    return FontFace(std::move(handles));
}

FontFace::FontFace(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}
FontFace::FontFace(FontFace&&) noexcept = default;
FontFace& FontFace::operator=(FontFace&&) noexcept = default;
FontFace::~FontFace() = default;

uint32_t FontFace::glyph_index(char32_t ch) const
{
    return FT_Get_Char_Index(m_handles->face, FT_ULong(ch));
}

bool FontFace::has_kern_table() const
{
    return FT_HAS_KERNING(m_handles->face);
}

std::optional<int32_t> FontFace::kerning(uint32_t left_glyph, uint32_t right_glyph) const
{
    // FreeType's pair kerning reads the TrueType kern table only, never GPOS.
    if (!has_kern_table())
        return std::nullopt;
    FT_Vector delta {};
    if (FT_Get_Kerning(m_handles->face, left_glyph, right_glyph, FT_KERNING_UNSCALED, &delta))
        return std::nullopt;
    return int32_t(delta.x);
}

std::optional<float> FontFace::ascent() const
{
    if (m_handles->face->ascender == 0)
        return std::nullopt;
    return float(m_handles->face->ascender);
}

float FontFace::units_per_em() const
{
    return float(m_handles->face->units_per_EM);
}

RasterGlyph FontFace::rasterize(uint32_t glyph, uint32_t px, uint32_t max_side)
{
    FT_Face face = m_handles->face;
    RasterGlyph result;
    // The unhinted design advance, scaled: the same at every size, fractional like the layout.
    FT_Fixed design_advance = 0;
    // FT_LOAD_NO_SCALE gives the advance in font units: 1229 units at 24 px in a 2048-unit em
    // gives 1229 * 24 / 2048 ≈ 14.4 px. It is set before the size check, so an oversized glyph is
    // still measured.
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &design_advance) == 0)
        result.advance = float(double(design_advance) * double(px) / double(face->units_per_EM));
    if (px > largest_rasterized_px)
        return result;

    if (FT_Set_Pixel_Sizes(face, 0, px) || FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
        return result;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // The control box is in 26.6 fixed point; rounding the right edge up and the left edge
        // down gives whole pixels, plus one of slack: xMin 70 and xMax 650 give 11 - 1 + 1 = 11. A
        // glyph this large is refused before FreeType renders it.
        int64_t width = (int64_t(box.xMax) + 63) / 64 - int64_t(box.xMin) / 64 + 1;
        int64_t height = (int64_t(box.yMax) + 63) / 64 - int64_t(box.yMin) / 64 + 1;
        if (width >= int64_t(max_side) || height >= int64_t(max_side))
            return result;
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL))
        return result;
    FT_Bitmap const& bitmap = slot->bitmap;
    // The rendered bitmap is checked again, since its size can differ from the estimate; only
    // one-byte grey pixels are accepted, as RasterGlyph reads them.
    if (bitmap.width >= max_side || bitmap.rows >= max_side || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return result;
    // An empty bitmap, such as a space, keeps width and height 0 but still carries its advance.
    if (bitmap.width == 0 || bitmap.rows == 0)
        return result;

    result.xmin = slot->bitmap_left;
    // bitmap_top is the top row's height above the baseline, so subtracting the row count gives
    // the bottom edge.
    result.ymin = slot->bitmap_top - int32_t(bitmap.rows);
    result.width = bitmap.width;
    result.height = bitmap.rows;
    result.pitch = bitmap.pitch;
    // An upward-flowing bitmap starts its buffer with the bottom row.
    result.top_row = bitmap.pitch >= 0 ? bitmap.buffer : bitmap.buffer + std::ptrdiff_t(bitmap.rows - 1) * -bitmap.pitch;
    return result;
}

}
