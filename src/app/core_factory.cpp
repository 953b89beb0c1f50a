/*
 * Builds the core for a CoreSource. create_core switches on the system kind and moves the bytes
 * into that system's builder, whose LoadResult it returns unchanged. Both Game Boy kinds share one
 * builder.
 */
#include "app/core_factory.h"

#include "doom/doom_core.h"
#include "gb/lib.h"
#include "md/lib.h"
#include "nes/nes_core.h"


namespace vorla::app {

using namespace vorla::core;

// One builder per system.
static LoadResult build_nes(std::vector<uint8_t> bytes) { return nes::NesCore::create(bytes); }
// Both Game Boy systems get a core that may run in colour; the cartridge decides.
static LoadResult build_game_boy(std::vector<uint8_t> bytes) { return gb::GameBoyCore::create(bytes, true); }
static LoadResult build_mega_drive(std::vector<uint8_t> bytes) { return md::MegaDriveCore::create(bytes); }
static LoadResult build_doom(std::string wad_name, std::vector<uint8_t> iwad)
{
    return doom::DoomCore::create(doom::DoomGame { std::move(wad_name), std::move(iwad), {} });
}

LoadResult create_core(CoreSource source)
{
    switch (source.system) {
    case SystemKind::Nes:
        return build_nes(std::move(source.bytes));
    case SystemKind::GameBoy:
    case SystemKind::GameBoyColor:
        return build_game_boy(std::move(source.bytes));
    case SystemKind::MegaDrive:
        return build_mega_drive(std::move(source.bytes));
    case SystemKind::Doom:
        return build_doom(std::move(source.wad_name), std::move(source.bytes));
    }
    // Reached only for a SystemKind value outside the cases above, which is then built as DOOM
    // from the same bytes and wad_name.
    return build_doom(std::move(source.wad_name), std::move(source.bytes));
}

}
