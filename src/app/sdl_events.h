#pragma once

// SDL's events as the shell's plain events, and the event loop that feeds the shell.

#include "app/shell.h"

#include <SDL_events.h>
#include <vector>

namespace vorla::app {

class SdlWindow;

// What converting an event needs to know of the window: its size in SDL's window
// coordinates and in drawable pixels (they differ on high-density displays).
struct SdlEventContext {
    PixelSize window;
    PixelSize drawable;
};

// Appends the shell events of one SDL event. Mouse events that SDL makes up from touches
// are dropped: the touch itself arrives as finger events. A dropped file's text stays owned
// by the caller.
void translate_sdl_event(SDL_Event const&, SdlEventContext const&, std::vector<ShellEvent>& out);

// The SDL keyboard modifiers as the shell's modifier bits (Alt is bit 8).
uint32_t modifier_bits(uint16_t sdl_modifiers);

// The shortest time between two turns of the loop for a display of `refresh_hz` (60 when
// unknown): a little under one refresh, so that a loop without vertical sync does not spin
// while one with it is never held back.
double minimum_turn_seconds(int refresh_hz);

// Runs the loop until the shell is finished: resume at once, then events, idle turns and
// redraws; blocks for events while there is nothing to draw.
void run_sdl_event_loop(Shell&, SdlWindow&);

}
