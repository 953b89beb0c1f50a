#include "app/core_factory.h"

#include "gb/lib.h"
#include "nes/nes_core.h"

#include <fmt/format.h>

namespace vorla::app {

using namespace vorla::core;

// A system whose core is not part of this build yet.
static LoadResult missing_core(char const* system)
{
    return fail(LoadError::unsupported(fmt::format("{} games need a core this build does not have yet", system)));
}

// One builder per system; each turns into its core's constructor as the cores arrive.
static LoadResult build_nes(std::vector<uint8_t> bytes) { return nes::NesCore::create(bytes); }
// Both Game Boy systems get a core that may run in colour; the cartridge decides.
static LoadResult build_game_boy(std::vector<uint8_t> bytes) { return gb::GameBoyCore::create(bytes, true); }
static LoadResult build_mega_drive(std::vector<uint8_t>) { return missing_core("Mega Drive"); }
static LoadResult build_doom(std::string, std::vector<uint8_t>) { return missing_core("DOOM"); }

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
    return build_doom(std::move(source.wad_name), std::move(source.bytes));
}

}
