// Feeds arbitrary save-state bodies to a Game Boy core (behind a header that passes the
// identity checks, so the body readers themselves are exercised), checks that a refused one
// left the machine as it was, then runs to the end of the frame on whatever loaded (or a few
// thousand instructions of it). Input: a mode byte, then the body. The seeds are taken a few
// lines before the vertical blank, so that an input costs a few lines, not a whole frame.
#include "gb/lib.h"

#include "fuzz/seeds.h"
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

// The bodies of both machines' states a few lines before the end of their third frame.
vorla::fuzz::Seeds seeds()
{
    vorla::fuzz::Seeds out;
    for (bool colour : { false, true }) {
        auto core = make_core(colour);
        std::vector<float> audio;
        for (int frame = 0; frame < 2; ++frame)
            core->run_frame({}, audio);
        while (core->hw.ppu.ly != 140)
            core->cpu.step(core->hw);
        std::vector<uint8_t> state;
        core->save_state(state);
        std::vector<uint8_t> bytes { uint8_t(colour ? 1 : 0) };
        bytes.insert(bytes.end(), state.begin() + 13, state.end());
        out.push_back({ colour ? "colour-line-140" : "mono-line-140", std::move(bytes) });
    }
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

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
        // A refused state leaves the machine as it was: just reset, nothing worth running.
        std::vector<uint8_t> after;
        core.save_state(after);
        if (after != before)
            __builtin_trap();
        return 0;
    }
    // To the end of the frame, but no further than a few thousand instructions when the state
    // put the picture elsewhere.
    for (int i = 0; i < 3000 && core.frame_running(); ++i)
        core.cpu.step(core.hw);
    std::vector<float> audio;
    if (!core.frame_running())
        core.finish_frame(audio);
    return 0;
}
