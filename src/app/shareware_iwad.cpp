/*
 * Exposes the linked-in IWAD bytes between two external symbols as one read-only span.
 */
#include "app/shareware_iwad.h"

extern "C" {
extern uint8_t const vorla_shareware_iwad[], vorla_shareware_iwad_end[];
}

namespace vorla::app {

std::span<uint8_t const> shareware_iwad()
{
    return { vorla_shareware_iwad, size_t(vorla_shareware_iwad_end - vorla_shareware_iwad) };
}

}
