/*
 * Runs the shared CoreConformance suite on a FakeCore with battery_period 7, fed input that holds
 * A on pad 0 on every fifth frame.
 */
#include "support/conformance.h"
#include "support/fake_core.h"

namespace vorla::test {

INSTANTIATE_TEST_SUITE_P(Fake, CoreConformance,
    testing::Values(CoreCase {
        .name = "FakeCore",
        .make = [] { return std::make_unique<FakeCore>(FakeCoreOptions { .battery_period = 7 }); },
        .input = [](uint64_t frame) {
            core::CoreInput input;
            input.pads[0].button_bits = uint16_t(frame % 5 == 0 ? core::button_bit(core::Button::A) : 0);
            return input;
        },
    }),
    CoreCase::name_of);

}
