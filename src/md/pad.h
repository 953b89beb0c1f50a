#pragma once

// A control pad on one of the two I/O ports: the data latch and direction register the
// game programs, and the multiplexer that shows different buttons as TH toggles. The
// six-button pad counts falling TH edges within a frame and shows X, Y, Z and Mode on the
// third.

#include <cstdint>

namespace vorla::md {

struct MdPad {
    uint16_t buttons { 0 }; // core::Button bits, from the frame's input
    uint8_t data { 0x40 };  // last value written to the data port
    uint8_t ctrl { 0 };     // direction register: a set bit is an output pin
    uint8_t th_count { 0 }; // falling TH edges written this frame, 0..4
    bool six_button { true };

    void write_data(uint8_t value);
    uint8_t read_data() const;
};

}
