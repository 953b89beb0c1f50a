/*
 * Tests the engine's in-memory file store, the stdio-like stream calls built on it and the save
 * blob that packs its writable files. contents() reads a file straight from the store, while
 * write_text() goes through fopen, fwrite and fclose as the engine does. blob_of() builds the
 * expected blob by hand: "VDS1", a 4-byte little-endian record count, then for each record a
 * 1-byte name length, the name, a 4-byte little-endian data length and the data. Files stay in the
 * store from one test to the next, so tests use their own names or first drop every writable file.
 */
#include "doom/engine/system/mf_blob.h"
#include "doom/engine/system/mf_file.h"
#include "doom/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Inside the engine's namespace, so its stream functions win over the platform's.
namespace vorla::doom::engine {

namespace {

std::string contents(char const* path)
{
    // A distinct "<missing>" lets a test tell an absent file from an empty one.
    MemFile* file = MF_Find(path);
    if (!file)
        return "<missing>";
    // The data is not NUL-terminated: exactly file->length bytes are taken.
    return std::string(reinterpret_cast<char const*>(MF_Data(file)), file->length);
}

void write_text(char const* path, char const* mode, std::string const& text)
{
    MemStream* stream = fopen(path, mode);
    // ASSERT in a void helper only leaves the helper; the calling test goes on.
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(fwrite(text.data(), 1, text.size(), stream), text.size());
    fclose(stream);
}

// The count is passed separately, so a blob can claim more records than it holds.
std::vector<uint8_t> blob_of(std::vector<std::pair<std::string, std::string>> const& records, uint32_t count)
{
    std::vector<uint8_t> blob { 'V', 'D', 'S', '1' };
    for (int i = 0; i < 4; ++i)
        blob.push_back(uint8_t(count >> (8 * i)));
    for (auto const& [name, data] : records) {
        blob.push_back(uint8_t(name.size()));
        blob.insert(blob.end(), name.begin(), name.end());
        for (int i = 0; i < 4; ++i)
            blob.push_back(uint8_t(data.size() >> (8 * i)));
        blob.insert(blob.end(), data.begin(), data.end());
    }
    return blob;
}

}

TEST(MemoryFiles, PathsReduceToTheLowerCasedBaseName)
{
    // The directory and the case are dropped, so this becomes "save0.dsg".
    write_text("C:\\Games\\Doom\\SAVE0.DSG", "wb", "one");
    EXPECT_EQ(contents("save0.dsg"), "one");
    EXPECT_EQ(contents("./saves/Save0.dsg"), "one");
    EXPECT_EQ(MF_Find("C:\\Games\\Doom\\SAVE0.DSG"), MF_Find("save0.dsg"));

    std::string long_name(80, 'A');
    write_text(long_name.c_str(), "wb", "x");
    // An 80-character name is cut to 63 characters and lower-cased; mf_files holds the file just
    // created.
    EXPECT_EQ(std::string(mf_files->name), std::string(63, 'a'));
}

TEST(MemoryFiles, StaticFilesAreCopiedOnFirstWrite)
{
    static uint8_t const bytes[] = { 'a', 'b', 'c', 'd' };
    MF_RegisterStatic("cow.wad", bytes, sizeof bytes);
    // Taken before the write, which adds a writable copy of the static file.
    uint32_t writable = MF_CountWritable();
    MemStream* stream = fopen("cow.wad", "r+");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(fseek(stream, 1, SEEK_FROM_START), 0);
    EXPECT_EQ(fwrite("X", 1, 1, stream), 1u);
    fclose(stream);
    EXPECT_EQ(contents("cow.wad"), "aXcd");
    EXPECT_EQ(bytes[1], 'b'); // the host's bytes never change
    EXPECT_EQ(MF_CountWritable(), writable + 1);
}

TEST(MemoryFiles, StreamsReadWriteSeekAndAppend)
{
    MF_TakeDirty();
    EXPECT_EQ(fopen("missing.txt", "rb"), nullptr);
    // A failed open sets mf_error to 2 and marks nothing dirty.
    EXPECT_EQ(mf_error, 2);
    EXPECT_FALSE(MF_TakeDirty());

    write_text("log.txt", "w", "hello");
    EXPECT_TRUE(MF_TakeDirty());
    write_text("log.txt", "a", " world");
    EXPECT_EQ(contents("log.txt"), "hello world");
    MF_TakeDirty();

    MemStream* stream = fopen("log.txt", "rb");
    char buffer[8] = {};
    EXPECT_EQ(fwrite("no", 1, 2, stream), 0u); // read-only handle
    // Two items of 4 bytes: 8 of the 11 bytes.
    EXPECT_EQ(fread(buffer, 4, 2, stream), 2u);
    EXPECT_EQ(std::string(buffer, 8), "hello wo");
    // 3 bytes remain: one whole 2-byte item is read and the position stops at 10, with end of file
    // set.
    EXPECT_EQ(fread(buffer, 2, 4, stream), 1u); // "rl", then "d" is not a whole item
    EXPECT_TRUE(stream->end_of_file);
    EXPECT_EQ(ftell(stream), 10);
    // 11 - 3 = 8; a successful seek clears end of file.
    EXPECT_EQ(fseek(stream, -3, SEEK_FROM_END), 0);
    EXPECT_FALSE(stream->end_of_file);
    EXPECT_EQ(ftell(stream), 8);
    // 8 - 20 would be negative, so the seek fails with -1.
    EXPECT_EQ(fseek(stream, -20, SEEK_FROM_POSITION), -1);
    EXPECT_EQ(fread(buffer, 0, 4, stream), 0u);
    fclose(stream);
    EXPECT_FALSE(MF_TakeDirty()); // reading changes nothing

    // A write past the end leaves zeros behind it.
    stream = fopen("gap.bin", "wb");
    fseek(stream, 4, SEEK_FROM_START);
    fwrite("z", 1, 1, stream);
    fclose(stream);
    EXPECT_EQ(contents("gap.bin"), std::string("\0\0\0\0z", 5));

    // The console streams cannot seek or tell a position.
    EXPECT_EQ(fseek(stdout, 0, SEEK_FROM_START), -1);
    EXPECT_EQ(ftell(stdout), -1);
}

TEST(MemoryFiles, ConsoleStreamsLandInTheLog)
{
    vorla::doom::host_take_log();
    printf("%s %d\n", "tic", 35);
    fprintf(stderr, "warn ");
    puts("end");
    putchar('!');
    std::string long_line(600, 'y');
    // printf returns all 600 characters, and the log gets them whole.
    EXPECT_EQ(printf("%s", long_line.c_str()), 600);
    EXPECT_EQ(vorla::doom::host_take_log(), "tic 35\nwarn end\n!" + long_line);
}

TEST(MemoryFiles, RemoveAndRename)
{
    write_text("old.dsg", "wb", "data");
    write_text("new.dsg", "wb", "other");
    MF_TakeDirty();
    // Names match without regard to case or directory, and the rename replaces the existing
    // new.dsg.
    EXPECT_EQ(rename("OLD.DSG", "saves/new.dsg"), 0);
    EXPECT_TRUE(MF_TakeDirty());
    EXPECT_EQ(contents("new.dsg"), "data");
    EXPECT_EQ(MF_Find("old.dsg"), nullptr);
    EXPECT_EQ(rename("new.dsg", "NEW.DSG"), 0); // its own name: unchanged
    EXPECT_EQ(contents("new.dsg"), "data");
    // Renaming a file that no longer exists fails with -1.
    EXPECT_EQ(rename("old.dsg", "x.dsg"), -1);
    EXPECT_EQ(remove("new.dsg"), 0);
    EXPECT_EQ(remove("new.dsg"), -1);
    EXPECT_EQ(MF_Find("new.dsg"), nullptr);
}

TEST(SaveBlob, RoundTripsTheWritableFilesNewestFirst)
{
    // Start from a known set: drop every writable file.
    while (MemFile* file = MF_WritableAt(0))
        remove(file->name);
    static uint8_t const iwad[] = { 'I', 'W', 'A', 'D' };
    // A static file is left out of the blob.
    MF_RegisterStatic("host.wad", iwad, sizeof iwad);
    write_text("doomsav0.dsg", "wb", "save zero");
    MemStream* empty = fopen("empty.dsg", "w");
    fclose(empty);

    std::vector<uint8_t> blob;
    MF_PackBlob(blob);
    // empty.dsg was created last, so it comes first.
    EXPECT_EQ(blob, blob_of({ { "empty.dsg", "" }, { "doomsav0.dsg", "save zero" } }, 2));

    remove("doomsav0.dsg");
    remove("empty.dsg");
    EXPECT_TRUE(MF_UnpackBlob(blob));
    EXPECT_EQ(contents("doomsav0.dsg"), "save zero");
    EXPECT_EQ(contents("empty.dsg"), "");
    EXPECT_EQ(MF_CountWritable(), 2u);
    std::vector<uint8_t> again;
    MF_PackBlob(again);
    EXPECT_EQ(again.size(), blob.size());
}

TEST(SaveBlob, MalformedInputStopsWithoutError)
{
    // Count 3, but only two whole records: the first two are restored.
    auto blob = blob_of({ { "a.dsg", "first" }, { "b.dsg", "second" }, { "c.dsg", "third" } }, 3);
    // Cuts 2 bytes of the third record's data, so only two records are whole.
    blob.resize(blob.size() - 2);
    EXPECT_FALSE(MF_UnpackBlob(blob));
    EXPECT_EQ(contents("a.dsg"), "first");
    EXPECT_EQ(contents("b.dsg"), "second");
    EXPECT_EQ(contents("c.dsg"), "<missing>");

    EXPECT_TRUE(MF_UnpackBlob(blob_of({}, 0))); // an empty blob is whole
    std::vector<uint8_t> wrong_magic = blob_of({ { "d.dsg", "x" } }, 1);
    // The magic becomes "VDS2" and nothing is restored.
    wrong_magic[3] = '2';
    EXPECT_FALSE(MF_UnpackBlob(wrong_magic));
    EXPECT_EQ(contents("d.dsg"), "<missing>");
    // The count is cut after its first byte.
    EXPECT_FALSE(MF_UnpackBlob(std::vector<uint8_t> { 'V', 'D', 'S', '1', 1 }));

    // A name holding a NUL is skipped; the records after it still load. Paths reduce to
    // their base name.
    auto skipped = blob_of({ { std::string("bad\0name", 8), "x" }, { "dir/E.DSG", "kept" } }, 2);
    EXPECT_TRUE(MF_UnpackBlob(skipped));
    EXPECT_EQ(contents("e.dsg"), "kept");
    EXPECT_EQ(contents("bad"), "<missing>");

    // A data length that runs past the end.
    auto huge = blob_of({ { "f.dsg", "abc" } }, 1);
    // 8 header bytes, 1 name-length byte, 5 name bytes, then the top byte of the data length: 0x7F
    // there makes the length far longer than the blob.
    huge[8 + 1 + 5 + 3] = 0x7F;
    EXPECT_FALSE(MF_UnpackBlob(huge));
    EXPECT_EQ(contents("f.dsg"), "<missing>");
}

}
