#include "doom/wad_check.h"

#include <fmt/format.h>

#include <cstring>

namespace vorla::doom {

using core::LoadError;

namespace {

constexpr uint64_t header_size = 12;
constexpr uint64_t entry_size = 16;

int64_t read_i32(uint8_t const* bytes)
{
    uint32_t value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return int32_t(value);
}

// Lump names are up to 8 characters, zero-padded, compared without case.
bool same_lump_name(uint8_t const* entry_name, std::string_view wanted)
{
    for (size_t i = 0; i < 8; ++i) {
        char c = char(entry_name[i]);
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        char w = i < wanted.size() ? wanted[i] : '\0';
        if (c != w)
            return false;
        if (w == '\0')
            return true;
    }
    return true;
}

// The directory entries, once check_wad_directory has passed.
std::span<uint8_t const> directory_of(std::span<uint8_t const> wad)
{
    uint64_t count = uint64_t(read_i32(wad.data() + 4));
    uint64_t offset = uint64_t(read_i32(wad.data() + 8));
    return wad.subspan(offset, count * entry_size);
}

bool has_lump(std::span<uint8_t const> directory, std::string_view name)
{
    for (uint64_t at = 0; at < directory.size(); at += entry_size) {
        if (same_lump_name(directory.data() + at + 8, name))
            return true;
    }
    return false;
}

}

Status<LoadError> check_wad_directory(std::span<uint8_t const> wad, std::string_view name)
{
    if (wad.size() < header_size)
        return LoadError::corrupt(fmt::format("{} is too short for a WAD header", name));
    if (std::memcmp(wad.data(), "IWAD", 4) != 0 && std::memcmp(wad.data(), "PWAD", 4) != 0)
        return LoadError::corrupt(fmt::format("{} is not a WAD file", name));
    int64_t count = read_i32(wad.data() + 4);
    int64_t offset = read_i32(wad.data() + 8);
    if (count < 0 || offset < 0 || uint64_t(offset) + uint64_t(count) * entry_size > wad.size())
        return LoadError::corrupt(fmt::format("the lump directory of {} lies outside the file", name));
    auto directory = directory_of(wad);
    for (uint64_t at = 0; at < directory.size(); at += entry_size) {
        int64_t position = read_i32(directory.data() + at);
        int64_t size = read_i32(directory.data() + at + 4);
        if (position < 0 || size < 0 || uint64_t(position) + uint64_t(size) > wad.size()) {
            char lump[9] = {};
            std::memcpy(lump, directory.data() + at + 8, 8);
            return LoadError::corrupt(fmt::format("lump {} ({}) of {} lies outside the file", at / entry_size, lump, name));
        }
    }
    return {};
}

Status<LoadError> check_iwad(std::span<uint8_t const> wad, std::string_view name)
{
    auto whole = check_wad_directory(wad, name);
    if (!whole)
        return whole;
    auto directory = directory_of(wad);
    if (!has_lump(directory, "E1M1") && !has_lump(directory, "MAP01"))
        return LoadError::unsupported(fmt::format("{} holds no DOOM levels", name));
    // First frames of monsters found only in the sister games.
    for (char const* foreign : { "IMPXA1", "ETTNA1", "AGRDA1" }) {
        if (has_lump(directory, foreign))
            return LoadError::unsupported(fmt::format("{} is the IWAD of another game", name));
    }
    return {};
}

}
