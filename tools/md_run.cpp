// Runs a Mega Drive ROM headless and writes the last frame as a PNG, with a summary of the
// picture and the sound (CRC-32 of each, peak level).
//
//   md-run ROM FRAMES OUT.png [BUTTON@FROM-TO ...]
//
// A button held from frame FROM to frame TO (inclusive), e.g. Start@100-105 or A@300-320;
// names as in core::Button (Up, Down, Left, Right, A, B, C, X, Y, Z, Start, Mode).

#include "md/lib.h"
#include "support/png_image.h"
#include "support/whole_file.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vorla;

namespace {

// A button mask held on pad 0 for every frame from `from` to `to`, both ends included.
struct Hold {
    uint16_t bits;
    uint64_t from;
    uint64_t to;
};

// Splits at the '@' and the first '-' after it, so "Start@100-105" gives Start's bit, from 100 and
// to 105; the name must match core::button_name exactly, and digits that do not parse read as 0.
bool parse_hold(std::string const& text, Hold& hold)
{
    auto at = text.find('@');
    auto dash = text.find('-', at);
    if (at == std::string::npos || dash == std::string::npos)
        return false;
    std::string name = text.substr(0, at);
    for (int b = 0; b < core::button_count; ++b) {
        if (name == core::button_name(core::Button(b))) {
            hold.bits = core::button_bit(core::Button(b));
            hold.from = std::strtoull(text.c_str() + at + 1, nullptr, 10);
            hold.to = std::strtoull(text.c_str() + dash + 1, nullptr, 10);
            return true;
        }
    }
    return false;
}

}

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: md-run ROM FRAMES OUT.png [BUTTON@FROM-TO ...]\n");
        return 2;
    }
    auto bytes = test::read_whole_file(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "md-run: %s\n", bytes.error().c_str());
        return 2;
    }
    // Text that is not a number gives 0 frames, which leaves the frame loop empty.
    uint64_t frames = std::strtoull(argv[2], nullptr, 10);
    std::vector<Hold> holds;
    for (int i = 4; i < argc; ++i) {
        Hold hold {};
        if (!parse_hold(argv[i], hold)) {
            std::fprintf(stderr, "bad button hold: %s\n", argv[i]);
            return 2;
        }
        holds.push_back(hold);
    }

    // A ROM the core rejects returns 1, while usage, file and hold errors above return 2.
    auto loaded = md::MegaDriveCore::load(*bytes);
    if (!loaded) {
        std::fprintf(stderr, "%s: %s\n", argv[1], loaded.error().text().c_str());
        return 1;
    }
    auto& machine = *loaded.value();
    std::vector<float> audio, all_audio;
    for (uint64_t frame = 0; frame < frames; ++frame) {
        // Input is rebuilt each frame, so a button is released as soon as no hold covers the
        // frame, and overlapping holds are ORed together.
        core::CoreInput input;
        for (auto const& hold : holds)
            if (frame >= hold.from && frame <= hold.to)
                input.pads[0].button_bits |= hold.bits;
        audio.clear();
        machine.run_frame(input, audio);
        // Every frame's samples are kept, so the CRC and peak below cover the whole run, not just
        // the last frame.
        all_audio.insert(all_audio.end(), audio.begin(), audio.end());
    }

    auto view = machine.frame_view();
    // Each row is hashed over width × 4 bytes only, so padding between width and stride never
    // affects the CRC.
    uLong picture_crc = crc32(0, nullptr, 0);
    for (uint64_t y = 0; y < view.height; ++y)
        picture_crc = crc32(picture_crc, reinterpret_cast<Bytef const*>(view.pixels + y * view.stride), uInt(view.width * 4));
    // Hashes the floats' raw bytes, so equal CRCs need the same float layout and byte order.
    uLong audio_crc = crc32(0, reinterpret_cast<Bytef const*>(all_audio.data()), uInt(all_audio.size() * sizeof(float)));
    float peak = 0;
    for (float sample : all_audio)
        peak = std::max(peak, std::fabs(sample));
    std::printf("%llux%llu picture %08lx, %zu samples %08lx, peak %.3f, 68000 pc %06x%s\n",
        (unsigned long long)view.width, (unsigned long long)view.height, picture_crc, all_audio.size(), audio_crc, peak,
        machine.m68k.pc, machine.m68k.run_state == m68k::M68kRunState::Halted ? " (halted)" : "");
    // The summary is printed before the PNG is written, so it still appears when the write fails
    // and the run returns 1.
    if (auto written = test::write_png(argv[3], view.pixels, uint32_t(view.width), uint32_t(view.height), uint32_t(view.stride)); !written) {
        std::fprintf(stderr, "md-run: %s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
