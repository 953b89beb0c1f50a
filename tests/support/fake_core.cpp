/*
 * Implements a test core as a pseudo-random machine. One xorshift seed, stirred by the pads'
 * buttons on each frame, drives the RAM, the picture and the audio, so the same input from the
 * same state gives the same output. save_state and load_state carry the frame count, seed, RAM and
 * battery. The picture is fully redrawn on every frame, so it does not need to be saved.
 */
#include "support/fake_core.h"

namespace vorla::test {

using namespace vorla::core;

FakeCore::FakeCore(FakeCoreOptions options)
    : m_options(options)
    , m_picture(size_t(options.width) * options.height, 0xFF000000u)
{
}

static uint32_t next_random(uint32_t& seed)
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

void FakeCore::run_frame(CoreInput const& input, std::vector<float>& audio)
{
    // Pad 1 is weighted by 7, so pressing the same bits on either pad gives different seeds.
    m_seed += input.pads[0].button_bits + input.pads[1].button_bits * 7u;
    for (auto& byte : m_ram)
        byte = uint8_t(byte + next_random(m_seed));
    for (auto& pixel : m_picture)
        pixel = 0xFF000000u | (next_random(m_seed) & 0xFFFFFF);
    for (uint32_t i = 0; i < m_options.pairs_per_frame; ++i) {
        // Draws 0..2000, shifts it to -1000..1000 and scales it to -1..1. Each pair is appended as
        // (s, -s), so 800 pairs add 1600 floats to whatever `audio` already holds.
        float sample = float(int32_t(next_random(m_seed) % 2001) - 1000) / 1000.0f;
        audio.push_back(sample);
        audio.push_back(-sample);
    }
    if (m_options.battery_period && m_frame % m_options.battery_period == m_options.battery_period - 1)
        m_battery[m_frame % m_battery.size()] ^= uint8_t(m_seed | 1);
    ++m_frame;
}

FrameView FakeCore::frame_view() const
{
    return { m_picture.data(), m_picture.size(), m_options.width, m_options.height, m_options.width, 4.0f / 3.0f };
}

void FakeCore::reset(ResetKind kind)
{
    m_seed = 1;
    if (kind == ResetKind::Hard)
        m_ram.fill(0);
}

void FakeCore::save_state(std::vector<uint8_t>& out) const
{
    StateWriter writer(out);
    writer.write_header("FAKE", 1);
    writer.write_u64(m_frame);
    writer.write_u32(m_seed);
    writer.write_blob(m_ram);
    writer.write_blob(m_battery);
}

StateStatus FakeCore::load_state(StateReader& reader)
{
    // Into copies first: a refused state leaves the machine as it was.
    uint64_t frame = 0;
    uint32_t seed = 0;
    auto ram = m_ram;
    auto battery = m_battery;
    VORLA_TRY(reader.expect_header("FAKE", 1));
    VORLA_TRY(reader.read_u64(frame));
    VORLA_TRY(reader.read_u32(seed));
    VORLA_TRY(reader.read_blob(ram));
    VORLA_TRY(reader.read_blob(battery));
    m_frame = frame;
    m_seed = seed;
    m_ram = ram;
    m_battery = battery;
    return {};
}

std::optional<std::span<uint8_t const>> FakeCore::battery() const
{
    if (!m_options.has_battery)
        return std::nullopt;
    return std::span<uint8_t const>(m_battery);
}

void FakeCore::load_battery(std::span<uint8_t const> bytes)
{
    for (size_t i = 0; i < bytes.size() && i < m_battery.size(); ++i)
        m_battery[i] = bytes[i];
}

bool FakeCore::take_quit_request()
{
    return std::exchange(m_quit, false);
}

}
