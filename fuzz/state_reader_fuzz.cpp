// Feeds arbitrary bytes to the save-state reader through a small core.
#include "support/fake_core.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    vorla::test::FakeCore core;
    vorla::core::StateReader reader({ data, size });
    (void)core.load_state(reader);
    std::vector<float> audio;
    core.run_frame({}, audio);
    return 0;
}
