// The "MD01" save state: the machine's sections in a fixed order. A load takes the whole
// state or leaves the machine as it was (core/state_rollback.h).

#include "md/lib.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vorla::md {

namespace {

// 2: the sound path always follows the machine. A state of version 1 may end without it.
constexpr uint16_t state_version = 2;
constexpr uint16_t oldest_state_version = 1;

// 2: the resampled samples waiting to be mixed joined the sound path.
constexpr uint16_t sound_path_version = 2;

}

void MegaDriveCore::save_state(std::vector<uint8_t>& out) const
{
    core::StateWriter writer(out);
    write_state(writer, core::Memories::Include);
}

void MegaDriveCore::write_state(core::StateWriter& writer, core::Memories memories) const
{
    writer.write_header("MD01", state_version);
    m68k.save_state(writer);
    z80.save_state(writer);
    core::write_memory(writer, work_ram, memories);
    core::write_memory(writer, z80_memory, memories);
    vdp.save_state(writer, memories);
    ym.save_state(writer);
    psg.save_state(writer);
    for (MdPad const* pad : { &pad1, &pad2 }) {
        writer.write_u8(pad->data);
        writer.write_u8(pad->ctrl);
        writer.write_u8(pad->th_count);
    }
    writer.write_bool(busreq);
    writer.write_bool(z80_reset);
    writer.write_u32(z80_bank);
    writer.write_bytes(bank_regs);
    writer.write_bool(sram && sram->mapped);
    core::write_memory_blob(writer, sram ? std::span<uint8_t const>(sram->bytes) : std::span<uint8_t const>(), memories);
    writer.write_u64(dma_stall);
    // CPU times relative to the frame, so a state loads into any running machine.
    writer.write_u64(m68k_time > frame_base ? m68k_time - frame_base : 0);
    writer.write_u64(z80_time > frame_base ? z80_time - frame_base : 0);

    // The sound path, so a loaded state replays its samples exactly: how far each chip lags
    // the frame start (less than one of its clock units), the resamplers' unconsumed input,
    // the DC filter and the resampled samples of either stream still waiting to be mixed.
    writer.write_header("MDAU", sound_path_version);
    writer.write_u8(uint8_t(frame_base - std::min(fm_time, frame_base)));
    writer.write_u8(uint8_t(frame_base - std::min(psg_time, frame_base)));
    fm_resampler.save_state(writer);
    psg_resampler.save_state(writer);
    for (float value : { dc_blocker.previous_in_left, dc_blocker.previous_in_right, dc_blocker.previous_out_left,
             dc_blocker.previous_out_right })
        writer.write_f32(value);
    for (auto const* tail : { &fm_resampled, &psg_resampled }) {
        writer.write_u32(uint32_t(tail->size()));
        writer.write_f32s(*tail);
    }
}

core::StateStatus MegaDriveCore::load_sound_path(core::StateReader& reader, uint8_t& fm_lag, uint8_t& psg_lag)
{
    VORLA_TRY(reader.expect_header("MDAU", sound_path_version));
    VORLA_TRY(reader.read_u8(fm_lag));
    VORLA_TRY(reader.read_u8(psg_lag));
    if (fm_lag >= m68k_clock_divider || psg_lag >= z80_clock_divider)
        return core::StateError::invalid("clock phase");
    VORLA_TRY(fm_resampler.load_state(reader));
    VORLA_TRY(psg_resampler.load_state(reader));
    for (float* value : { &dc_blocker.previous_in_left, &dc_blocker.previous_in_right, &dc_blocker.previous_out_left,
             &dc_blocker.previous_out_right })
        VORLA_TRY(reader.read_f32(*value));
    for (auto* tail : { &fm_resampled, &psg_resampled }) {
        uint32_t count = 0;
        VORLA_TRY(reader.read_u32(count));
        // A few pairs in practice; never more than the room kept for them, so loading
        // allocates nothing.
        if (count > tail->capacity() || count % 2 != 0)
            return core::StateError::invalid("resampler");
        if (reader.remaining() < uint64_t(count) * 4)
            return core::StateError::truncated(uint64_t(count) * 4);
        tail->resize(count);
        VORLA_TRY(reader.read_f32s(*tail));
    }
    return {};
}

