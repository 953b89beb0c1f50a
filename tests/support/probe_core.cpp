/*
 * Its state is the frame count and the battery. run_frame advances the count and refreshes the
 * picture and the audio from it. save_state and load write and read it as header, count, battery
 * and a closing check derived from the count. Any load can be set to fail after the count and
 * battery have already been taken. Most calls add their name to an optional shared log, so tests
 * can assert both what happened and in what order. state_bytes builds such states directly.
 */
#include "support/probe_core.h"

#include <algorithm>

namespace vorla::test {

using namespace vorla::core;

// A state whose stored check and frame count disagree is refused. Frame 5, for example, needs
// 0xC0FFEE05.
static uint32_t check_of(uint64_t frame) { return 0xC0FFEE00u ^ uint32_t(frame); }

ProbeCore::ProbeCore(ProbeOptions options)
    : m_options(std::move(options))
    , m_battery(m_options.battery_size, 0)
    , m_pixels(size_t(m_options.buffer.width) * m_options.buffer.height, pixel_of(0))
    , m_picture(m_options.buffer)
    , m_failing_loads(m_options.failing_loads)
{
    note("create");
}

void ProbeCore::note(std::string call) const
{
    if (m_options.log)
        m_options.log->push_back(std::move(call));
}

CoreInfo ProbeCore::info() const
{
    note("info");
    return m_options.info;
}

void ProbeCore::run_frame(CoreInput const& input, std::vector<float>& audio)
{
    note("run_frame");
    // The hook sees the count before this frame increments it.
    if (m_options.before_frame)
        m_options.before_frame(m_frame);
    m_last_input = input;
    float level = level_of(m_frame);
    for (uint32_t i = 0; i < m_options.pairs_per_frame; ++i) {
        audio.push_back(level);
        audio.push_back(-level);
    }
    // The battery changes only on listed frames, at byte frame mod size. For frame 20 with 16
    // bytes, byte 4 is XORed with 0x5A + 20 = 0x6E.
    if (!m_battery.empty() && std::ranges::count(m_options.battery_writes, m_frame))
        m_battery[m_frame % m_battery.size()] ^= uint8_t(0x5A + m_frame);
    ++m_frame;
    // Pixels are filled after the increment, so the first frame draws pixel_of(1).
    std::ranges::fill(m_pixels, pixel_of(m_frame));
}

FrameView ProbeCore::frame_view() const
{
    note("frame_view");
    // The stride is always the buffer width, while width and height follow set_picture_size.
    return { m_pixels.data(), m_pixels.size(), m_picture.width, m_picture.height, m_options.buffer.width, m_options.aspect };
}

void ProbeCore::reset(ResetKind kind)
{
    note(kind == ResetKind::Hard ? "reset hard" : "reset soft");
    // Only the count is cleared; the battery keeps its bytes.
    m_frame = 0;
}

void ProbeCore::save_state(std::vector<uint8_t>& out) const
{
    note("save_state");
    StateWriter writer(out);
    writer.write_header("PRB1", 1);
    writer.write_u64(m_frame);
    writer.write_blob(m_battery);
    // The check goes last, so that state_bytes can break it by flipping the final byte.
    writer.write_u32(check_of(m_frame));
}

StateStatus ProbeCore::load_state(StateReader& reader) { return load(reader, "load_state"); }

StateStatus ProbeCore::load_resume_state(StateReader& reader) { return load(reader, "load_resume_state"); }

StateStatus ProbeCore::load(StateReader& reader, std::string const& call)
{
    // The count and battery are written into the members before the failing-load and check tests,
    // so a refused load leaves them overwritten.
    auto status = [&]() -> StateStatus {
        VORLA_TRY(reader.expect_header("PRB1", 1));
        VORLA_TRY(reader.read_u64(m_frame));
        VORLA_TRY(reader.read_blob(m_battery));
        if (m_failing_loads > 0) {
            --m_failing_loads;
            return StateError::invalid("probe");
        }
        uint32_t check = 0;
        VORLA_TRY(reader.read_u32(check));
        if (check != check_of(m_frame))
            return StateError::invalid("check");
        return {};
    }();
    note(status ? call : call + " failed");
    return status;
}

std::optional<std::span<uint8_t const>> ProbeCore::battery() const
{
    note("battery");
    if (m_battery.empty())
        return std::nullopt;
    return std::span<uint8_t const>(m_battery);
}

void ProbeCore::load_battery(std::span<uint8_t const> bytes)
{
    note("load_battery");
    // Extra input bytes are ignored, and with too few bytes the tail keeps its old contents.
    std::copy_n(bytes.begin(), std::min(bytes.size(), m_battery.size()), m_battery.begin());
}

bool ProbeCore::supports_save_states() const
{
    note("supports_save_states");
    return m_options.supports_states;
}

bool ProbeCore::take_quit_request()
{
    // The flag is cleared as it is read, so each request is reported once.
    return std::exchange(m_quit, false);
}

std::vector<uint8_t> ProbeCore::state_bytes(uint64_t frame, std::vector<uint8_t> const& battery, bool valid_check)
{
    ProbeOptions options;
    options.battery_size = battery.size();
    // This is a throwaway core with no log, sized to the given battery.
    ProbeCore core(options);
    core.m_frame = frame;
    core.m_battery = battery;
    std::vector<uint8_t> out;
    core.save_state(out);
    if (!valid_check)
        out.back() ^= 0xFF; // the check value closes the state
    return out;
}

}
