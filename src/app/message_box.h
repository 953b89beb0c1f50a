#pragma once

// The error message box of a player that cannot go on, for a user who started it from the
// desktop and has no terminal to read.

#include <string>

namespace vorla::app {

// Shows `text` in an error box titled "Vorla" and waits until it is closed. The box runs in a
// process group of its own, so that SIGTERM, SIGINT or SIGHUP sent to the player ends the wait
// and takes the box (and whatever shows it) with it.
void show_error_box(std::string const& text);

}
