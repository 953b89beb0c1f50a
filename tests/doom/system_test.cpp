/*
 * Checks the engine's system layer against its host: the controllable millisecond clock and the
 * 35-per-second tic count taken from it, fatal errors that carry the console log, the log's
 * trimming when full, centred console lines, reads from the DOS memory image, and the string, file
 * and command-line helpers. Several tests first call host_take_log to empty the shared console
 * log, so each comparison sees only its own output. The argument test points the global argument
 * list at its own entries and clears it again at the end.
 */
#include "doom/engine/system/i_clock.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/mf_file.h"
#include "doom/host.h"

#include "engine_support.h"

#include <gtest/gtest.h>

#include <string>

using vorla::doom::host_free;
using vorla::doom::host_take_log;

// Inside the engine's namespace, so its stream functions win over the platform's.
namespace vorla::doom::engine {

TEST(TicClock, CountsFromTheFirstReading)
{
    // The clock starts at 1 ms; the first reading fixes the base there.
    EXPECT_EQ(I_TicCount(), 0);
    // Once the base is fixed, start + n puts the clock n ms past the first reading. At 28 ms, 28 x
    // 35 = 980 thousandths of a tic, which is still tic 0.
    uint64_t start = I_ClockMs();
    I_RaiseClock(start + 28);
    EXPECT_EQ(I_TicCount(), 0);
    I_AdvanceClock(1);
    EXPECT_EQ(I_TicCount(), 1); // 29 x 35 = 1015
    EXPECT_EQ(I_MsSinceStart(), 29);
    I_AdvanceClock(0);
    EXPECT_EQ(I_ClockMs(), start + 30); // 0 still moves it
    I_RaiseClock(start + 10);
    EXPECT_EQ(I_ClockMs(), start + 30); // never back
    // From 30 ms, 970 more makes 1000 ms, and 1000 x 35 / 1000 = 35 tics.
    I_SleepMs(970);
    EXPECT_EQ(I_TicCount(), 35);
}

TEST(TicClock, CountsOnPastEveryWrap)
{
    // Recovers the time of the first reading, which an earlier test may already have fixed, so
    // each reading below is measured from it.
    uint64_t base = I_ClockMs() - uint64_t(I_MsSinceStart());
    struct Reading {
        uint64_t ms; // since the first reading
        int64_t tics;
    };
    // Tics are ms x 35 / 1000 rounded down. 122,713,351 x 35 = 4,294,967,285 still fits in 32
    // bits; 122,713,352 x 35 = 4,294,967,320 does not, yet the count must still read 4,294,967.
    // 122,713,372 x 35 = 4,294,968,020 gives the next tic.
    Reading const readings[] = {
        { 122'713'351, 4'294'967 },            // the last ms whose count fits a 32-bit product of ms x 35
        { 122'713'352, 4'294'967 },
        { 122'713'372, 4'294'968 },
        { 4'294'967'296, 150'323'855 },        // past a 32-bit millisecond count (49.7 days)
        { 61'356'675'658, 2'147'483'648 },     // past a signed 32-bit tic count (710 days)
        { 1'000'000'000'000'000, 35'000'000'000'000 },
    };
    for (Reading const& reading : readings) {
        // The clock never moves back, so these readings must stay in increasing order.
        I_RaiseClock(base + reading.ms);
        EXPECT_EQ(I_MsSinceStart(), int64_t(reading.ms));
        EXPECT_EQ(I_TicCount(), reading.tics) << reading.ms << " ms";
    }
}

TEST(FatalError, StopsWithTheMessageAndTheConsoleLog)
{
    // Empties the log so the error text holds only the line printed next.
    host_take_log();
    printf("W_Init: Init WADfiles.\n");
    // The fatal text is the prefixed message and a newline, followed by the console log gathered
    // so far.
    std::string text = vorla::test::engine_fatal_text([] { I_FatalError("W_GetNumForName: %s not found!", "MAP99"); });
    EXPECT_EQ(text, "DOOM error: W_GetNumForName: MAP99 not found!\nW_Init: Init WADfiles.\n");
    EXPECT_EQ(host_take_log(), ""); // the log went with the error

    // A 700-character message comes out cut to 511 characters.
    std::string long_message(700, 'm');
    text = vorla::test::engine_fatal_text([&] { I_FatalError("%s", long_message.c_str()); });
    EXPECT_EQ(text, "DOOM error: " + std::string(511, 'm') + "\n");

    // An invalid UTF-8 byte in the message comes out as the three-byte replacement character.
    text = vorla::test::engine_fatal_text([] { I_FatalError("bad byte \xff here"); });
    EXPECT_EQ(text, "DOOM error: bad byte \xEF\xBF\xBD here\n");
}

TEST(ConsoleLog, KeepsItsLastHalfWhenFull)
{
    host_take_log();
    // These 40000 bytes are meant to be trimmed away from the front once the next write overflows
    // the log.
    std::string chunk(40000, 'a');
    vorla::doom::host_log_write(chunk.data(), chunk.size());
    std::string tail = "\xC3\xA9" + std::string(32767, 'b'); // cut would fall inside "é"
    vorla::doom::host_log_write(tail.data(), tail.size());
    // The trim point lands inside the two-byte é, so the kept text starts after it and holds only
    // the 'b' bytes.
    std::string log = host_take_log();
    EXPECT_EQ(log, std::string(32767, 'b'));
}

TEST(Console, BannerAndSeparator)
{
    host_take_log();
    // The 11-character line is padded with 30 spaces. The 71-character line gets no padding, and
    // the separator is 75 '=' signs.
    I_PrintCentered("Morvane 0.1");
    I_PrintCentered(std::string(71, 'x').c_str());
    I_PrintSeparator();
    EXPECT_EQ(host_take_log(), std::string(30, ' ') + "Morvane 0.1\n" + std::string(71, 'x') + "\n" + std::string(75, '=') + "\n");
}

TEST(DosMemory, DefaultImageReadsLittleEndian)
{
    int32_t word = 0;
    // A successful read returns 1 and assembles the bytes little-endian into the destination.
    EXPECT_EQ(I_DosMemoryRead(0, &word, 4), 1);
    EXPECT_EQ(word, 0x00199257);
    int16_t half = 0;
    EXPECT_EQ(I_DosMemoryRead(4, &half, 2), 1);
    EXPECT_EQ(half, 0x06F4);
    uint8_t byte = 0xAA;
    EXPECT_EQ(I_DosMemoryRead(9, &byte, 1), 1);
    EXPECT_EQ(byte, 0);
    // A length of 3 is refused with 0.
    EXPECT_EQ(I_DosMemoryRead(0, &word, 3), 0);
    EXPECT_EQ(I_DosMemoryRead(8, &word, 4), 1); // past the image: zeros
    EXPECT_EQ(word, 0x16);
}

TEST(StringHelpers, CopyJoinSuffixAndFormat)
{
    char buffer[8];
    // A source that does not fit returns 0 but still copies what fits, with a terminator: 3
    // characters into 4 bytes. A size of 0 also returns 0.
    EXPECT_EQ(M_CopyString(buffer, "abcdef", 4), 0);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(M_CopyString(buffer, "abc", 4), 1);
    EXPECT_EQ(M_CopyString(buffer, "abc", 0), 0);

    // The join takes a null-terminated list of parts and returns a new string, which host_free
    // releases.
    char* joined = M_StringJoin("a", "/", "bc", nullptr);
    EXPECT_STREQ(joined, "a/bc");
    host_free(joined);
    char* temp = M_TempPath("x.tmp");
    EXPECT_STREQ(temp, "/tmp/x.tmp");
    host_free(temp);

    // Suffixes match case-sensitively, and a string shorter than the suffix never matches.
    EXPECT_EQ(M_HasSuffix("demo.lmp", ".lmp"), 1);
    EXPECT_EQ(M_HasSuffix("demo.LMP", ".lmp"), 0);
    EXPECT_EQ(M_HasSuffix("mp", ".lmp"), 0);

    // Returns the characters actually written, not the untruncated length: 10 digits into 8 bytes
    // gives 7.
    EXPECT_EQ(M_Format(buffer, sizeof buffer, "%d", 1234567890), 7);
    EXPECT_STREQ(buffer, "1234567");
    EXPECT_EQ(M_Format(buffer, sizeof buffer, "%d", 42), 2);
    EXPECT_EQ(M_Format(buffer, 0, "%d", 42), 0);
}

TEST(StringHelpers, ParseNumberAcceptsThreeBases)
{
    struct Case {
        char const* text;
        int32_t ok;
        int32_t value;
    };
    // Hex takes either case of 0x, and a leading 0 means octal (017 = 15). Leading spaces and a
    // sign are accepted. On failure the value keeps its -99.
    Case const cases[] = {
        { "0x1F", 1, 31 }, { "0X10", 1, 16 }, { "017", 1, 15 }, { " 42", 1, 42 }, { "-3", 1, -3 }, { "0", 1, 0 },
        { "zz", 0, -99 },
    };
    for (auto const& c : cases) {
        int32_t value = -99;
        EXPECT_EQ(M_ParseNumber(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(StringHelpers, PathToLumpName)
{
    host_take_log();
    char name[8];
    // The directory and extension are dropped, and the rest is upper-cased and zero-padded to 8
    // bytes with no warning.
    M_PathToLumpName("demos/mydem.lmp", name);
    EXPECT_EQ(std::string(name, 8), std::string("MYDEM\0\0\0", 8));
    EXPECT_EQ(host_take_log(), "");
    // A name over 8 characters fills all 8 bytes with no terminator and logs a warning.
    M_PathToLumpName("abcdefghijkl.lmp", name);
    EXPECT_EQ(std::string(name, 8), "ABCDEFGH");
    EXPECT_EQ(host_take_log(), "Warning: Truncated 'abcdefghijkl.lmp' lump name to 'ABCDEFGH'.\n");
}

TEST(FileHelpers, WholeFilesAndLengths)
{
    EXPECT_EQ(M_HaveFile("helper.bin"), 0);
    // The file is written under a directory but found by its bare name in upper case, so lookups
    // ignore both the directory and case.
    EXPECT_EQ(M_WriteWholeFile("dir/helper.bin", "12345", 5), 1);
    EXPECT_EQ(M_HaveFile("HELPER.BIN"), 1);
    MemStream* stream = fopen("helper.bin", "rb");
    // M_FileLength must report the whole length and leave the read position where it was.
    fseek(stream, 2, SEEK_FROM_START);
    EXPECT_EQ(M_FileLength(stream), 5);
    EXPECT_EQ(ftell(stream), 2);
    fclose(stream);
}

TEST(Arguments, FindIgnoresCaseAndNeedsValues)
{
    char const* entries[] = { "doom", "-iwad", "doom1.wad", "-SKILL", "4", "-warp" };
    // Points the global argument list at a local array; it is cleared at the end so no later test
    // sees these entries.
    arg_count = 6;
    arg_values = const_cast<char**>(entries);
    EXPECT_EQ(M_FindArg("-skill"), 3);
    EXPECT_EQ(M_FindArgWithValues("-skill", 1), 3);
    EXPECT_EQ(M_FindArgWithValues("-warp", 1), 0); // no value after it
    EXPECT_EQ(M_FindArg("-warp"), 5);
    EXPECT_EQ(M_HasArg("doom"), 0); // entry 0 is never an option
    EXPECT_EQ(M_HasArg("-iwad"), 1);
    arg_count = 0;
    arg_values = nullptr;
}

}
