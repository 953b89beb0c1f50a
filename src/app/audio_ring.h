#pragma once

// The lock-free hand-over of samples from the running session (main thread) to the audio
// device's callback thread.

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <span>

namespace vorla::app {

class AudioRing {
public:
    static constexpr uint64_t capacity = 65536;
    static constexpr uint64_t index_mask = capacity - 1;

    // Producer: appends as many whole stereo pairs of `samples` as fit; returns the number of
    // samples taken (always even, so an odd count can never swap the channels).
    uint64_t push(std::span<float const> samples);
    // Producer: samples that fit now.
    uint64_t free_space() const;
    // Either side: samples queued.
    uint64_t queued() const;

    // Consumer: takes one stereo pair, or returns false and takes nothing when fewer than
    // two samples are queued.
    bool pop_pair(float& left, float& right);

    // Main thread: drops everything queued so far, also while the callback is mid-read; the
    // positions never move backwards.
    void flush();

    float gain() const { return std::bit_cast<float>(m_gain_bits.load(std::memory_order_relaxed)); }
    void set_gain(float gain) { m_gain_bits.store(std::bit_cast<uint32_t>(gain), std::memory_order_relaxed); }

    uint64_t write_pos() const { return m_write_pos.load(std::memory_order_acquire); }
    uint64_t read_pos() const { return m_read_pos.load(std::memory_order_acquire); }

private:
    // Relaxed atomics: after a flush the producer may refill a slot that a callback with a
    // stale read position is still reading; that pair is then discarded, but the access must
    // not be a data race.
    std::array<std::atomic<float>, capacity> m_slots {};
    std::atomic<uint64_t> m_write_pos { 0 };
    std::atomic<uint64_t> m_read_pos { 0 };
    std::atomic<uint32_t> m_gain_bits { std::bit_cast<uint32_t>(1.0f) };
};

// Fills one device buffer from the ring: a pair per frame of `channels` samples (1 when the
// device reports 0), the mono average on a one-channel device, zeros in channels past two,
// silence when less than a pair is queued.
void write_output_f32(AudioRing& ring, std::span<float> out, uint32_t channels);
void write_output_i16(AudioRing& ring, std::span<int16_t> out, uint32_t channels);

}
