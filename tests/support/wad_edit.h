#pragma once

// Cut-down copies of a whole WAD for tests: a lump taken out of the directory by giving it
// another name, shortened, given other bytes, or changed in place. Each acts on the last lump
// of the name, the one the engine finds (or on the lump of one map); a name that is not there
// leaves the WAD as it was, so a test sees the difference.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace vorla::test {

inline uint32_t wad_u32(std::vector<uint8_t> const& wad, size_t at)
{
    return uint32_t(wad[at]) | uint32_t(wad[at + 1]) << 8 | uint32_t(wad[at + 2]) << 16 | uint32_t(wad[at + 3]) << 24;
}

inline void put_wad_u32(std::vector<uint8_t>& wad, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        wad[at + size_t(i)] = uint8_t(value >> (8 * i));
}

inline std::string_view entry_name(std::vector<uint8_t> const& wad, size_t entry)
{
    auto const* stored = reinterpret_cast<char const*>(wad.data() + entry + 8);
    return { stored, strnlen(stored, 8) };
}

// The offset of the directory entry of the last lump named `name` (exactly, upper case), or 0.
inline size_t wad_entry(std::vector<uint8_t> const& wad, std::string_view name)
{
    size_t count = wad_u32(wad, 4);
    size_t directory = wad_u32(wad, 8);
    for (size_t i = count; i-- > 0;) {
        size_t entry = directory + 16 * i;
        if (entry_name(wad, entry) == name)
            return entry;
    }
    return 0;
}

// The entry of lump `name` (THINGS, NODES ...) among the ten after the marker of `map`, or 0.
inline size_t map_lump_entry(std::vector<uint8_t> const& wad, std::string_view map, std::string_view name)
{
    size_t marker = wad_entry(wad, map);
    size_t end = size_t(wad_u32(wad, 8)) + 16 * size_t(wad_u32(wad, 4));
    for (size_t entry = marker + 16; marker && entry < end && entry <= marker + 160; entry += 16) {
        if (entry_name(wad, entry) == name)
            return entry;
    }
    return 0;
}

// Little-endian fields inside a lump's bytes (map records, texture directories, patches).
inline int32_t lump_i16(std::span<uint8_t const> bytes, size_t at) { return int16_t(bytes[at] | bytes[at + 1] << 8); }

inline int32_t lump_i32(std::span<uint8_t const> bytes, size_t at)
{
    return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24);
}

inline void put_lump_i16(std::span<uint8_t> bytes, size_t at, int32_t value)
{
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

// The bytes of the lump of a directory entry, to change in place; empty for entry 0.
inline std::span<uint8_t> entry_bytes(std::vector<uint8_t>& wad, size_t entry)
{
    if (!entry)
        return {};
    return { wad.data() + wad_u32(wad, entry), wad_u32(wad, entry + 4) };
}

// The lump's bytes replaced: the new ones go at the end of the file and its entry points there.
inline std::vector<uint8_t> with_lump_bytes(std::vector<uint8_t> wad, std::string_view name, std::vector<uint8_t> const& bytes)
{
    if (size_t entry = wad_entry(wad, name)) {
        put_wad_u32(wad, entry, uint32_t(wad.size()));
        put_wad_u32(wad, entry + 4, uint32_t(bytes.size()));
        wad.insert(wad.end(), bytes.begin(), bytes.end());
    }
    return wad;
}

inline std::vector<uint8_t> with_lump_renamed(std::vector<uint8_t> wad, std::string_view from, std::string_view to)
{
    if (size_t entry = wad_entry(wad, from)) {
        std::fill_n(wad.begin() + long(entry) + 8, 8, uint8_t(0));
        std::copy_n(to.begin(), std::min<size_t>(to.size(), 8), wad.begin() + long(entry) + 8);
    }
    return wad;
}

// Renamed to a name no game asks for.
inline std::vector<uint8_t> without_lump(std::vector<uint8_t> wad, std::string_view name)
{
    return with_lump_renamed(std::move(wad), name, "CUT");
}

inline std::vector<uint8_t> with_lump_size(std::vector<uint8_t> wad, std::string_view name, uint32_t size)
{
    if (size_t entry = wad_entry(wad, name))
        put_wad_u32(wad, entry + 4, size);
    return wad;
}

}
