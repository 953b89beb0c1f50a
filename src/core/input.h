#pragma once

// What a core may see of the player's controls each frame.

#include <array>
#include <cstdint>

namespace vorla::core {

// A key's index is its bit in KeySet.
enum class Key : uint8_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Up, Down, Left, Right,
    Enter, Escape, Space, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    LShift, RShift, LCtrl, RCtrl, LAlt, RAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Minus, Equals, LBracket, RBracket, Semicolon, Quote, Comma, Period, Slash, Backslash, Grave, Pause, CapsLock,
};
inline constexpr int key_count = 82;
static_assert(static_cast<int>(Key::CapsLock) == key_count - 1);

// The variant name of each key ("A", "Num1", "PageUp", ...).
char const* key_variant_name(Key);

// A button's index is its bit in PadInput::button_bits and in the control profiles.
enum class Button : uint8_t { Up, Down, Left, Right, A, B, C, X, Y, Z, L, R, Start, Select, Mode };
inline constexpr int button_count = 15;

char const* button_name(Button);

constexpr uint16_t button_bit(Button button) { return uint16_t(1u << static_cast<unsigned>(button)); }

// The held-key set: 128 bits, bit i for the Key with index i.
struct KeySet {
    uint64_t words[2] {};

    constexpr bool has(Key key) const
    {
        auto index = static_cast<unsigned>(key);
        return (words[index >> 6] >> (index & 63)) & 1;
    }
    constexpr void set(Key key, bool held)
    {
        auto index = static_cast<unsigned>(key);
        uint64_t mask = uint64_t(1) << (index & 63);
        if (held)
            words[index >> 6] |= mask;
        else
            words[index >> 6] &= ~mask;
    }
    constexpr bool any() const { return words[0] || words[1]; }
    constexpr bool operator==(KeySet const&) const = default;
};

// Bits of PadState::pressed.
namespace pad {
inline constexpr uint32_t A = 1u << 0;
inline constexpr uint32_t B = 1u << 1;
inline constexpr uint32_t X = 1u << 2;
inline constexpr uint32_t Y = 1u << 3;
inline constexpr uint32_t LB = 1u << 4;
inline constexpr uint32_t RB = 1u << 5;
inline constexpr uint32_t LT = 1u << 6;
inline constexpr uint32_t RT = 1u << 7;
inline constexpr uint32_t LeftStick = 1u << 8;
inline constexpr uint32_t RightStick = 1u << 9;
inline constexpr uint32_t Start = 1u << 10;
inline constexpr uint32_t Select = 1u << 11;
inline constexpr uint32_t Up = 1u << 12;
inline constexpr uint32_t Down = 1u << 13;
inline constexpr uint32_t Left = 1u << 14;
inline constexpr uint32_t Right = 1u << 15;
inline constexpr uint32_t Guide = 1u << 16;
}

// One gamepad as polled. Stick y is negative when pushed up.
struct PadState {
    uint32_t pressed { 0 };
    float left_x { 0 };
    float left_y { 0 };
    float right_x { 0 };
    float right_y { 0 };
    float lt { 0 };
    float rt { 0 };
    bool connected { false };

    bool operator==(PadState const&) const = default;
};

struct PadInput {
    PadState raw;
    uint16_t button_bits { 0 };

    bool operator==(PadInput const&) const = default;
};

struct alignas(16) CoreInput {
    std::array<PadInput, 4> pads {};
    KeySet keys;
    float mouse_dx { 0 };
    float mouse_dy { 0 };
    int32_t wheel { 0 };
    uint8_t mouse_buttons { 0 }; // bit 0 left, 1 right, 2 middle

    bool operator==(CoreInput const&) const = default;
};

}
