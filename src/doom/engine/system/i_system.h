#pragma once

// The engine's system layer: its one error exit, the quit request, console banners and the
// emulated DOS memory image that overrun emulations read from.

#include <cstdint>

namespace vorla::doom::engine {

// The engine's only error exit: formats the message (at most 511 characters) and hands it to
// the host, which stops the program with the message and the console log. Engine code never
// returns error codes for broken data; it calls this.
[[noreturn, gnu::format(printf, 1, 2)]] void I_FatalError(char const* format, ...);

// Raises the host's quit request; the engine keeps running until the host leaves the game.
void I_RequestQuit();

// Prints 35 - length / 2 spaces when that is positive, then the text and a newline.
void I_PrintCentered(char const* text);
// 75 '=' and a newline.
void I_PrintSeparator();

// Reads `width` (1, 2 or 4) bytes little-endian from the 10-byte DOS memory image chosen by
// "-setmem"; 0 for another width. Bytes beyond the image read as 0.
int32_t I_DosMemoryRead(uint32_t offset, void* destination, int32_t width);

}
