// Runs a Game Boy ROM headless and reports what test ROMs signal: serial text, the $A000
// result block, the LD B,B breakpoint registers and the difference to a reference picture.
//   gb-run ROM [--dmg] [--frames N] [--until-break] [--png OUT] [--ref REFERENCE.png]
#include "rom_runner.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Exit code 2 for bad arguments, apart from 1 for a run that failed.
int usage()
{
    std::fprintf(stderr, "usage: gb-run ROM [--dmg] [--frames N] [--until-break] [--png OUT] [--ref REFERENCE.png]\n");
    return 2;
}

}

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    bool allow_color = true;
    bool until_break = false;
    // Run for 600 frames unless --frames says otherwise.
    uint64_t frames = 600;
    std::string png;
    std::string reference_path;
    // Options follow the ROM path in argv[1]; an unknown option, or one that takes a value but
    // comes last, ends with the usage text.
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--dmg")
            allow_color = false;
        else if (arg == "--until-break")
            until_break = true;
        else if (arg == "--frames" && i + 1 < argc)
            frames = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--png" && i + 1 < argc)
            png = argv[++i];
        else if (arg == "--ref" && i + 1 < argc)
            reference_path = argv[++i];
        else
            return usage();
    }
    std::string error;
    auto run = vorla::test::GbRomRun::open(argv[1], allow_color, error);
    if (!run) {
        std::fprintf(stderr, "gb-run: %s\n", error.c_str());
        return 1;
    }
    // Read before the run, which may be long, so that a missing one ends it at once.
    std::optional<vorla::test::RgbaImage> reference;
    if (!reference_path.empty()) {
        auto image = vorla::test::read_png(reference_path);
        if (!image) {
            std::fprintf(stderr, "gb-run: %s\n", image.error().c_str());
            return 1;
        }
        reference = std::move(image.value());
    }
    // The callback ends the run early only with --until-break and when at_breakpoint is true; the
    // result says whether it stopped that way.
    bool stopped = run->run(frames, [&](vorla::test::GbRomRun& r) { return until_break && r.at_breakpoint(); });
    auto const& cpu = run->core->cpu;
    std::printf("frames %llu%s, pc %04X%s\n", (unsigned long long)run->frames, stopped ? " (breakpoint)" : "", cpu.pc,
        cpu.locked ? " locked" : "");
    // r[0] to r[5] are printed as B, C, D, E, H and L.
    std::printf("registers B=%02X C=%02X D=%02X E=%02X H=%02X L=%02X%s\n", cpu.r[0], cpu.r[1], cpu.r[2], cpu.r[3], cpu.r[4],
        cpu.r[5], run->fibonacci_registers() ? " (pass)" : "");
    if (!run->serial.empty())
        std::printf("serial: %s\n", run->serial.c_str());
    // Printed only when memory_result has a value.
    if (auto result = run->memory_result())
        std::printf("memory result %d: %s\n", *result, run->memory_text().c_str());
    std::printf("hram FF80-FF82 = %02X %02X %02X\n", run->core->hw.hram[0], run->core->hw.hram[1], run->core->hw.hram[2]);
    // A failed comparison or write makes the exit 1 while the other reports still print; pixels
    // that differ do not change it.
    int status = 0;
    if (reference) {
        auto differing = run->differing_pixels(*reference, reference_path);
        if (differing) {
            std::printf("differing pixels: %lld\n", (long long)*differing);
        } else {
            std::fprintf(stderr, "gb-run: %s\n", differing.error().c_str());
            status = 1;
        }
    }
    if (!png.empty()) {
        if (auto written = run->write_frame(png); !written) {
            std::fprintf(stderr, "gb-run: %s\n", written.error().c_str());
            status = 1;
        }
    }
    return status;
}
