/*
 * Keeps posted items in one list behind a mutex; taking swaps the whole list for an empty one
 * under that lock.
 */
#include "app/inbox.h"

#include <mutex>
#include <utility>

namespace vorla::app {

namespace {

std::mutex inbox_lock;
std::vector<InboxItem> inbox_items;

}

void post_to_inbox(InboxItem item)
{
    std::lock_guard guard(inbox_lock);
    inbox_items.push_back(std::move(item));
}

std::vector<InboxItem> take_inbox()
{
    std::lock_guard guard(inbox_lock);
    return std::exchange(inbox_items, {});
}

}
