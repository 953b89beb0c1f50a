// Feeds arbitrary save-state bodies to a Game Boy core (behind a header that passes the
// identity checks, so the body readers themselves are exercised), checks that a refused one
// left the machine as it was, then runs a frame. Input: a mode byte, then the body.
#include "gb/lib.h"

#include "rom_builder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<vorla::gb::GameBoyCore> make_core(bool colour)
{
    // A loop that keeps the sound and the picture busy: writes LY to NR13 and SCX.
    static constexpr uint8_t program[] = { 0xF0, 0x44, 0xE0, 0x13, 0xE0, 0x43, 0x18, 0xF8 };
    return vorla::test::build_core({ .type = 0x10, .ram_code = 1, .colour_flag = uint8_t(colour ? 0xC0 : 0x00), .program = program });
}

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 1)
        return 0;
    static auto dmg = make_core(false);
    static auto cgb = make_core(true);
    auto& core = (data[0] & 1) ? *cgb : *dmg;
    core.reset(vorla::core::ResetKind::Hard);

    std::vector<uint8_t> before;
    core.save_state(before);
    auto state = before;
    // Keep the header, replace as much of the body as the input gives.
    size_t body = std::min(size - 1, state.size() - 13);
    std::copy_n(data + 1, body, state.begin() + 13);
    vorla::core::StateReader reader(state);
    if (!core.load_state(reader).ok()) {
        // A refused state leaves the machine as it was.
        std::vector<uint8_t> after;
        core.save_state(after);
        if (after != before)
            __builtin_trap();
    }
    std::vector<float> audio;
    core.run_frame({}, audio);
    return 0;
}
