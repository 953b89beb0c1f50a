#pragma once

// The shareware episode's IWAD, built into the program.

#include <cstdint>
#include <span>

namespace vorla::app {

std::span<uint8_t const> shareware_iwad();

}