core::StateStatus MegaDriveCore::load_state(core::StateReader& reader)
{
    VORLA_TRY(core::load_or_roll_back(
        reader, m_before_load, [this](core::StateWriter& writer, core::Memories memories) { write_state(writer, memories); },
        [this](core::StateReader& in, core::MemoryPass* memories) { return read_state(in, memories); }));
    fm_out.clear();
    psg_out.clear();
    return {};
}

core::StateStatus MegaDriveCore::read_state(core::StateReader& reader, core::MemoryPass* memories)
{
    uint16_t version = 0;
    VORLA_TRY(reader.expect_header("MD01", oldest_state_version, state_version, version));
    VORLA_TRY(m68k.load_state(reader));
    VORLA_TRY(z80.load_state(reader));
    VORLA_TRY(core::read_memory(reader, work_ram, memories));
    VORLA_TRY(core::read_memory(reader, z80_memory, memories));
    VORLA_TRY(vdp.load_state(reader, memories));
    VORLA_TRY(ym.load_state(reader));
    VORLA_TRY(psg.load_state(reader));
    for (MdPad* pad : { &pad1, &pad2 }) {
        VORLA_TRY(reader.read_u8(pad->data));
        VORLA_TRY(reader.read_u8(pad->ctrl));
        uint8_t th_count = 0;
        VORLA_TRY(reader.read_u8(th_count));
        if (th_count > 4)
            return core::StateError::invalid("pad counter");
        pad->th_count = th_count;
    }
    VORLA_TRY(reader.read_bool(busreq));
    VORLA_TRY(reader.read_bool(z80_reset));
    VORLA_TRY(reader.read_u32(z80_bank));
    VORLA_TRY(reader.read_bytes(bank_regs));
    bool mapped = false;
    VORLA_TRY(reader.read_bool(mapped));
    if (sram) {
        sram->mapped = mapped;
        find_plain_rom_end();
    }
    // The blob must match this cartridge's SRAM exactly (none: an empty blob).
    VORLA_TRY(core::read_memory_blob(reader, sram ? std::span<uint8_t>(sram->bytes) : std::span<uint8_t>(), memories));
    VORLA_TRY(reader.read_u64(dma_stall));
    uint64_t m68k_offset = 0, z80_offset = 0;
    VORLA_TRY(reader.read_u64(m68k_offset));
    VORLA_TRY(reader.read_u64(z80_offset));
    // A state is taken between frames, so each CPU stands within an instruction of the frame
    // start; an offset beyond a whole frame would leave a CPU stopped for hours.
    uint64_t frame_clocks = uint64_t(lines_per_frame()) * clocks_per_line;
    if (m68k_offset > frame_clocks || z80_offset > frame_clocks)
        return core::StateError::invalid("CPU time");

    // The sound path follows in every state of this version. One of version 1 may be the
    // machine alone (or carry something else after it): the chips then restart at the frame
    // start.
    bool sound_path = version >= 2;
    if (!sound_path) {
        core::StateReader probe = reader;
        std::array<uint8_t, 4> tag {};
        sound_path = probe.read_bytes(tag).ok() && std::memcmp(tag.data(), "MDAU", 4) == 0;
    }
    uint8_t fm_lag = 0, psg_lag = 0;
    if (sound_path)
        VORLA_TRY(load_sound_path(reader, fm_lag, psg_lag));
    // A machine that has not run a frame yet has no time before its frame start: its time
    // origin moves so the lags fit (only differences of times are ever observed).
    if (frame_base < std::max(fm_lag, psg_lag)) {
        frame_base += z80_clock_divider;
        vint_line_end += z80_clock_divider;
    }

    m68k_time = frame_base + m68k_offset;
    z80_time = frame_base + z80_offset;
    fm_time = frame_base - fm_lag;
    psg_time = frame_base - psg_lag;
    return {};
}

}
