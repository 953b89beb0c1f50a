// Feeds arbitrary bytes to the Mega Drive loader as a game file and runs two frames of
// whatever program they make, with the pads pressed by the first byte.
#include "md/lib.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto machine = vorla::md::MegaDriveCore::load({ data, size });
    if (!machine)
        return 0;
    vorla::core::CoreInput input;
    input.pads[0].button_bits = uint16_t(size ? data[0] * 0x0101 : 0);
    input.pads[1].button_bits = uint16_t(~input.pads[0].button_bits);
    std::vector<float> audio;
    for (int frame = 0; frame < 2; ++frame)
        machine.value()->run_frame(input, audio);
    (void)machine.value()->frame_view();
    return 0;
}
