// Feeds arbitrary bytes to the FM synthesiser's state reader, then plays the rest of the input
// as port accesses (two bytes each: the port and its value, with a little time between) and
// runs a frame's worth of samples.
#include "ym2612/lib.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static vorla::ym2612::Ym2612 chip;
    static std::vector<float> out;
    chip.reset();
    vorla::core::StateReader reader({ data, size });
    (void)chip.load_state(reader);
    out.clear();
    for (size_t i = reader.position(); i + 1 < size; i += 2) {
        chip.advance(data[i] >> 2, out);
        if (data[i] & 2)
            (void)chip.read_status();
        else
            chip.write(data[i] & 3, data[i + 1]);
    }
    chip.advance(20000, out);
    return 0;
}
