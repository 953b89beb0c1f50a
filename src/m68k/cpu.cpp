/*
 * Packs and unpacks the status register and records address-error details. It also saves and loads
 * the CPU section of a state. Whenever S changes, regs[15] is swapped with other_sp, so regs[15]
 * always holds the active stack pointer.
 */
#include "m68k/cpu.h"

#include <utility>

namespace vorla::m68k {

uint16_t M68kCpu::sr() const
{
    // T is bit 15, S bit 13, the mask bits 10-8 and XNZVC bits 4-0; supervisor with mask 7 and Z
    // gives 0x2704.
    return uint16_t(trace << 15 | supervisor << 13 | (int_mask & 7) << 8 | flag_x << 4 | flag_n << 3
        | flag_z << 2 | flag_v << 1 | int(flag_c));
}

void M68kCpu::load_ccr(uint8_t value)
{
    flag_x = value & 0x10;
    flag_n = value & 0x08;
    flag_z = value & 0x04;
    flag_v = value & 0x02;
    flag_c = value & 0x01;
}

void M68kCpu::load_sr(uint16_t value)
{
    bool new_supervisor = value & 0x2000;
    if (new_supervisor != supervisor)
        std::swap(regs[15], other_sp);
    supervisor = new_supervisor;
    trace = value & 0x8000;
    int_mask = uint8_t((value >> 8) & 7);
    load_ccr(uint8_t(value));
}

void M68kCpu::enter_supervisor()
{
    if (!supervisor) {
        std::swap(regs[15], other_sp);
        supervisor = true;
    }
}

void M68kCpu::record_address_error(uint32_t address, bool is_read, bool is_program)
{
    fault_address = address;
    fault_pc = pc;
    // R/W, then I/N and the function code: supervisor or user, program or data.
    uint16_t status = is_program ? 0x0A : 0x01;
    if (supervisor)
        status |= 0x04;
    if (is_read)
        status |= 0x10;
    fault_status = status;
}

void M68kCpu::save_state(core::StateWriter& writer) const
{
    // The field order here must match load_state.
    writer.write_header("M68K", 1);
    writer.write_u32s({ regs, 8 });
    writer.write_u32s({ regs + 8, 8 });
    writer.write_u32(other_sp);
    writer.write_u32(pc);
    writer.write_u16(ir);
    writer.write_u16(irc);
    writer.write_u16(sr());
    writer.write_u8(uint8_t(run_state));
    writer.write_u8(ipl);
    writer.write_bool(nmi_latch);
}

core::StateStatus M68kCpu::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.expect_header("M68K", 1));
    VORLA_TRY(reader.read_u32s({ regs, 8 }));
    VORLA_TRY(reader.read_u32s({ regs + 8, 8 }));
    uint32_t stored_other_sp = 0;
    VORLA_TRY(reader.read_u32(stored_other_sp));
    VORLA_TRY(reader.read_u32(pc));
    VORLA_TRY(reader.read_u16(ir));
    VORLA_TRY(reader.read_u16(irc));
    uint16_t status = 0;
    VORLA_TRY(reader.read_u16(status));
    // Both stack pointers were saved as they stood: S is taken without an exchange.
    supervisor = status & 0x2000;
    load_sr(status);
    other_sp = stored_other_sp;
    uint8_t state = 0;
    VORLA_TRY(reader.read_u8(state));
    if (state > uint8_t(M68kRunState::Halted))
        return core::StateError::invalid("CPU run state");
    run_state = M68kRunState(state);
    uint8_t level = 0;
    VORLA_TRY(reader.read_u8(level));
    if (level > 7)
        return core::StateError::invalid("interrupt level");
    ipl = level;
    VORLA_TRY(reader.read_bool(nmi_latch));
    return {};
}

}
