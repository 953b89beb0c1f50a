// The "MD01" save state: the machine's sections in a fixed order, loaded straight into the
// live machine as they are read.

#include "md/lib.h"

namespace vorla::md {

void MegaDriveCore::save_state(std::vector<uint8_t>& out) const
{
    core::StateWriter writer(out);
    writer.write_header("MD01", 1);
    m68k.save_state(writer);
    z80.save_state(writer);
    writer.write_bytes(work_ram);
    writer.write_bytes(z80_memory);
    vdp.save_state(writer);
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
    writer.write_blob(sram ? std::span<uint8_t const>(sram->bytes) : std::span<uint8_t const>());
    writer.write_u64(dma_stall);
    // CPU times relative to the frame, so a state loads into any running machine.
    writer.write_u64(m68k_time > frame_base ? m68k_time - frame_base : 0);
    writer.write_u64(z80_time > frame_base ? z80_time - frame_base : 0);
}

core::StateStatus MegaDriveCore::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.expect_header("MD01", 1));
    VORLA_TRY(m68k.load_state(reader));
    VORLA_TRY(z80.load_state(reader));
    VORLA_TRY(reader.read_bytes(work_ram));
    VORLA_TRY(reader.read_bytes(z80_memory));
    VORLA_TRY(vdp.load_state(reader));
    VORLA_TRY(ym.load_state(reader));
    VORLA_TRY(psg.load_state(reader));
    for (MdPad* pad : { &pad1, &pad2 }) {
        VORLA_TRY(reader.read_u8(pad->data));
        VORLA_TRY(reader.read_u8(pad->ctrl));
        VORLA_TRY(reader.read_u8(pad->th_count));
    }
    VORLA_TRY(reader.read_bool(busreq));
    VORLA_TRY(reader.read_bool(z80_reset));
    VORLA_TRY(reader.read_u32(z80_bank));
    VORLA_TRY(reader.read_bytes(bank_regs));
    bool mapped = false;
    VORLA_TRY(reader.read_bool(mapped));
    if (sram)
        sram->mapped = mapped;
    // The blob must match this cartridge's SRAM exactly (none: an empty blob).
    VORLA_TRY(reader.read_blob(sram ? std::span<uint8_t>(sram->bytes) : std::span<uint8_t>()));
    VORLA_TRY(reader.read_u64(dma_stall));
    uint64_t m68k_offset = 0, z80_offset = 0;
    VORLA_TRY(reader.read_u64(m68k_offset));
    VORLA_TRY(reader.read_u64(z80_offset));

    m68k_time = frame_base + m68k_offset;
    z80_time = frame_base + z80_offset;
    fm_time = psg_time = frame_base;
    fm_out.clear();
    psg_out.clear();
    return {};
}

}
