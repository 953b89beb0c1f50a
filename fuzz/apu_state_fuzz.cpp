// Feeds arbitrary bytes to the sound unit's state reader, then runs a quarter of a frame on
// whatever loaded: long enough for one step of the frame counter wherever the state left it,
// short enough that an input costs little.
#include "fuzz/seeds.h"
#include "nes/apu.h"

#include <cstddef>
#include <cstdint>

namespace {

// The sound unit's state at power-on and with every channel playing.
vorla::fuzz::Seeds seeds()
{
    vorla::fuzz::Seeds out;
    vorla::nes::Apu apu;
    apu.power_on();
    out.push_back({ "power-on", {} });
    vorla::core::StateWriter power_on(out.back().bytes);
    apu.save_state(power_on);
    uint8_t const writes[][2] = { { 0x00, 0xBF }, { 0x02, 0x40 }, { 0x03, 0x08 }, { 0x04, 0x7F }, { 0x06, 0x80 },
        { 0x07, 0x09 }, { 0x08, 0x81 }, { 0x0A, 0x20 }, { 0x0B, 0x08 }, { 0x0C, 0x3F }, { 0x0E, 0x05 }, { 0x0F, 0x08 },
        { 0x10, 0x0F }, { 0x12, 0x00 }, { 0x13, 0x01 }, { 0x15, 0x1F }, { 0x17, 0x40 } };
    for (auto const& write : writes)
        apu.write_register(uint16_t(0x4000 + write[0]), write[1]);
    for (int i = 0; i < 5000; ++i) {
        apu.step();
        if (apu.dmc.dma_request)
            apu.dmc_fill(uint8_t(i));
    }
    out.push_back({ "all-channels", {} });
    vorla::core::StateWriter playing(out.back().bytes);
    apu.save_state(playing);
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static vorla::nes::Apu apu;
    static std::vector<float> audio;
    apu.power_on();
    vorla::core::StateReader reader({ data, size });
    (void)apu.load_state(reader);
    for (int i = 0; i < 7460; ++i) {
        apu.step();
        if (apu.dmc.dma_request)
            apu.dmc_fill(uint8_t(i));
    }
    audio.clear();
    apu.finish_frame(audio);
    return 0;
}
