/*
 * Exercises StateWriter, which appends little-endian values to a caller's vector, and StateReader,
 * which walks a byte span and returns statuses carrying a StateError. The tests pin exact byte
 * layouts and header checks, and how each read fails. A failed scalar read or skip consumes
 * nothing. A failed array read keeps the whole elements before the short one. A blob's stored
 * length must equal the destination size.
 */
#include "core/state.h"

#include <gtest/gtest.h>

using namespace vorla::core;

namespace {

// Lets expected buffers mix characters and numbers; each value keeps only its low 8 bits.
std::vector<uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int value : values)
        out.push_back(uint8_t(value));
    return out;
}

}

TEST(StateWriter, EncodesLittleEndianValuesAndSections)
{
    std::vector<uint8_t> out { 0xAA }; // earlier contents stay
    StateWriter writer(out);
    writer.write_header("NES1", 1);
    writer.write_u8(0x12);
    writer.write_bool(true);
    writer.write_bool(false);
    writer.write_u16(0x3456);
    writer.write_u32(0x789ABCDE);
    writer.write_u64(0x0102030405060708);
    writer.write_f32(1.0f);
    writer.write_blob(bytes({ 9, 8 }));
    writer.write_u32s(std::vector<uint32_t> { 0x11223344 });
    writer.write_bytes(bytes({ 7 }));
    // Tag chars, then a u16 version; bools as one byte; every wider value low byte first; 1.0f as
    // its IEEE bits; a blob behind a u32 length of 2; arrays and raw bytes with no prefix.
    EXPECT_EQ(out,
        bytes({ 0xAA, 'N', 'E', 'S', '1', 1, 0, 0x12, 1, 0, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 8, 7, 6, 5, 4, 3, 2, 1,
            0x00, 0x00, 0x80, 0x3F, 2, 0, 0, 0, 9, 8, 0x44, 0x33, 0x22, 0x11, 7 }));
    // The position counts the byte that was already in the vector, so it equals the vector size.
    EXPECT_EQ(writer.position(), out.size());
}

TEST(StateWriter, PatchesAnEarlierCount)
{
    std::vector<uint8_t> out;
    StateWriter writer(out);
    writer.write_u8(5);
    // Reserve a u32 slot, write past it, then overwrite it in place: the buffer does not grow and
    // the later u16 stays where it was.
    auto at = writer.position();
    writer.write_u32(0);
    writer.write_u16(0xFFFF);
    writer.patch_u32(at, 0xA1B2C3D4);
    EXPECT_EQ(out, bytes({ 5, 0xD4, 0xC3, 0xB2, 0xA1, 0xFF, 0xFF }));
}

