#include "app/utf8.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vorla::app;

static std::vector<char32_t> decode(std::string_view text)
{
    std::vector<char32_t> scalars;
    size_t position = 0;
    while (position < text.size())
        scalars.push_back(next_scalar(text, position));
    return scalars;
}

TEST(Utf8, DecodesValidAndReplacesMalformed)
{
    char32_t const bad = replacement_character;
    struct Case {
        std::string_view bytes;
        std::vector<char32_t> scalars;
    };
    Case const cases[] = {
        { "A", { 'A' } },
        { "\xC3\xA4\xE2\x80\xA6\xF0\x9F\x8E\xAE", { 0xE4, 0x2026, 0x1F3AE } },
        { "\xC0\xAF", { bad, bad } }, // overlong
        { "\xE0\x80\xAF", { bad, bad, bad } }, // overlong three-byte form
        { "\xED\xA0\x80", { bad, bad, bad } }, // surrogate
        { "\xF4\x90\x80\x80", { bad, bad, bad, bad } }, // beyond U+10FFFF
        { "\xF5", { bad } },
        { "\x80" "A", { bad, 'A' } }, // stray continuation
        { "\xE2\x80" "A", { bad, 'A' } }, // cut short: the prefix is one error
        { "\xF0\x9F\x8E", { bad } }, // cut short by the end
    };
    for (auto const& test : cases)
        EXPECT_EQ(decode(test.bytes), test.scalars) << testing::PrintToString(std::string(test.bytes));
}

TEST(Utf8, NeverReadsPastTheEnd)
{
    // Exactly sized heap buffers, so the sanitizer build catches any read beyond them.
    for (std::string_view text : { "\xE2", "\xE2\x82", "\xF0\x9F\x8E", "A\xC3" }) {
        auto buffer = std::make_unique<char[]>(text.size());
        std::copy(text.begin(), text.end(), buffer.get());
        auto scalars = decode(std::string_view(buffer.get(), text.size()));
        EXPECT_EQ(scalars.back(), replacement_character);
    }
}
