#include "nes/mapper/mapper.h"

#include "nes/cart.h"
#include "nes/mapper/discrete.h"

namespace vorla::nes {

std::unique_ptr<Mapper> make_mapper(CartHeader const& header)
{
    // NES 2.0 submapper 2 marks the discrete boards that suffer bus conflicts.
    bool bus_conflicts = header.nes2 && header.submapper == 2;
    switch (header.mapper) {
    case 0:
        return std::make_unique<Nrom>();
    case 2:
        return std::make_unique<Uxrom>(bus_conflicts);
    case 3:
        return std::make_unique<Cnrom>(bus_conflicts);
    case 7:
        return std::make_unique<Axrom>(bus_conflicts);
    case 11:
        return std::make_unique<ColorDreams>();
    case 66:
        return std::make_unique<Gxrom>();
    case 71:
        return std::make_unique<Camerica>();
    default:
        return nullptr;
    }
}

}
