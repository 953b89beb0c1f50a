// Feeds arbitrary bytes to the sound unit's state reader, then runs a frame on whatever loaded.
#include "nes/apu.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static vorla::nes::Apu apu;
    static std::vector<float> audio;
    apu.power_on();
    vorla::core::StateReader reader({ data, size });
    (void)apu.load_state(reader);
    for (int i = 0; i < 29781; ++i) {
        apu.step();
        if (apu.dmc.dma_request)
            apu.dmc_fill(uint8_t(i));
    }
    audio.clear();
    apu.finish_frame(audio);
    return 0;
}
