/*
 * Picks the mapper implementation for a header's mapper number and passes in the options the
 * header supplies. Bus conflicts are enabled for the latch boards only under NES 2.0 submapper 2.
 * Numbers with no case produce a null pointer, which the caller must check.
 */
#include "nes/mapper/mapper.h"

#include "nes/cart.h"
#include "nes/mapper/discrete.h"
#include "nes/mapper/mmc1.h"
#include "nes/mapper/mmc2.h"
#include "nes/mapper/mmc3.h"

namespace vorla::nes {

std::unique_ptr<Mapper> make_mapper(CartHeader const& header)
{
    // NES 2.0 submapper 2 marks the discrete boards that suffer bus conflicts.
    bool bus_conflicts = header.nes2 && header.submapper == 2;
    switch (header.mapper) {
    case 0:
        return std::make_unique<Nrom>();
    case 1:
        return std::make_unique<Mmc1>();
    case 2:
        return std::make_unique<Uxrom>(bus_conflicts);
    case 3:
        return std::make_unique<Cnrom>(bus_conflicts);
    case 4:
        // NES 2.0 submapper 4: the alternative IRQ behaviour.
        return std::make_unique<Mmc3>(header.nes2 && header.submapper == 4);
    case 7:
        return std::make_unique<Axrom>(bus_conflicts);
    case 9:
        // Mappers 9 and 10 share Mmc2, told apart only by this boolean.
        return std::make_unique<Mmc2>(false);
    case 10:
        return std::make_unique<Mmc2>(true);
    case 11:
        return std::make_unique<ColorDreams>();
    case 66:
        return std::make_unique<Gxrom>();
    case 71:
        return std::make_unique<Camerica>();
    case 206:
        return std::make_unique<Namco108>();
    default:
        return nullptr;
    }
}

}
