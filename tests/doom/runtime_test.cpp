/*
 * Tests the engine's own C runtime: string comparison and copying, atoi, a printf-style formatter
 * and sscanf. Most formatting cases go through the local format helper, which writes into a
 * 256-byte buffer with engine::vsnprintf and checks that the returned length matches the text
 * actually written. Truncation and the reported full length are checked separately, by calling
 * snprintf on a 4-byte buffer. The scan cases check the count of assigned fields, and that targets
 * the scan never reached keep their earlier values.
 */
#include "doom/engine/system/rt_format.h"
#include "doom/engine/system/rt_string.h"
#include "doom/host.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

namespace engine = vorla::doom::engine;

namespace {

// No format check here: the cases exercise the engine's own length rules ("%ld" is 32-bit).
std::string format(char const* pattern, ...)
{
    // Every pattern tested here formats to fewer than 256 bytes. A longer result would be cut, and
    // the length check below would fail.
    char buffer[256];
    va_list arguments;
    va_start(arguments, pattern);
    int length = engine::vsnprintf(buffer, sizeof buffer, pattern, arguments);
    va_end(arguments);
    // vsnprintf returns the length it would write. Matching it against the buffer's string length
    // shows the output was whole and the terminator sits at that count.
    EXPECT_EQ(length, int(std::string(buffer).size())) << pattern;
    return buffer;
}

}

TEST(RuntimeStrings, CompareOnUnsignedBytesAndFoldAsciiOnly)
{
    EXPECT_EQ(engine::strcmp("abc", "abc"), 0);
    EXPECT_GT(engine::strcmp("\xE9", "a"), 0); // unsigned: 0xE9 > 'a'
    EXPECT_LT(engine::strncmp("abcx", "abdx", 4), 0);
    EXPECT_EQ(engine::strncmp("abcx", "abdx", 2), 0);
    EXPECT_EQ(engine::strcasecmp("PlayPal", "PLAYPAL"), 0);
    // The result is a difference of folded bytes: 'B' becomes 'b', so the result is 'a' - 'b' =
    // -1.
    EXPECT_EQ(engine::strcasecmp("a", "B"), 'a' - 'b');
    EXPECT_NE(engine::strcasecmp("\xC9", "\xE9"), 0); // no folding beyond ASCII
    EXPECT_EQ(engine::strncasecmp("E1M1xyz", "e1m1abc", 4), 0);

    char const* path = "a/b/c.wad";
    EXPECT_EQ(engine::strrchr(path, '/'), path + 3);
    EXPECT_EQ(engine::strrchr(path, 0), path + 9);
    EXPECT_EQ(engine::strrchr(path, 'z'), nullptr);

    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    engine::strncpy(buffer, "ab", 6);
    // strncpy pads with zeros up to its count of 6, and leaves bytes 6 and 7 as 'x'.
    EXPECT_EQ(std::string(buffer, 8), std::string("ab\0\0\0\0xx", 8));

    char* copy = engine::strdup("hello");
    EXPECT_STREQ(copy, "hello");
    vorla::doom::host_free(copy);
}

TEST(RuntimeStrings, AtoiSkipsSpaceTakesSignAndWraps)
{
    EXPECT_EQ(engine::atoi("  -42abc"), -42);
    EXPECT_EQ(engine::atoi("\t\n+17"), 17);
    EXPECT_EQ(engine::atoi("x5"), 0);
    // 4294967297 is 2^32 + 1, which wraps to 1 in 32 bits.
    EXPECT_EQ(engine::atoi("4294967297"), 1);
}

TEST(RuntimeFormat, Integers)
{
    EXPECT_EQ(format("%d|%i|%u", -5, 7, 4000000000u), "-5|7|4000000000");
    EXPECT_EQ(format("%08x|%#x|%#o|%#X", 255, 255, 8, 0xABu), "000000ff|0xff|010|0XAB");
    EXPECT_EQ(format("%#x|%#o", 0, 0), "0|0");
    EXPECT_EQ(format("%+d|% d|%+d", 3, 3, -3), "+3| 3|-3");
    EXPECT_EQ(format("%5d|%-5d|%05d|%-05d", 42, 42, -42, 42), "   42|42   |-0042|42   ");
    // With a precision given, the '0' flag is ignored: "%08.3d" pads "007" with spaces. "%.0d" of
    // 0 prints no digits.
    EXPECT_EQ(format("%.3d|%08.3d|%.0d|%.0d", 7, 7, 0, 1), "007|     007||1");
    // A negative width from '*' left-justifies: -4 gives "1   ".
    EXPECT_EQ(format("%*d|%*d|%.*d", 4, 1, -4, 1, 3, 9), "   1|1   |009");
    EXPECT_EQ(format("%lld|%llx|%zu", int64_t(-1) << 40, uint64_t(1) << 36, size_t(1) << 33),
        "-1099511627776|1000000000|8589934592");
    EXPECT_EQ(format("%ld|%jd|%hd", 5, 6, 7), "5|6|7"); // one 'l', 'j', 'h': still 32-bit
}

