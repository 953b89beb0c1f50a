// Headless speed of the FM synthesiser with all six channels keyed (every algorithm, feedback,
// LFO with PM and AM), and of the resampler over a frame of each sound chip's stream.
//
//   ym2612-bench [SECONDS]      default 20 seconds of emulated sound

#include "ym2612/lib.h"
#include "ym2612/resampler.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vorla::ym2612;

namespace {

// The rates below follow from this clock: the FM stream runs at 53,693,175 / 7 / 144 ≈ 53,267
// samples per second and the PSG stream at 53,693,175 / 15 / 16 ≈ 223,722.
constexpr double master_clock = 53693175.0;
constexpr double fm_rate = master_clock / 7 / 144;
constexpr double psg_rate = master_clock / 15 / 16;

// Sends the address to port part * 2 and the value to the next port. It then runs the chip for 192
// clocks, so writes are spaced apart and their samples go into out.
void reg(Ym2612& chip, std::vector<float>& out, unsigned part, uint8_t address, uint8_t value)
{
    chip.write(part * 2, address);
    chip.write(part * 2 + 1, value);
    chip.advance(32 * 6, out);
}

void key_all_channels(Ym2612& chip, std::vector<float>& out)
{
    reg(chip, out, 0, 0x22, 0x0B);
    for (unsigned channel = 0; channel < 6; ++channel) {
        // Channels 0 to 2 go through part 0 and channels 3 to 5 through part 1, with c as the
        // index inside the part. Each operator's registers sit 4 addresses after the previous
        // operator's.
        unsigned part = channel / 3;
        auto c = uint8_t(channel % 3);
        for (uint8_t op = 0; op < 4; ++op) {
            uint8_t offset = uint8_t(c + 4 * op);
            reg(chip, out, part, 0x30 + offset, uint8_t(0x10 * op + 1 + channel % 4));
            reg(chip, out, part, 0x40 + offset, uint8_t(op == 3 ? 0x08 : 0x20));
            reg(chip, out, part, 0x50 + offset, 0x1F);
            reg(chip, out, part, 0x60 + offset, 0x85);
            reg(chip, out, part, 0x70 + offset, 0x02);
            reg(chip, out, part, 0x80 + offset, 0x55);
        }
        reg(chip, out, part, 0xA4 + c, uint8_t(0x20 | channel));
        // This value differs per channel, from 0x40 for channel 0 up to 0xE0 for channel 5, so the
        // six channels are not set alike.
        reg(chip, out, part, 0xA0 + c, uint8_t(0x40 + 0x20 * channel));
        reg(chip, out, part, 0xB0 + c, uint8_t(0x28 | channel));
        reg(chip, out, part, 0xB4 + c, 0xF3);
        // This is always written through part 0. The value holds the part in bit 2 and the channel
        // inside it in the low bits, so channel 4 gives 0xF0 | 4 | 1 = 0xF5.
        reg(chip, out, 0, 0x28, uint8_t(0xF0 | (channel / 3) << 2 | channel % 3));
    }
}

}

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 20.0;
    Ym2612 chip;
    std::vector<float> out;
    out.reserve(4096);
    key_all_channels(chip, out);

    // One frame's worth of 68000 clocks at a time, as the machine catches the chip up.
    uint64_t const frame_clocks = 896040 / 7;
    // The default 20 seconds gives 20 * 53,693,175 / 896,040 ≈ 1198 frames of 128,005 clocks each.
    uint64_t frames = uint64_t(seconds * master_clock / 896040);
    // Samples made while keying the channels are left out of the count.
    int64_t samples_before = chip.sample_count;
    auto start = std::chrono::steady_clock::now();
    double sum = 0;
    for (uint64_t frame = 0; frame < frames; ++frame) {
        out.clear();
        chip.advance(frame_clocks, out);
        // Summing the first sample keeps the output in use. If the sum is not finite, a "!" is
        // added to the printed line.
        sum += out[0];
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    double samples = double(chip.sample_count - samples_before);
    std::printf("ym2612: %.0f samples in %.3f s: %.0f samples/s, %.0fx real time (six channels keyed)%s\n", samples,
        elapsed.count(), samples / elapsed.count(), samples / elapsed.count() / fm_rate, std::isfinite(sum) ? "" : "!");

    Resampler fm(fm_rate, 48000.0);
    Resampler psg(psg_rate, 48000.0);
    // At 59.92 Hz (master_clock / 896,040), one frame holds 53,267 / 59.92 ≈ 889 FM samples and
    // 223,722 / 59.92 ≈ 3734 PSG samples; each count is doubled.
    std::vector<float> fm_frame(2 * 889);
    std::vector<float> psg_frame(2 * 3734);
    for (size_t i = 0; i < fm_frame.size(); ++i)
        fm_frame[i] = float(std::sin(double(i) * 0.05));
    for (size_t i = 0; i < psg_frame.size(); ++i)
        psg_frame[i] = (i / 50) % 2 ? 0.25f : -0.25f;
    std::vector<float> resampled;
    resampled.reserve(4096);
    // Using the same frame count as the FM run makes both timings cover the same stretch of
    // emulated time.
    uint64_t resampler_frames = frames;
    start = std::chrono::steady_clock::now();
    for (uint64_t frame = 0; frame < resampler_frames; ++frame) {
        resampled.clear();
        fm.process(fm_frame, resampled);
        psg.process(psg_frame, resampled);
    }
    elapsed = std::chrono::steady_clock::now() - start;
    std::printf("resampler: %llu frames (FM and PSG streams) in %.3f s: %.0f frames/s, %.1f us per frame\n",
        (unsigned long long)resampler_frames, elapsed.count(), double(resampler_frames) / elapsed.count(),
        elapsed.count() * 1e6 / double(resampler_frames));
    return 0;
}
