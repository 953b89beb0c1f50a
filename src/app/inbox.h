#pragma once

// A process-wide list of files handed to the program from outside the window (name and
// bytes), drained by the shell on every redraw. Safe to post from any thread.

#include "app/library.h"

#include <vector>

namespace vorla::app {

void post_to_inbox(InboxItem item);

// Takes the whole list, leaving it empty.
std::vector<InboxItem> take_inbox();

}