TEST(RuntimeFormat, TextCharactersPointersAndUnknowns)
{
    EXPECT_EQ(format("[%s|%.2s|%5s|%-5s]", "doom", "doom", "ab", "ab"), "[doom|do|   ab|ab   ]");
    EXPECT_EQ(format("%s", static_cast<char const*>(nullptr)), "(null)");
    EXPECT_EQ(format("%c%c%3c", 'o', 'k', '!'), "ok  !");
    EXPECT_EQ(format("%p", reinterpret_cast<void*>(uintptr_t(0x1234abcd))), "0x1234abcd");
    EXPECT_EQ(format("100%%"), "100%");
    char buffer[16];
    char const* unknown = "%q%w"; // not a literal, so the compiler's format check stays quiet
    engine::snprintf(buffer, sizeof buffer, unknown, 1);
    EXPECT_STREQ(buffer, "%q%w");
}

TEST(RuntimeFormat, FloatsAreFixedDecimals)
{
    EXPECT_EQ(format("%5.2f", -1.005), "-1.00");
    // 2.5 becomes 3, so halves round away from zero rather than to even.
    EXPECT_EQ(format("%.0f", 2.5), "3");
    EXPECT_EQ(format("%f", 0.1), "0.100000");
    EXPECT_EQ(format("%e|%g", 1234.5, 0.25), "1234.500000|0.250000");
    EXPECT_EQ(format("%.2f", 9.999), "10.00"); // the fraction carries into the whole part
    EXPECT_EQ(format("%.12f", 0.5), "0.500000000"); // precision at most 9
    EXPECT_EQ(format("%+.1f|%8.3f|%-8.1f|", 1.25, 3.14159, 2.0), "+1.3|   3.142|2.0     |");
}

TEST(RuntimeFormat, BoundedOutputReportsTheFullLength)
{
    char buffer[4] = { 'x', 'x', 'x', 'x' };
    // 5 is the length of "12345"; only "123" and the terminator fit in 4 bytes.
    EXPECT_EQ(engine::snprintf(buffer, 4, "%d", 12345), 5);
    EXPECT_STREQ(buffer, "123");
    EXPECT_EQ(engine::snprintf(buffer, 0, "%d", 12345), 5);
    EXPECT_STREQ(buffer, "123"); // size 0 writes nothing
    EXPECT_EQ(engine::snprintf(buffer, 1, "abc"), 3);
    EXPECT_STREQ(buffer, "");
}

TEST(RuntimeScan, NumbersTextAndLiterals)
{
    int32_t a = 0, b = 0;
    unsigned hex = 0;
    // The pattern's " 0x" skips the space and matches the prefix, so %x reads "1F" as 31.
    EXPECT_EQ(engine::sscanf(" 0x1F", " 0x%x", &hex), 1);
    EXPECT_EQ(hex, 31u);
    EXPECT_EQ(engine::sscanf("12abc", " %d", &a), 1);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(engine::sscanf("-7,  +9", "%d,%d", &a, &b), 2);
    EXPECT_EQ(a, -7);
    EXPECT_EQ(b, 9);
    int32_t c = 0;
    // %i takes its base from the prefix: 0x10 is 16, 010 is octal 8, and 10 is decimal.
    EXPECT_EQ(engine::sscanf("0x10 010 10", "%i %i %i", &a, &b, &c), 3);
    EXPECT_EQ(a, 16);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(c, 10);
    EXPECT_EQ(engine::sscanf("0xAB", "%x", &hex), 1);
    EXPECT_EQ(hex, 0xABu);
    EXPECT_EQ(engine::sscanf("777", "%o", &hex), 1);
    EXPECT_EQ(hex, 0777u);
    // Width 3 stops the first field at "123"; the second reads the remaining "45".
    EXPECT_EQ(engine::sscanf("12345", "%3d%d", &a, &b), 2);
    EXPECT_EQ(a, 123);
    EXPECT_EQ(b, 45);

    char word[16] = {};
    char letter = 0;
    EXPECT_EQ(engine::sscanf("  map01 x", "%s %c", word, &letter), 2);
    EXPECT_STREQ(word, "map01");
    EXPECT_EQ(letter, 'x');
    EXPECT_EQ(engine::sscanf("abcdef", "%3s", word), 1);
    EXPECT_STREQ(word, "abc");
}

TEST(RuntimeScan, StopsAtTheFirstMismatch)
{
    int32_t a = 99, b = 99;
    EXPECT_EQ(engine::sscanf("abc", "%d", &a), 0);
    EXPECT_EQ(a, 99);
    // ',' fails against ';', so only a is assigned and b keeps 99.
    EXPECT_EQ(engine::sscanf("5;6", "%d,%d", &a, &b), 1);
    EXPECT_EQ(b, 99);
    EXPECT_EQ(engine::sscanf("", " %d", &a), 0);
    // "%%" matches the trailing '%' but assigns nothing, so the count stays 1.
    EXPECT_EQ(engine::sscanf("100%", "%d%%", &a), 1);
    EXPECT_EQ(engine::sscanf("-", "%d", &a), 0);
    char letter = 0;
    EXPECT_EQ(engine::sscanf("", "%c", &letter), 0);
}
