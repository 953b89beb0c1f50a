// Runs an NES test ROM by its pass rule, or a game for a number of frames.
//
//   nes-romtest golden ROM LOG          compare every step with a golden CPU log (from $C000)
//   nes-romtest status ROM [FRAMES]     the $6000 status protocol
//   nes-romtest zeropage ROM [FRAMES]   the result byte at $F8 (1 = passed)
//   nes-romtest screen ROM [FRAMES]     the result printed on screen ("$01" or "Passed")
//   nes-romtest frames ROM N [OUT.png]  run N frames, print CRCs, write the last frame
//   nes-romtest game ROM N [OUT.png]    the same while pressing Start, Right and A now and then
// --eager (anywhere) catches the PPU up on every CPU cycle instead of lazily.

#include "bench_args.h"
#include "nes_rom_runner.h"
#include "support/png_image.h"
#include "support/whole_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vorla;
using namespace vorla::nes;

namespace {

int usage()
{
    std::fprintf(stderr,
        "usage: nes-romtest golden ROM LOG\n"
        "       nes-romtest status ROM [FRAMES]\n"
        "       nes-romtest zeropage ROM [FRAMES]\n"
        "       nes-romtest screen ROM [FRAMES]\n"
        "       nes-romtest frames ROM N [OUT.png]\n"
        "       nes-romtest game ROM N [OUT.png]\n"
        "       --eager: catch the PPU up on every CPU cycle\n");
    return 2;
}

std::unique_ptr<NesCore> load(char const* path)
{
    auto bytes = test::read_whole_file(path);
    if (!bytes) {
        std::fprintf(stderr, "nes-romtest: %s\n", bytes.error().c_str());
        return nullptr;
    }
    auto core = NesCore::load(*bytes);
    if (!core) {
        std::fprintf(stderr, "%s: %s\n", path, core.error().text().c_str());
        return nullptr;
    }
    return std::move(core.value());
}

uint64_t count_argument(char const* text, uint64_t fallback)
{
    if (!text)
        return fallback;
    char* end = nullptr;
    auto value = std::strtoull(text, &end, 10);
    return end && *end == 0 ? value : fallback;
}

int report(romtest::RunResult const& result)
{
    std::printf("%s (code %d) after %llu frames\n%s\n", romtest::outcome_name(result.outcome), result.code,
        (unsigned long long)result.frames, result.text.c_str());
    return result.outcome == romtest::Outcome::Passed ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    bool eager = tools::take_flag(argc, argv, "--eager");
    if (argc < 3)
        return usage();
    std::string mode = argv[1];
    auto core = load(argv[2]);
    if (!core)
        return 2;
    core->set_eager_ppu(eager);

    if (mode == "golden" && argc == 4) {
        auto log = test::read_whole_file(argv[3]);
        if (!log) {
            std::fprintf(stderr, "nes-romtest: %s\n", log.error().c_str());
            return 2;
        }
        auto result = romtest::run_golden_log(*core, std::string(log->begin(), log->end()));
        std::printf("%llu of %llu lines match\n", (unsigned long long)result.lines_matched,
            (unsigned long long)result.lines_total);
        if (!result.mismatch.empty())
            std::printf("first difference at %s\n", result.mismatch.c_str());
        return result.passed() ? 0 : 1;
    }
    if (mode == "status")
        return report(romtest::run_status_protocol(*core, count_argument(argc > 3 ? argv[3] : nullptr, 3600)));
    if (mode == "zeropage")
        return report(romtest::run_zero_page_protocol(*core, 0xF8, count_argument(argc > 3 ? argv[3] : nullptr, 1800)));
    if (mode == "screen")
        return report(romtest::run_screen_protocol(*core, count_argument(argc > 3 ? argv[3] : nullptr, 1800)));
    if ((mode == "frames" || mode == "game") && argc >= 4) {
        uint64_t frames = count_argument(argv[3], 0);
        std::vector<float> audio;
        uint32_t sound = 0;
        for (uint64_t frame = 0; frame < frames; ++frame) {
            audio.clear();
            core->run_frame(mode == "game" ? romtest::game_input(frame) : core::CoreInput {}, audio);
            sound = romtest::audio_crc(audio, sound);
        }
        auto view = core->frame_view();
        std::printf("picture %08X sound %08X\n", romtest::picture_crc(view), sound);
        if (argc >= 5) {
            if (auto written = test::write_png(argv[4], view.pixels, uint32_t(view.width), uint32_t(view.height), uint32_t(view.stride)); !written) {
                std::fprintf(stderr, "nes-romtest: %s\n", written.error().c_str());
                return 1;
            }
        }
        return 0;
    }
    return usage();
}