TEST(StateStream, RoundTripLeavesThePositionAtTheEnd)
{
    std::vector<uint8_t> out;
    StateWriter writer(out);
    writer.write_header("GB01", 1);
    writer.write_blob(bytes({ 1, 2, 3 }));
    writer.write_u16s(std::vector<uint16_t> { 0xBEEF, 0x0102 });
    // 17 = 6 header bytes + a 4-byte blob length + 3 blob bytes + two 2-byte values.
    ASSERT_EQ(out.size(), 17u);

    StateReader reader(out);
    ASSERT_TRUE(reader.expect_header("GB01", 1).ok());
    std::array<uint8_t, 3> blob {};
    ASSERT_TRUE(reader.read_blob(blob).ok());
    std::array<uint16_t, 2> values {};
    ASSERT_TRUE(reader.read_u16s(values).ok());
    EXPECT_EQ(blob, (std::array<uint8_t, 3> { 1, 2, 3 }));
    EXPECT_EQ(values, (std::array<uint16_t, 2> { 0xBEEF, 0x0102 }));
    EXPECT_EQ(reader.position(), 17u);
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST(StateReader, HeaderChecks)
{
    struct Case {
        char const* name;
        std::vector<uint8_t> buffer;
        StateError::Kind kind;
        uint64_t position_after;
    };
    // The tag is read before the version. Under 4 bytes is Truncated with nothing consumed. A
    // wrong tag is Mismatch after 4 bytes. A one-byte version stub is Truncated at 4. A wrong
    // version is Mismatch after all 6.
    Case const cases[] = {
        { "three bytes", bytes({ 'N', 'E', 'S' }), StateError::Kind::Truncated, 0 },
        { "empty", {}, StateError::Kind::Truncated, 0 },
        { "other tag", bytes({ 'G', 'B', '0', '1', 1, 0 }), StateError::Kind::Mismatch, 4 },
        { "tag without version", bytes({ 'N', 'E', 'S', '1', 1 }), StateError::Kind::Truncated, 4 },
        { "other version", bytes({ 'N', 'E', 'S', '1', 2, 0 }), StateError::Kind::Mismatch, 6 },
    };
    for (auto const& test : cases) {
        StateReader reader(test.buffer);
        auto status = reader.expect_header("NES1", 1);
        ASSERT_FALSE(status.ok()) << test.name;
        EXPECT_EQ(status.error().kind(), test.kind) << test.name;
        EXPECT_EQ(reader.position(), test.position_after) << test.name;
    }
    auto other_version = bytes({ 'N', 'E', 'S', '1', 2, 0 });
    StateReader reader(other_version);
    EXPECT_EQ(reader.expect_header("NES1", 1).error().text(), "save state is from a different core or version");
    auto short_buffer = bytes({ 1, 2, 3 });
    StateReader short_reader(short_buffer);
    auto truncated = short_reader.expect_header("NES1", 1);
    EXPECT_EQ(truncated.error().text(), "save state is truncated");
    // needed() gives the size of the piece that failed, the 4-byte tag, not the 1 byte that is
    // missing.
    EXPECT_EQ(truncated.error().needed(), 4u);
}

TEST(StateReader, BlobLengthMustMatchTheDestination)
{
    std::array<uint8_t, 4> destination { 7, 7, 7, 7 };
    // Stored lengths of 3 and 5 around a 4-byte destination both fail as Invalid, even with enough
    // data present, and the destination stays untouched.
    for (uint32_t stored : { 3u, 5u }) {
        std::vector<uint8_t> buffer { uint8_t(stored), 0, 0, 0, 1, 2, 3, 4, 5, 6 };
        StateReader reader(buffer);
        auto status = reader.read_blob(destination);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().kind(), StateError::Kind::Invalid);
        EXPECT_EQ(status.error().text(), "save state has an invalid blob length");
        EXPECT_EQ(destination, (std::array<uint8_t, 4> { 7, 7, 7, 7 }));
    }

    // The length matches but only 3 of 4 bytes follow. The read fails as Truncated with needed() 4
    // and copies nothing, unlike the partial array reads.
    std::vector<uint8_t> short_blob { 4, 0, 0, 0, 1, 2, 3 };
    StateReader short_reader(short_blob);
    auto status = short_reader.read_blob(destination);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind(), StateError::Kind::Truncated);
    EXPECT_EQ(status.error().needed(), 4u);
    EXPECT_EQ(destination, (std::array<uint8_t, 4> { 7, 7, 7, 7 }));

    // An empty blob consumes only its 4-byte length.
    std::vector<uint8_t> empty_blob { 0, 0, 0, 0 };
    StateReader empty_reader(empty_blob);
    EXPECT_TRUE(empty_reader.read_blob(std::span<uint8_t> {}).ok());
    EXPECT_EQ(empty_reader.position(), 4u);
}

TEST(StateReader, ScalarsAndArrays)
{
    auto buffer = bytes({ 2, 0x34, 0x12 });
    StateReader reader(buffer);
    bool flag = false;
    ASSERT_TRUE(reader.read_bool(flag).ok());
    EXPECT_TRUE(flag);
    uint32_t wide = 0;
    // Two bytes remain after the bool, too few for a u32.
    auto status = reader.read_u32(wide);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().needed(), 4u);
    EXPECT_EQ(reader.position(), 1u) << "a failed read consumes nothing";

    // The third element is cut short: the first two are stored.
    auto array_buffer = bytes({ 1, 0, 0, 0, 2, 0, 0, 0, 3, 0 });
    StateReader array_reader(array_buffer);
    std::array<uint32_t, 3> values { 9, 9, 9 };
    auto array_status = array_reader.read_u32s(values);
    ASSERT_FALSE(array_status.ok());
    EXPECT_EQ(array_status.error().kind(), StateError::Kind::Truncated);
    EXPECT_EQ(values, (std::array<uint32_t, 3> { 1, 2, 9 }));

    // An empty array read succeeds on no data; each scalar read fails, with needed() equal to its
    // width.
    std::vector<uint8_t> nothing;
    StateReader empty(nothing);
    EXPECT_TRUE(empty.read_u16s(std::span<uint16_t> {}).ok());
    uint8_t byte = 0;
    EXPECT_EQ(empty.read_u8(byte).error().needed(), 1u);
    uint64_t big = 0;
    EXPECT_EQ(empty.read_u64(big).error().needed(), 8u);
}

