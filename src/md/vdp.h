#pragma once

// The video display processor: VRAM, CRAM and VSRAM, 24 registers, the two-word command
// protocol of the control port, the status and HV counter, DMA fill and copy, and a line
// renderer that draws each line whole at its start. Transfers from 68000 memory are asked
// of the machine (write_control returns them), since only the machine can read that memory.

#include "core/state.h"
#include "core/state_rollback.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vorla::md {

inline constexpr uint32_t picture_width = 320;
inline constexpr uint32_t picture_height = 480;
inline constexpr uint32_t opaque_black = 0xFF000000;
// Master clocks into a line from which the status shows H-blank.
inline constexpr uint64_t hblank_from = 2700;

// Colour levels of each 3-bit component: normal, shadow and highlight rows.
inline constexpr std::array<uint8_t, 24> LEVELS = {
    0, 52, 87, 116, 144, 172, 206, 255,
    0, 29, 52, 70, 87, 101, 116, 130,
    130, 144, 158, 172, 187, 206, 228, 255,
};

// A transfer from 68000 memory the control port started.
struct DmaRequest {
    bool pending { false };
    uint32_t source { 0 }; // 68000 byte address
    uint32_t words { 0 };  // 1..65,536
};

enum class Plane : uint8_t { A, B };

struct Vdp {
    // 320 x 480 colours 0xAABBGGRR; interlace mode 2 fills both fields.
    std::vector<uint32_t> picture;
    std::vector<uint8_t> vram;
    std::array<uint16_t, 64> cram {};  // masked with 0x0EEE
    std::array<uint16_t, 40> vsram {}; // masked with 0x07FF
    std::array<uint8_t, 24> regs {};
    // The current frame's picture size, fixed when the frame begins.
    uint32_t width { 320 };
    uint32_t height { 224 };
    // CRAM converted: normal, shadow and highlight.
    std::array<std::array<uint32_t, 64>, 3> palettes {};
    // One byte per pixel: bit 6 priority, bits 4-5 palette line, bits 0-3 colour (0 clear).
    std::array<uint8_t, 352> line_a {}; // plane A with the window laid over it
    std::array<uint8_t, 352> line_b {};
    std::array<uint8_t, 352> line_sprites {};
    int32_t hint_counter { 0 };
    uint16_t address { 0 };
    uint16_t line { 0 };
    uint16_t read_latch { 0 };
    bool pending { false }; // the second word of an address command is expected
    bool fill_pending { false };
    bool vint_pending { false };
    bool hint_pending { false };
    bool sprite_overflow { false };
    bool sprite_collision { false };
    bool odd_frame { false };
    bool pal { false };
    bool vblank { false };
    uint8_t code { 0 }; // the 6-bit access code

    explicit Vdp(bool pal_timing);
    // Back to the power-on state, picture included, keeping the allocations.
    void power_on(bool pal_timing);

    // Register bits the core reads.
    bool wide() const { return regs[12] & 0x81; }
    bool interlace2() const { return (regs[12] & 0x06) == 0x06; }
    bool display_enabled() const { return regs[1] & 0x40; }
    bool tall() const { return pal && (regs[1] & 0x08); }
    bool vint_enabled() const { return regs[1] & 0x20; }
    bool hint_enabled() const { return regs[0] & 0x10; }
    uint32_t active_lines() const { return tall() ? 240 : 224; }
    uint32_t total_lines() const { return pal ? 313 : 262; }
    // The DMA length registers, 0 standing for 65,536.
    uint32_t dma_length() const;

    // Control port. A 68000 transfer it starts comes back for the machine to carry out.
    DmaRequest write_control(uint16_t value);
    // The data port's write: the word to the target of the access code, then a pending fill.
    void write_data_port(uint16_t value);
    // The word to the target of the access code, then the address steps on.
    void write_data(uint16_t value);
    uint16_t read_data();
    // clocks_into_line: master clocks since the current line began.
    uint16_t read_status(uint64_t clocks_into_line);
    uint16_t hv_counter(uint64_t clocks_into_line) const;
    // After a 68000 transfer: the length registers cleared, the source registers at its end.
    void finish_transfer(uint32_t source);

    void update_palette_entry(unsigned index);
    void update_palettes();

    // At the start of each frame: the odd-frame flag flips and the picture size is fixed.
    void begin_frame();
    // Draws line i whole; true exactly on the first line of vertical blank.
    bool render_line(uint32_t line_number);
    void render_plane(Plane plane, uint32_t row, uint32_t line_width);
    // The three line buffers by priority (and shadow and highlight) into a row of colours.
    void compose(uint32_t* out, uint32_t line_width) const;

    // The VDP section of the machine's state (no tag).
    void save_state(core::StateWriter& writer, core::Memories memories = core::Memories::Include) const;
    // VRAM through `memories` when given.
    core::StateStatus load_state(core::StateReader& reader, core::MemoryPass* memories = nullptr);

private:
    void copy_vram();
    void fill_vram(uint16_t value);
    void render_window(uint32_t row, uint32_t line_width);
    void render_sprites(uint32_t row, uint32_t line_width);
    uint16_t vram_word(uint32_t address) const
    {
        return uint16_t(vram[address & 0xFFFF] << 8 | vram[(address + 1) & 0xFFFF]);
    }
};

}
