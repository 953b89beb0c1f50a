#pragma once

// Cut-down copies of a whole WAD for tests: a lump taken out of the directory by giving it
// another name, or shortened. Both act on the last lump of the name, the one the engine
// finds; a name that is not there leaves the WAD as it was, so a test sees the difference.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace vorla::test {

// The offset of the directory entry of the last lump named `name` (exactly, upper case), or 0.
inline size_t wad_entry(std::vector<uint8_t> const& wad, std::string_view name)
{
    auto u32 = [&](size_t at) { return uint32_t(wad[at]) | uint32_t(wad[at + 1]) << 8 | uint32_t(wad[at + 2]) << 16 | uint32_t(wad[at + 3]) << 24; };
    size_t count = u32(4);
    size_t directory = u32(8);
    for (size_t i = count; i-- > 0;) {
        size_t entry = directory + 16 * i;
        char stored[8] = {};
        std::memcpy(stored, wad.data() + entry + 8, 8);
        if (std::string_view(stored, strnlen(stored, 8)) == name)
            return entry;
    }
    return 0;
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
    if (size_t entry = wad_entry(wad, name)) {
        for (int i = 0; i < 4; ++i)
            wad[entry + 4 + size_t(i)] = uint8_t(size >> (8 * i));
    }
    return wad;
}

}
