#pragma once

// The save-state byte stream: little-endian values in a fixed order, sections opened by a
// 4-byte tag and a 16-bit version, memories as length-prefixed blobs.

#include "core/errors.h"
#include "core/result.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace vorla::core {

using StateStatus = Status<StateError>;

// Appends to a caller's vector (which it never clears); writing cannot fail.
class StateWriter {
public:
    explicit StateWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void write_header(char const (&tag)[5], uint16_t version)
    {
        write_bytes({ reinterpret_cast<uint8_t const*>(tag), 4 });
        write_u16(version);
    }

    // The low 32 bits of the length, then the bytes.
    void write_blob(std::span<uint8_t const> bytes)
    {
        write_u32(uint32_t(bytes.size()));
        write_bytes(bytes);
    }

    void write_u16s(std::span<uint16_t const> values) { write_array(values); }
    void write_u32s(std::span<uint32_t const> values) { write_array(values); }
    void write_f32s(std::span<float const> values) { write_array(values); }

    void write_u8(uint8_t value) { m_out.push_back(value); }
    void write_bool(bool value) { m_out.push_back(value ? 1 : 0); }
    void write_u16(uint16_t value) { write_le(value); }
    void write_u32(uint32_t value) { write_le(value); }
    void write_u64(uint64_t value) { write_le(value); }
    void write_i8(int8_t value) { write_u8(uint8_t(value)); }
    void write_i16(int16_t value) { write_le(uint16_t(value)); }
    void write_i32(int32_t value) { write_le(uint32_t(value)); }
    void write_i64(int64_t value) { write_le(uint64_t(value)); }
    void write_f32(float value) { write_le(std::bit_cast<uint32_t>(value)); }

    // A block copied whole, with no length in front.
    void write_bytes(std::span<uint8_t const> bytes) { m_out.insert(m_out.end(), bytes.begin(), bytes.end()); }

    // Overwrites a 32-bit value appended earlier at byte offset `at` of the vector (a count
    // that is only known once the items after it are written).
    void patch_u32(uint64_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_out.at(at + i) = uint8_t(value >> (8 * i));
    }

    // Bytes in the vector so far, the caller's earlier contents included.
    uint64_t position() const { return m_out.size(); }

private:
    // Values in a row, little-endian: one copy where that is the processor's own order.
    template<class T>
    void write_array(std::span<T const> values)
    {
        if constexpr (std::endian::native == std::endian::little) {
            write_bytes({ reinterpret_cast<uint8_t const*>(values.data()), values.size_bytes() });
        } else {
            for (T value : values) {
                if constexpr (std::is_same_v<T, float>)
                    write_f32(value);
                else
                    write_le(value);
            }
        }
    }

    template<class T>
    void write_le(T value)
    {
        uint8_t bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = uint8_t(value >> (8 * i));
        m_out.insert(m_out.end(), bytes, bytes + sizeof(T));
    }

    std::vector<uint8_t>& m_out;
};

// Reads a state in the order it was written. Every read checks the bytes left first and
// advances only past what it consumed; a failed read stores nothing, except that the array
// reads keep the elements before the short one.
class StateReader {
public:
    explicit StateReader(std::span<uint8_t const> buffer) : m_buffer(buffer) {}

    StateStatus expect_header(char const (&tag)[5], uint16_t version)
    {
        uint16_t stored = 0;
        return expect_header(tag, version, version, stored);
    }

    // A section whose reader still takes earlier versions of its layout: `version` tells which
    // one follows.
    StateStatus expect_header(char const (&tag)[5], uint16_t oldest, uint16_t newest, uint16_t& version)
    {
        if (remaining() < 4)
            return StateError::truncated(4);
        bool same_tag = std::memcmp(m_buffer.data() + m_pos, tag, 4) == 0;
        m_pos += 4;
        if (!same_tag)
            return StateError::mismatch();
        VORLA_TRY(read_u16(version));
        if (version < oldest || version > newest)
            return StateError::mismatch();
        return {};
    }

    // The stored length must equal the destination's size: a memory of another size is
    // rejected, never truncated or padded.
    StateStatus read_blob(std::span<uint8_t> destination)
    {
        uint32_t length = 0;
        VORLA_TRY(read_u32(length));
        if (length != destination.size())
            return StateError::invalid("blob length");
        return read_bytes(destination);
    }

    StateStatus read_u16s(std::span<uint16_t> destination) { return read_array(destination); }
    StateStatus read_u32s(std::span<uint32_t> destination) { return read_array(destination); }
    StateStatus read_f32s(std::span<float> destination) { return read_array(destination); }

    StateStatus read_u8(uint8_t& value) { return read_le(value); }
    StateStatus read_bool(bool& value)
    {
        uint8_t byte = 0;
        VORLA_TRY(read_u8(byte));
        value = byte != 0;
        return {};
    }
    StateStatus read_u16(uint16_t& value) { return read_le(value); }
    StateStatus read_u32(uint32_t& value) { return read_le(value); }
    StateStatus read_u64(uint64_t& value) { return read_le(value); }
    StateStatus read_i8(int8_t& value) { return read_signed(value); }
    StateStatus read_i16(int16_t& value) { return read_signed(value); }
    StateStatus read_i32(int32_t& value) { return read_signed(value); }
    StateStatus read_i64(int64_t& value) { return read_signed(value); }
    StateStatus read_f32(float& value)
    {
        uint32_t bits = 0;
        VORLA_TRY(read_u32(bits));
        value = std::bit_cast<float>(bits);
        return {};
    }

    // A block of fixed length with no length in front.
    StateStatus read_bytes(std::span<uint8_t> destination)
    {
        if (remaining() < destination.size())
            return StateError::truncated(destination.size());
        if (!destination.empty())
            std::memcpy(destination.data(), m_buffer.data() + m_pos, destination.size());
        m_pos += destination.size();
        return {};
    }

    // Passes over `count` bytes; `view`, when given, then shows them (for as long as the
    // buffer lives).
    StateStatus skip(uint64_t count, std::span<uint8_t const>* view = nullptr)
    {
        if (remaining() < count)
            return StateError::truncated(count);
        if (view)
            *view = m_buffer.subspan(m_pos, count);
        m_pos += count;
        return {};
    }

    uint64_t position() const { return m_pos; }
    uint64_t remaining() const { return m_buffer.size() - m_pos; }

private:
    // Values in a row, little-endian: one copy where that is the processor's own order and all
    // of them are there; else one at a time, keeping those before a short one.
    template<class T>
    StateStatus read_array(std::span<T> destination)
    {
        if constexpr (std::endian::native == std::endian::little) {
            if (remaining() >= destination.size_bytes())
                return read_bytes({ reinterpret_cast<uint8_t*>(destination.data()), destination.size_bytes() });
        }
        for (T& value : destination) {
            if constexpr (std::is_same_v<T, float>)
                VORLA_TRY(read_f32(value));
            else
                VORLA_TRY(read_le(value));
        }
        return {};
    }

    template<class T>
    StateStatus read_le(T& value)
    {
        if (remaining() < sizeof(T))
            return StateError::truncated(sizeof(T));
        T result = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            result |= T(T(m_buffer[m_pos + i]) << (8 * i));
        value = result;
        m_pos += sizeof(T);
        return {};
    }

    template<class S>
    StateStatus read_signed(S& value)
    {
        std::make_unsigned_t<S> bits = 0;
        VORLA_TRY(read_le(bits));
        value = S(bits);
        return {};
    }

    std::span<uint8_t const> m_buffer;
    uint64_t m_pos { 0 };
};

}
