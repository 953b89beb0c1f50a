#pragma once

// Little-endian fields of the game's data files, read without alignment assumptions.

#include <cstdint>

namespace vorla::doom::engine {

inline uint16_t M_ReadU16(uint8_t const* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }
inline int16_t M_ReadI16(uint8_t const* bytes) { return int16_t(M_ReadU16(bytes)); }
inline uint32_t M_ReadU32(uint8_t const* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
inline int32_t M_ReadI32(uint8_t const* bytes) { return int32_t(M_ReadU32(bytes)); }

}
