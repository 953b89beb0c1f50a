/*
 * Turns UTF-8 strings into glyph quads from three embedded faces that share one square coverage
 * atlas, caching each (font, character, pixel size) slot so a glyph is rasterised once. run walks
 * the string scalar by scalar, adds kerning when the face has a table, fetches each glyph through
 * the cache and hands slot, pen and baseline to a sink; layout turns these into quads with atlas
 * coordinates, while measure only sums advances. pack fills the atlas in rows with a one-pixel
 * gap; when it is full, atlas and cache are wiped and the whole atlas is reported dirty. Changed
 * rows accumulate until take_dirty hands them out and clears them.
 */
#include "app/text.h"

#include "app/embedded_assets.h"
#include "app/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>

namespace vorla::app {

// The packing keeps a free column and row around every glyph, so a bitmap this large never fits.
static constexpr uint32_t unplaceable_side = Text::atlas_side - 2;

Text::Text()
{
    std::span<uint8_t const> const faces[] = {
        embedded::barlow_medium(),
        embedded::barlow_semibold(),
        embedded::barlow_condensed_bold(),
    };
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        auto face = FontFace::load(faces[i]);
        if (!face) {
            // The faces are part of the executable; a failure here means a broken build.
            fmt::print(stderr, "font {}\n", face.error());
            std::exit(1);
        }
        m_fonts[i].emplace(std::move(face.value()));
    }
    m_atlas.assign(size_t(atlas_side) * atlas_side, 0);
    m_cache.reserve(1024);
}

uint32_t Text::pixel_size(float size)
{
    // Rounds to whole pixels: 12.4 gives 12, 0.3 gives 1 through the check below.
    float rounded = std::round(size);
    if (!(rounded >= 1.0f)) // below 1, and not a number
        return 1;
    // 2^32 is the first float the cast could not hold, so anything at or above it clamps to
    // UINT32_MAX.
    if (rounded >= 4294967296.0f)
        return UINT32_MAX;
    return uint32_t(rounded);
}

GlyphSlot Text::glyph(uint8_t font, char32_t ch, uint32_t px)
{
    if (font >= m_fonts.size())
        font = FONT_MEDIUM;
    GlyphKey key { font, ch, px };
    if (auto found = m_cache.find(key); found != m_cache.end())
        return found->second;

    auto& face = *m_fonts[font];
    RasterGlyph raster = face.rasterize(face.glyph_index(ch), px, unplaceable_side);
    ++m_rasterized;
    GlyphSlot slot = pack(raster);
    // pack may have cleared the cache just before, in which case this glyph becomes the first
    // entry of the fresh cache.
    m_cache.emplace(key, slot);
    return slot;
}

GlyphSlot Text::pack(RasterGlyph const& raster)
{
    uint32_t w = raster.width;
    uint32_t h = raster.height;
    // Each glyph leaves one free column after it: at x 1000 a 30-pixel glyph needs 1031 ≥ 1024, so
    // a new row starts one pixel below the tallest glyph of the current row.
    if (m_pack_x + w + 1 >= atlas_side) {
        m_pack_x = 1;
        m_pack_y = m_pack_y + m_row_height + 1;
        m_row_height = 0;
    }
    // Still no room below: every cached slot would point at pixels about to be overwritten, so the
    // cache goes with the pixels and packing restarts at (1, 1).
    if (m_pack_y + h + 1 >= atlas_side) {
        m_cache.clear();
        std::fill(m_atlas.begin(), m_atlas.end(), uint8_t(0));
        m_pack_x = 1;
        m_pack_y = 1;
        m_row_height = 0;
        m_dirty = RowRange { 0, atlas_side };
    }
    for (uint32_t row = 0; row < h; ++row)
        std::memcpy(&m_atlas[size_t(m_pack_y + row) * atlas_side + m_pack_x], raster.row(row), w);

    GlyphSlot slot { m_pack_x, m_pack_y, w, h, float(raster.xmin), float(raster.ymin), raster.advance };
    m_pack_x += w + 1;
    m_row_height = std::max(m_row_height, h);
    mark_dirty(m_pack_y, m_pack_y + h);
    return slot;
}

void Text::mark_dirty(uint32_t first, uint32_t end)
{
    // Ranges merge into one span that includes the rows between: 10..20 then 40..52 gives 10..52.
    if (m_dirty)
        m_dirty = RowRange { std::min(m_dirty->first, first), std::max(m_dirty->end, end) };
    else
        m_dirty = RowRange { first, end };
}

std::optional<RowRange> Text::take_dirty()
{
    return std::exchange(m_dirty, std::nullopt);
}

template<class Sink>
float Text::run(uint8_t font, float size, std::string_view text, Sink&& sink)
{
    if (text.empty())
        return 0;
    if (font >= m_fonts.size())
        font = FONT_MEDIUM;
    uint32_t px = pixel_size(size);
    auto const& face = *m_fonts[font];
    float em_scale = float(px) / face.units_per_em();
    auto ascent = face.ascent();
    // Without an ascent the baseline sits at 0.8 of the pixel size; with one, e.g. 1800 of 2048
    // units at 20 px, it sits at about 17.6.
    float baseline = ascent ? float(px) * *ascent / face.units_per_em() : 0.8f * float(px);
    bool kerned = face.has_kern_table();

    float pen = 0;
    uint32_t previous_glyph = 0;
    size_t position = 0;
    for (bool first = true; position < text.size(); first = false) {
        char32_t ch = next_scalar(text, position);
        // The first glyph gets no kerning; afterwards each pair uses the previous glyph's index,
        // which is only tracked when kerning applies.
        if (kerned) {
            uint32_t glyph_index = face.glyph_index(ch);
            if (!first)
                pen += float(face.kerning(previous_glyph, glyph_index).value_or(0)) * em_scale;
            previous_glyph = glyph_index;
        }
        GlyphSlot slot = glyph(font, ch, px);
        sink(slot, pen, baseline);
        pen += slot.advance;
    }
    return pen;
}

float Text::layout(uint8_t font, float size, std::string_view text, std::vector<GlyphQuad>& out)
{
    return run(font, size, text, [&](GlyphSlot const& slot, float pen, float baseline) {
        // Blank glyphs such as spaces add no quad, but run still adds their advance.
        if (slot.w == 0 || slot.h == 0)
            return;
        constexpr float side = float(atlas_side);
        // y puts the bitmap's top below the run's top: baseline 16, ymin -4 and height 14 give y
        // 6, so the bitmap ends 4 pixels below the baseline.
        out.push_back(GlyphQuad {
            float(slot.x) / side, float(slot.y) / side, float(slot.x + slot.w) / side, float(slot.y + slot.h) / side,
            pen + slot.xmin, baseline - slot.ymin - float(slot.h), float(slot.w), float(slot.h) });
    });
}

float Text::measure(uint8_t font, float size, std::string_view text)
{
    return run(font, size, text, [](GlyphSlot const&, float, float) {});
}

}
