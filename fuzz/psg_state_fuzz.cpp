// Feeds arbitrary bytes to the PSG's state reader, then runs a frame on whatever loaded with
// the rest of the input as port writes.
#include "fuzz/seeds.h"
#include "sn76489/lib.h"

#include <cstddef>
#include <cstdint>

namespace {

// A state, then port writes: three tones and the noise at several volumes.
vorla::fuzz::Seeds seeds()
{
    vorla::fuzz::Seeds out;
    static constexpr uint8_t writes[] = { 0x8E, 0x0F, 0x90, 0xA5, 0x07, 0xB4, 0xC0, 0x3F, 0xD8, 0xE5, 0xF2, 0xE3 };
    for (int played : { 0, 1 }) {
        vorla::sn76489::Sn76489 psg;
        std::vector<float> samples;
        if (played) {
            for (uint8_t value : writes)
                psg.write(value);
            psg.run(5000, samples);
        }
        std::vector<uint8_t> bytes;
        vorla::core::StateWriter writer(bytes);
        psg.save_state(writer);
        bytes.insert(bytes.end(), std::begin(writes), std::end(writes));
        out.push_back({ played ? "playing" : "silent", std::move(bytes) });
    }
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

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
