#pragma once

// The front end's lettering: three embedded faces, a glyph cache over one 1024 x 1024
// coverage atlas, and single-line layout of UTF-8 strings into glyph quads.

#include "app/font_face.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorla::app {

// Font indices.
inline constexpr uint8_t FONT_MEDIUM = 0;
inline constexpr uint8_t FONT_SEMIBOLD = 1;
inline constexpr uint8_t FONT_CONDENSED_BOLD = 2;

struct GlyphKey {
    uint8_t font { 0 };
    char32_t ch { 0 };
    uint32_t px { 0 };

    bool operator==(GlyphKey const&) const = default;
};

// Where a rasterised glyph sits in the atlas and how it stands on the pen.
struct GlyphSlot {
    uint32_t x { 0 };
    uint32_t y { 0 };
    uint32_t w { 0 };
    uint32_t h { 0 };
    float xmin { 0 }; // bitmap left edge from the pen
    float ymin { 0 }; // bitmap bottom edge from the baseline, up positive
    float advance { 0 };

    bool operator==(GlyphSlot const&) const = default;
};

// One laid-out glyph: its atlas rectangle and its place relative to the run's top-left.
struct GlyphQuad {
    float u0 { 0 }, v0 { 0 }, u1 { 0 }, v1 { 0 };
    float x { 0 }, y { 0 }, w { 0 }, h { 0 };
};

// Atlas rows first..end (exclusive).
struct RowRange {
    uint32_t first { 0 };
    uint32_t end { 0 };

    bool operator==(RowRange const&) const = default;
};

class Text {
public:
    static constexpr uint32_t atlas_side = 1024;

    // Loads the three embedded faces; a face that will not load ends the program.
    Text();

    GlyphSlot glyph(uint8_t font, char32_t ch, uint32_t px);
    // Appends one quad per visible glyph to `out` and returns the run's advance in pixels.
    float layout(uint8_t font, float size, std::string_view text, std::vector<GlyphQuad>& out);
    // The advance layout would return, without quads (it still rasterises and caches).
    float measure(uint8_t font, float size, std::string_view text);

    // The rows changed since the last call, leaving none.
    std::optional<RowRange> take_dirty();
    std::span<uint8_t const> atlas() const { return m_atlas; }

    // The whole-pixel size a text size lays out at.
    static uint32_t pixel_size(float size);

    // For tests and statistics.
    uint64_t rasterized_count() const { return m_rasterized; }
    size_t cached_count() const { return m_cache.size(); }

private:
    struct KeyHash {
        size_t operator()(GlyphKey const& key) const
        {
            return std::hash<uint64_t> {}((uint64_t(key.px) << 32) ^ (uint64_t(key.ch) << 2) ^ key.font);
        }
    };

    template<class Sink>
    float run(uint8_t font, float size, std::string_view text, Sink&& sink);
    GlyphSlot pack(RasterGlyph const&);
    void mark_dirty(uint32_t first, uint32_t end);

    std::array<std::optional<FontFace>, 3> m_fonts;
    std::vector<uint8_t> m_atlas;
    std::unordered_map<GlyphKey, GlyphSlot, KeyHash> m_cache;
    std::optional<RowRange> m_dirty;
    uint32_t m_pack_x { 1 };
    uint32_t m_pack_y { 1 };
    uint32_t m_row_height { 0 };
    uint64_t m_rasterized { 0 };
};

}
