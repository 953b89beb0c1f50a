/*
 * Reads the system clock as whole seconds since its epoch, giving none for earlier times.
 */
#include "gb/wall_clock.h"

#include <chrono>

namespace vorla::gb {

std::optional<uint64_t> system_wall_clock()
{
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    if (seconds < 0)
        return std::nullopt;
    return uint64_t(seconds);
}

}
