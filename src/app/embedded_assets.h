#pragma once

// Files built into the executable (see vorla_embed in the build).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorla::embedded {

extern unsigned char const barlow_medium_ttf[];
extern std::size_t const barlow_medium_ttf_size;
extern unsigned char const barlow_semibold_ttf[];
extern std::size_t const barlow_semibold_ttf_size;
extern unsigned char const barlow_condensed_bold_ttf[];
extern std::size_t const barlow_condensed_bold_ttf_size;
extern unsigned char const scene_shader_glsl[];
extern std::size_t const scene_shader_glsl_size;

inline std::span<uint8_t const> bytes(unsigned char const* data, std::size_t size)
{
    return { reinterpret_cast<uint8_t const*>(data), size };
}

inline std::string_view text(unsigned char const* data, std::size_t size)
{
    return { reinterpret_cast<char const*>(data), size };
}

}
