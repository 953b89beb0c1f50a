/*
 * Names keys and pad buttons by indexing tables laid out in enumeration order; an index past its
 * table gives "?".
 */
#include "core/input.h"

namespace vorla::core {

// Entry i must name the Key whose index is i, so the list follows the enumeration exactly.
static constexpr char const* key_names[key_count] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "Num0", "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8", "Num9", "Up", "Down", "Left",
    "Right", "Enter", "Escape", "Space", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
    "LShift", "RShift", "LCtrl", "RCtrl", "LAlt", "RAlt", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
    "F11", "F12", "Minus", "Equals", "LBracket", "RBracket", "Semicolon", "Quote", "Comma", "Period", "Slash",
    "Backslash", "Grave", "Pause", "CapsLock",
};

// Entry i names the Button whose bit is 1 << i.
static constexpr char const* button_names[button_count] = {
    "Up", "Down", "Left", "Right", "A", "B", "C", "X", "Y", "Z", "L", "R", "Start", "Select", "Mode",
};

char const* key_variant_name(Key key)
{
    // The bound check covers a Key cast from any byte: 200 gives "?".
    auto index = static_cast<unsigned>(key);
    return index < key_count ? key_names[index] : "?";
}

char const* button_name(Button button)
{
    auto index = static_cast<unsigned>(button);
    return index < button_count ? button_names[index] : "?";
}

}
