/*
 * Gives the files linked into the executable as byte spans or text. Each file comes from a pair of
 * C symbols marking its first byte and the byte past its last, so its length is their difference
 * and no terminator is assumed.
 */
#pragma once

// Files built into the executable (vorla_embed in the build): the fonts and the shader.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

extern "C" {
extern uint8_t const vorla_barlow_medium_ttf[], vorla_barlow_medium_ttf_end[];
extern uint8_t const vorla_barlow_semibold_ttf[], vorla_barlow_semibold_ttf_end[];
extern uint8_t const vorla_barlow_condensed_bold_ttf[], vorla_barlow_condensed_bold_ttf_end[];
extern uint8_t const vorla_scene_shader_glsl[], vorla_scene_shader_glsl_end[];
}

namespace vorla::embedded {

inline std::span<uint8_t const> barlow_medium() { return { vorla_barlow_medium_ttf, vorla_barlow_medium_ttf_end }; }
inline std::span<uint8_t const> barlow_semibold() { return { vorla_barlow_semibold_ttf, vorla_barlow_semibold_ttf_end }; }
inline std::span<uint8_t const> barlow_condensed_bold() { return { vorla_barlow_condensed_bold_ttf, vorla_barlow_condensed_bold_ttf_end }; }

inline std::string_view scene_shader()
{
    // The shader text covers exactly the embedded bytes and need not end in a null character.
    return { reinterpret_cast<char const*>(vorla_scene_shader_glsl), size_t(vorla_scene_shader_glsl_end - vorla_scene_shader_glsl) };
}

}
