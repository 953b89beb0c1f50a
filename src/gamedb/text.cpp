/*
 * UTF-8 handling built on one validator. sequence_length classifies the bytes at a position.
 * utf8_lossy uses it to copy or replace them, and trim_white_space uses it with decode to test the
 * characters at each end.
 */
#include "gamedb/text.h"

#include <cstdint>

namespace vorla::gamedb {

std::string ascii_lowercase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = ascii_lower(c);
    return lower;
}

std::optional<std::string> lowercase_extension(std::string_view name)
{
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    // "game.NES" gives "nes"; "game." gives an empty string.
    return ascii_lowercase(name.substr(dot + 1));
}

// Length of the well-formed UTF-8 sequence at `at`, or the length of its maximal
// ill-formed subpart as a negative number.
static int sequence_length(std::string_view bytes, size_t at)
{
    // Callers keep at < size, so the lead byte is always readable; only the trailing bytes are
    // bounds-checked below.
    auto byte = [&](size_t i) { return uint8_t(bytes[i]); };
    uint8_t lead = byte(at);
    if (lead < 0x80)
        return 1;
    int length;
    uint8_t low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        // Stray continuation bytes 0x80–0xBF, and 0xC0, 0xC1 and 0xF5–0xFF, never begin a
        // sequence, so that one byte alone is replaced.
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        // A sequence cut off by the end counts its valid bytes as one ill-formed subpart: a
        // trailing E2 82 gives -2.
        if (at + i >= bytes.size())
            return -i;
        uint8_t next = byte(at + i);
        // Only the second byte has the narrowed range. E0 9F is refused at i = 1 because 9F is
        // below A0, giving -1.
        uint8_t lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
        if (next < lo || next > hi)
            return -i;
    }
    return length;
}

std::string utf8_lossy(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        int length = sequence_length(bytes, at);
        if (length > 0) {
            text.append(bytes.substr(at, size_t(length)));
            at += size_t(length);
        } else {
            text.append("\xEF\xBF\xBD");
            // The whole maximal subpart costs one U+FFFD, so E2 82 41 becomes U+FFFD followed by
            // "A".
            at += size_t(-length);
        }
    }
    return text;
}

static bool is_white_space(char32_t c)
{
    constexpr char32_t others[] { 0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000 };
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || (c >= 0x2000 && c <= 0x200A))
        return true;
    for (char32_t other : others)
        if (other == c)
            return true;
    return false;
}

// Decodes the well-formed sequence at `at` of `length` bytes.
static char32_t decode(std::string_view text, size_t at, int length)
{
    auto byte = [&](size_t i) { return char32_t(uint8_t(text[at + i])); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

std::string_view trim_white_space(std::string_view text)
{
    // From the front, character by character.
    size_t begin = 0;
    while (begin < text.size()) {
        int length = sequence_length(text, begin);
        if (length <= 0 || !is_white_space(decode(text, begin, length)))
            break;
        begin += size_t(length);
    }
    // From the back: find each character's start by skipping continuation bytes.
    size_t end = text.size();
    while (end > begin) {
        size_t start = end - 1;
        // Steps back over at most three continuation bytes, the most a four-byte character has,
        // and never before begin.
        while (start > begin && (uint8_t(text[start]) & 0xC0) == 0x80 && end - start < 4)
            --start;
        int length = sequence_length(text, start);
        // Stops unless the bytes found form one whole character ending exactly at end; a stray
        // continuation byte fails this test.
        if (length <= 0 || start + size_t(length) != end || !is_white_space(decode(text, start, length)))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}
