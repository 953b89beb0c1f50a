/*
 * Holds a lock-free ring of interleaved left/right floats: one side pushes, the audio callback
 * pops pairs, and flush drops everything queued. Read and write positions only grow and a slot is
 * found by masking the position with index_mask. Slots are written relaxed and then published by a
 * release store of the write position, which readers load with acquire before reading slots.
 * write_output drains pairs into the device's channel layout, scaled by the ring's gain.
 */
#include "app/audio_ring.h"

#include <algorithm>
#include <cmath>

namespace vorla::app {

uint64_t AudioRing::free_space() const
{
    return capacity - (m_write_pos.load(std::memory_order_relaxed) - m_read_pos.load(std::memory_order_acquire));
}

uint64_t AudioRing::queued() const
{
    return m_write_pos.load(std::memory_order_acquire) - m_read_pos.load(std::memory_order_acquire);
}

uint64_t AudioRing::push(std::span<float const> samples)
{
    // Clamped to the free space and rounded down to even so a pair is never split: 7 samples with
    // 6 free store 6; 5 with 10 free store 4.
    uint64_t count = std::min<uint64_t>(samples.size(), free_space()) & ~uint64_t(1);
    uint64_t write = m_write_pos.load(std::memory_order_relaxed);
    for (uint64_t i = 0; i < count; ++i)
        m_slots[(write + i) & index_mask].store(samples[i], std::memory_order_relaxed);
    m_write_pos.store(write + count, std::memory_order_release);
    return count;
}

bool AudioRing::pop_pair(float& left, float& right)
{
    uint64_t read = m_read_pos.load(std::memory_order_acquire);
    for (;;) {
        // A lone sample counts as empty, since only whole pairs are taken.
        if (m_write_pos.load(std::memory_order_acquire) - read < 2)
            return false;
        float first = m_slots[read & index_mask].load(std::memory_order_relaxed);
        float second = m_slots[(read + 1) & index_mask].load(std::memory_order_relaxed);
        // A flush may have moved the read position meanwhile: then this pair is dropped and
        // the read starts again from the flushed position.
        if (m_read_pos.compare_exchange_weak(read, read + 2, std::memory_order_acq_rel, std::memory_order_acquire)) {
            left = first;
            right = second;
            return true;
        }
    }
}

void AudioRing::flush()
{
    uint64_t write = m_write_pos.load(std::memory_order_relaxed);
    uint64_t read = m_read_pos.load(std::memory_order_acquire);
    // On failure the exchange reloads read; the loop stops once read has reached write, whether by
    // this flush or by the reader.
    while (read < write && !m_read_pos.compare_exchange_weak(read, write, std::memory_order_acq_rel, std::memory_order_acquire)) {
    }
}

template<class Sample, class Convert>
static void write_output(AudioRing& ring, std::span<Sample> out, uint32_t channels, Convert convert)
{
    float gain = ring.gain();
    // Zero channels are treated as one, so the loop still advances.
    size_t step = channels == 0 ? 1 : channels;
    for (size_t frame = 0; frame < out.size(); frame += step) {
        float left = 0;
        float right = 0;
        // An empty ring leaves left and right at zero, giving silence instead of a stall.
        if (ring.pop_pair(left, right)) {
            left *= gain;
            right *= gain;
        }
        // A trailing partial frame may be shorter than step; mono gets the average, e.g. 0.4 and
        // 0.2 give 0.3.
        size_t in_frame = std::min(step, out.size() - frame);
        if (in_frame == 1) {
            out[frame] = convert((left + right) * 0.5f);
            continue;
        }
        out[frame] = convert(left);
        out[frame + 1] = convert(right);
        for (size_t channel = 2; channel < in_frame; ++channel)
            out[frame + channel] = convert(0.0f);
    }
}

void write_output_f32(AudioRing& ring, std::span<float> out, uint32_t channels)
{
    write_output(ring, out, channels, [](float value) { return value; });
}

void write_output_i16(AudioRing& ring, std::span<int16_t> out, uint32_t channels)
{
    write_output(ring, out, channels, [](float value) {
        // NaN passes the clamp unchanged, so it is zeroed next; 1.5 scales to 49150.5 and clamps
        // to 32767.
        float scaled = std::clamp(value * 32767.0f, -32768.0f, 32767.0f);
        if (std::isnan(scaled))
            scaled = 0;
        return int16_t(scaled);
    });
}

}