TEST(StateReader, SignedAndFloatValuesRoundTrip)
{
    std::vector<uint8_t> out;
    StateWriter writer(out);
    writer.write_i8(-3);
    writer.write_i16(-1234);
    writer.write_i32(-7);
    writer.write_i64(-1);
    writer.write_f32(-0.1f);
    StateReader reader(out);
    int8_t a = 0;
    int16_t b = 0;
    int32_t c = 0;
    int64_t d = 0;
    float e = 0;
    ASSERT_TRUE(reader.read_i8(a).ok());
    ASSERT_TRUE(reader.read_i16(b).ok());
    ASSERT_TRUE(reader.read_i32(c).ok());
    ASSERT_TRUE(reader.read_i64(d).ok());
    ASSERT_TRUE(reader.read_f32(e).ok());
    EXPECT_EQ(a, -3);
    EXPECT_EQ(b, -1234);
    EXPECT_EQ(c, -7);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(e, -0.1f);
}

TEST(StateStream, FloatArraysAreTheirValuesInARow)
{
    // -0.0 and a tiny value are compared below through bit_cast, because -0.0 == 0.0 would hide a
    // lost sign.
    std::vector<float> const values { 1.0f, -0.0f, 0.15625f, -3.5e-8f };
    std::vector<uint8_t> one_by_one;
    StateWriter single(one_by_one);
    for (float value : values)
        single.write_f32(value);
    std::vector<uint8_t> out;
    StateWriter writer(out);
    writer.write_f32s(values);
    // No count prefix: the array bytes equal one write_f32 per element.
    EXPECT_EQ(out, one_by_one);

    StateReader reader(out);
    std::vector<float> back(values.size());
    ASSERT_TRUE(reader.read_f32s(back).ok());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(back[i]), std::bit_cast<uint32_t>(values[i])) << i;

    // Short by a byte: the whole values before the short one are kept.
    StateReader short_reader(std::span<uint8_t const>(out).first(out.size() - 1));
    std::vector<float> partial(values.size(), 9.0f);
    auto status = short_reader.read_f32s(partial);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind(), StateError::Kind::Truncated);
    EXPECT_EQ(partial[2], values[2]);
    EXPECT_EQ(partial[3], 9.0f);
}

TEST(StateReader, FloatArraysAndSkips)
{
    std::vector<uint8_t> out;
    StateWriter writer(out);
    std::array<float, 3> written { 1.0f, -0.25f, 3.5f };
    writer.write_f32s(written);
    writer.write_u8(0x77);
    // 13 bytes = three 4-byte floats + one u8; the first float has the same bytes as a scalar
    // 1.0f.
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), bytes({ 0x00, 0x00, 0x80, 0x3F }));
    ASSERT_EQ(out.size(), 13u);

    StateReader reader(out);
    std::array<float, 3> read {};
    ASSERT_TRUE(reader.read_f32s(read).ok());
    EXPECT_EQ(read, written);
    std::span<uint8_t const> view;
    // skip can hand back a view of the bytes it passed over.
    ASSERT_TRUE(reader.skip(1, &view).ok());
    ASSERT_EQ(view.size(), 1u);
    EXPECT_EQ(view[0], 0x77);
    EXPECT_EQ(reader.skip(1).error().needed(), 1u);
    EXPECT_EQ(reader.position(), 13u) << "a failed skip consumes nothing";

    // Cut short in the third value: the first two are stored, as the scalar reads would.
    std::vector<uint8_t> short_buffer(out.begin(), out.begin() + 10);
    // 10 bytes hold two whole floats and half of the third.
    StateReader short_reader(short_buffer);
    std::array<float, 3> partial { 9.0f, 9.0f, 9.0f };
    auto status = short_reader.read_f32s(partial);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().needed(), 4u);
    EXPECT_EQ(partial, (std::array<float, 3> { 1.0f, -0.25f, 9.0f }));
    // The position stops at 8, after the last whole element; the two bytes of the partial one are
    // not consumed.
    EXPECT_EQ(short_reader.position(), 8u);
}
