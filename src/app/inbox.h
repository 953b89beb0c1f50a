#pragma once

// A process-wide list of files handed to the program from outside the window (name and
// bytes), drained by the shell on every redraw. Safe to post from any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vorla::app {

struct InboxItem {
    std::string name;
    std::vector<uint8_t> bytes;
};

void post_to_inbox(InboxItem item);

// Takes the whole list, leaving it empty.
std::vector<InboxItem> take_inbox();

}
