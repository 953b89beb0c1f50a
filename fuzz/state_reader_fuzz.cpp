// Feeds arbitrary bytes to the save-state reader through a small core.
#include "fuzz/seeds.h"
#include "support/fake_core.h"

namespace {

// The small core's states, fresh and after a few frames.
vorla::fuzz::Seeds seeds()
{
    vorla::fuzz::Seeds out;
    vorla::test::FakeCore core;
    std::vector<float> audio;
    for (int frame = 0; frame < 4; frame += 3) {
        for (int i = 0; i < frame; ++i)
            core.run_frame({}, audio);
        out.push_back({ "frame-" + std::to_string(frame), {} });
        core.save_state(out.back().bytes);
    }
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    vorla::test::FakeCore core;
    vorla::core::StateReader reader({ data, size });
    (void)core.load_state(reader);
    std::vector<float> audio;
    core.run_frame({}, audio);
    return 0;
}
