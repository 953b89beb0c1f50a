/*
 * Gives each system kind its short lowercase name.
 */
#include "core/core.h"

namespace vorla::core {

char const* system_name(SystemKind kind)
{
    switch (kind) {
    case SystemKind::Nes:
        return "nes";
    case SystemKind::GameBoy:
        return "gb";
    case SystemKind::GameBoyColor:
        return "gbc";
    case SystemKind::MegaDrive:
        return "md";
    case SystemKind::Doom:
        return "doom";
    }
    // Reached only for a value outside the enumerators, which gets the Doom name.
    return "doom";
}

}
