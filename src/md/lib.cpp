/*
 * Builds the Mega Drive machine from a game file and serves the core contract around it. load
 * parses the cartridge and constructs the machine, and create hands it back as a generic core.
 * Each run_frame latches both pads' buttons, runs one frame of lines, mixes that frame's audio,
 * then copies the VDP picture into output, which frame_view exposes. The constructor reserves the
 * sound buffers, hard-resets, and then records a baseline snapshot that state loads roll back to.
 */
#include "md/lib.h"

#include "m68k/m68k.h"

#include <algorithm>
#include <cstring>

namespace vorla::md {

namespace {

constexpr uint64_t clock_of(MdRegion region) { return region == MdRegion::Europe ? pal_master_clock : ntsc_master_clock; }

// Room for a frame of chip samples at the slower PAL frame rate, with margin, so no frame
// allocates.
constexpr size_t fm_reserve = 4096;
constexpr size_t psg_reserve = 20000;
constexpr size_t resampled_reserve = 4096;

}

Result<std::unique_ptr<MegaDriveCore>, core::LoadError> MegaDriveCore::load(std::span<uint8_t const> file)
{
    auto cartridge = load_cartridge(file);
    if (!cartridge)
        return fail(cartridge.error());
    return std::make_unique<MegaDriveCore>(std::move(cartridge.value()));
}

core::LoadResult MegaDriveCore::create(std::span<uint8_t const> file)
{
    auto machine = load(file);
    if (!machine)
        return fail(machine.error());
    return std::unique_ptr<core::Core>(std::move(machine.value()));
}

// The chip rates feed the resamplers: at NTSC, 53,693,175 / 7 / 144 ≈ 53,267 Hz for FM and
// 53,693,175 / 15 / 16 ≈ 223,722 Hz for the PSG, both converted to 48 kHz.
MegaDriveCore::MegaDriveCore(Cartridge cartridge)
    : rom(std::move(cartridge.rom))
    , vdp(cartridge.region == MdRegion::Europe)
    , sram(std::move(cartridge.sram))
    , work_ram(0x10000, 0)
    , mapper_present(cartridge.mapper_present)
    , region(cartridge.region)
    , fm_resampler(double(clock_of(cartridge.region)) / 7.0 / 144.0, 48000.0)
    , psg_resampler(double(clock_of(cartridge.region)) / 15.0 / 16.0, 48000.0)
    , output(picture_width * picture_height, opaque_black)
{
    fm_out.reserve(fm_reserve);
    psg_out.reserve(psg_reserve);
    fm_resampled.reserve(resampled_reserve);
    psg_resampled.reserve(resampled_reserve);
    // Reset comes first so the snapshot holds power-on values; Memories::Absent leaves the large
    // memories out of it.
    reset(core::ResetKind::Hard);
    // Room for the snapshot a load keeps; it grows only while the sound path's buffers do.
    core::StateWriter snapshot(m_before_load);
    write_state(snapshot, core::Memories::Absent);
}

core::CoreInfo MegaDriveCore::info() const
{
    core::CoreInfo info;
    // NTSC gives 53,693,175 / (262 × 3,420) ≈ 59.92 fps; PAL gives 53,203,424 / (313 × 3,420) ≈
    // 49.70.
    info.fps = double(master_clock()) / double(uint64_t(lines_per_frame()) * clocks_per_line);
    info.sample_rate = 48000;
    info.system_kind = core::SystemKind::MegaDrive;
    return info;
}

void MegaDriveCore::run_frame(core::CoreInput const& input, std::vector<float>& audio)
{
    pad1.buttons = input.pads[0].button_bits;
    pad2.buttons = input.pads[1].button_bits;
    // Falling-TH edges are counted per frame, so the six-button sequence starts over each frame.
    pad1.th_count = 0;
    pad2.th_count = 0;
    run_lines();
    mix_audio(audio);
    copy_picture();
}

void MegaDriveCore::copy_picture()
{
    out_width = vdp.width;
    // Only the VDP's current width is copied per row, at stride picture_width; columns past it
    // keep earlier contents.
    uint32_t rows = std::min(vdp.height, picture_height);
    for (uint32_t row = 0; row < rows; ++row) {
        size_t offset = size_t(row) * picture_width;
        std::memcpy(output.data() + offset, vdp.picture.data() + offset, out_width * sizeof(uint32_t));
    }
    out_height = rows;
}

core::FrameView MegaDriveCore::frame_view() const
{
    core::FrameView view;
    view.pixels = output.data();
    view.pixel_count = output.size();
    view.width = out_width;
    view.height = out_height;
    view.stride = picture_width;
    view.aspect = 4.0f / 3.0f;
    return view;
}

void MegaDriveCore::reset(core::ResetKind kind)
{
    if (kind == core::ResetKind::Hard) {
        // Everything a game can change comes back as at power-on; only the battery RAM's
        // contents, the times and the sound pipeline carry on.
        std::fill(work_ram.begin(), work_ram.end(), 0);
        z80_memory.fill(0);
        vdp.power_on(pal());
        ym.reset();
        psg.reset();
        busreq = false;
        z80_bank = 0;
        bank_regs = { 0, 1, 2, 3, 4, 5, 6, 7 };
        if (sram)
            sram->mapped = sram_mapped_at_power_on(rom.size());
        // Must follow the SRAM mapping change above, since plain_rom_end depends on it.
        find_plain_rom_end();
        pad1 = MdPad {};
        pad2 = MdPad {};
        dma_stall = 0;
        open_bus = 0;
        z80.power_on();
        m68k = m68k::M68kCpu {};
    } else {
        // A soft reset leaves memories, chips and banking as they are.
        z80.reset();
    }
    // The Z80 stays in reset until the 68000 releases it.
    z80_reset = true;
    // The 68000 reset runs against this machine's bus, so it sees the banking set above.
    m68k.reset(*this);
}

std::optional<std::span<uint8_t const>> MegaDriveCore::battery() const
{
    if (!sram)
        return std::nullopt;
    return std::span<uint8_t const>(sram->bytes);
}

void MegaDriveCore::load_battery(std::span<uint8_t const> bytes)
{
    if (!sram)
        return;
    // A shorter input leaves the rest of the SRAM untouched; extra bytes are ignored.
    size_t count = std::min(bytes.size(), sram->bytes.size());
    std::copy_n(bytes.begin(), count, sram->bytes.begin());
}

}
