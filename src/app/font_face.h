#pragma once

// One TrueType face read from memory and rasterised by FreeType: the few operations the
// text layout needs (glyph lookup, kern-table kerning, line metrics, coverage bitmaps).

#include "core/result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace vorla::app {

// A rasterised glyph. The bitmap belongs to the face and stays valid until its next rasterize.
struct RasterGlyph {
    int32_t xmin { 0 }; // left edge from the pen, pixels
    int32_t ymin { 0 }; // bottom edge from the baseline, pixels, up positive
    uint32_t width { 0 };
    uint32_t height { 0 };
    float advance { 0 }; // pixels
    uint8_t const* top_row { nullptr };
    std::ptrdiff_t pitch { 0 }; // bytes from one row to the next one down

    uint8_t const* row(uint32_t index) const { return top_row + std::ptrdiff_t(index) * pitch; }
};

class FontFace {
public:
    // `bytes` must outlive the face (the embedded fonts live for the whole process).
    static Result<FontFace, std::string> load(std::span<uint8_t const> bytes);

    FontFace(FontFace&&) noexcept;
    FontFace& operator=(FontFace&&) noexcept;
    ~FontFace();

    // 0 when the face lacks the character.
    uint32_t glyph_index(char32_t) const;
    bool has_kern_table() const;
    // The pair's value in font units from the TrueType kern table; none without one.
    std::optional<int32_t> kerning(uint32_t left_glyph, uint32_t right_glyph) const;
    // The ascent in font units, when the face has horizontal line metrics.
    std::optional<float> ascent() const;
    float units_per_em() const;

    // Rasterises `glyph` at `px` pixels per em. A glyph whose bitmap would be `max_side`
    // pixels or more in either direction is measured but not rasterised (width and height 0),
    // so an absurd size never allocates an absurd bitmap.
    RasterGlyph rasterize(uint32_t glyph, uint32_t px, uint32_t max_side);

private:
    struct Handles;
    explicit FontFace(std::unique_ptr<Handles>);
    std::unique_ptr<Handles> m_handles;
};

}
