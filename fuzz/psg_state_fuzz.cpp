// Feeds arbitrary bytes to the PSG's state reader, then runs a frame on whatever loaded with
// the rest of the input as port writes.
#include "sn76489/lib.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static std::vector<float> out;
    vorla::sn76489::Sn76489 psg;
    vorla::core::StateReader reader({ data, size });
    (void)psg.load_state(reader);
    out.clear();
    for (size_t i = reader.position(); i < size; ++i) {
        psg.write(data[i]);
        psg.run(97, out);
    }
    psg.run(3729 * 16, out);
    return 0;
}
