#pragma once

// A game's controls: which pad buttons and keys press which core buttons, the on-screen
// buttons of the touch controls and the hints shown while it plays. Constant data; callers
// hold references, never copies.

#include "core/core.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vorla::app {

struct PadBinding {
    uint32_t pad_mask; // PadState button bits
    uint32_t bit;      // a core Button index
};

struct KeyBinding {
    uint8_t key; // a Key index
    uint8_t bit; // a core Button index
};

struct ButtonSpec {
    std::string_view label;
    uint8_t bit;
    uint8_t size; // 2 the main action, 1 ordinary, 0 rarely used
};

struct ExtraButton {
    std::string_view label;
    uint8_t bit;
};

struct MoveHint {
    enum class Kind : uint8_t { Buttons, Text };
    Kind kind;
    std::string_view label;
    std::span<uint8_t const> bits; // Buttons: core buttons pressed together
    std::string_view pad_text;     // Text: shown while a gamepad is used
    std::string_view key_text;     // Text: shown otherwise
};

struct ControlProfile {
    std::string_view name;
    std::span<PadBinding const> pad_bindings;
    std::span<KeyBinding const> key_bindings;
    std::span<ButtonSpec const> buttons;
    std::span<ExtraButton const> extra_buttons;
    std::span<MoveHint const> moves;
};

struct Rgb {
    uint8_t r, g, b;
    bool operator==(Rgb const&) const = default;
};

struct CoverColours {
    Rgb first;
    Rgb second;
    bool operator==(CoverColours const&) const = default;
};

ControlProfile const& control_profile(core::SystemKind system, std::string_view title);
std::string normalise_title(std::string_view title);
CoverColours cover_colours(std::string_view name);

}
