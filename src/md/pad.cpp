#include "md/pad.h"

#include "core/input.h"

namespace vorla::md {

using core::Button;

namespace {

constexpr uint8_t TH = 0x40;

bool held(uint16_t buttons, Button button) { return buttons & core::button_bit(button); }

}

void MdPad::write_data(uint8_t value)
{
    // Only the written TH value counts, whatever the direction register says.
    if (six_button && (data & TH) && !(value & TH) && th_count < 4)
        ++th_count;
    data = value;
}

uint8_t MdPad::read_data() const
{
    bool th_low = (ctrl & TH) && !(data & TH);
    uint8_t count = six_button ? th_count : 0;
    // Lines with a bit set read as pressed (they are inverted below).
    uint8_t lines = 0;
    auto line = [&](int bit, bool pressed) {
        if (pressed)
            lines |= uint8_t(1 << bit);
    };
    if (!th_low) {
        if (count == 3) {
            line(0, held(buttons, Button::Z));
            line(1, held(buttons, Button::Y));
            line(2, held(buttons, Button::X));
            line(3, held(buttons, Button::Mode));
        } else {
            line(0, held(buttons, Button::Up));
            line(1, held(buttons, Button::Down));
            line(2, held(buttons, Button::Left));
            line(3, held(buttons, Button::Right));
        }
        line(4, held(buttons, Button::B));
        line(5, held(buttons, Button::C));
    } else {
        if (count == 3) {
            lines |= 0x0F;
        } else if (count != 4) {
            line(0, held(buttons, Button::Up));
            line(1, held(buttons, Button::Down));
            // Left and right both pressed is how a game recognises a pad at all.
            lines |= 0x0C;
        }
        line(4, held(buttons, Button::A));
        line(5, held(buttons, Button::Start));
    }
    // Output pins and bit 7 read back the latch; input pins read the lines active-low, and
    // TH as an input reads high.
    return uint8_t((data & (ctrl | 0x80)) | (~ctrl & (lines ^ 0x7F)));
}

}
