/*
 * Decodes one UTF-8 scalar per call: the lead byte fixes the length and payload bits, and each
 * continuation byte adds six bits after a range check that only the first continuation narrows.
 */
#include "app/utf8.h"

#include <cstdint>

namespace vorla::app {

char32_t next_scalar(std::string_view text, size_t& position)
{
    auto byte_at = [&](size_t index) { return uint8_t(text[index]); };
    uint8_t lead = byte_at(position);
    // ASCII is its own value and takes one byte.
    if (lead < 0x80) {
        ++position;
        return lead;
    }

    size_t continuation_count;
    char32_t value;
    // The first continuation byte's range excludes overlongs, surrogates and values past U+10FFFF.
    uint8_t low = 0x80, high = 0xBF;
    // For example C3 A9: value starts at 0x03, then (0x03 << 6) | 0x29 gives U+00E9, and position
    // advances by 2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation_count = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuation_count = 2;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuation_count = 3;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // Leads 0x80–0xC1 and 0xF5–0xFF start no valid sequence and take one byte.
        ++position;
        return replacement_character;
    }

    for (size_t i = 1; i <= continuation_count; ++i) {
        // A sequence cut short by the end consumes the rest of the text.
        if (position + i >= text.size()) {
            position = text.size();
            return replacement_character;
        }
        uint8_t byte = byte_at(position + i);
        if (byte < low || byte > high) {
            // The bad byte is not consumed, so it starts the next call: E2 82 41 gives U+FFFD,
            // advances 2, then reads 0x41.
            position += i;
            return replacement_character;
        }
        value = (value << 6) | (byte & 0x3F);
        // Only the first continuation has a narrowed range.
        low = 0x80;
        high = 0xBF;
    }
    position += continuation_count + 1;
    return value;
}

}
