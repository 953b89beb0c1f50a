#pragma once

#include <cstdint>

namespace vorla::app {

// What a key, a pad button, a swipe or a tap asks of the front end; queued by the input
// handlers and applied by the next update.
enum class UiAction : uint8_t { Up = 0, Down = 1, Left = 2, Right = 3, Accept = 4, Back = 5, Menu = 6, Remove = 7, FindGames = 8 };

// The input device used last; it selects hints and button labels.
enum class InputMode : uint8_t { Keyboard = 0, Pad = 1, Touch = 2 };

}
