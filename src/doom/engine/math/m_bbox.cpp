#include "doom/engine/math/m_bbox.h"

#include "doom/engine/level/p_level.h"

#include <cstdint>

namespace vorla::doom::engine {

void M_BoxClear(Fixed* box)
{
    box[BOX_TOP] = box[BOX_RIGHT] = INT32_MIN;
    box[BOX_BOTTOM] = box[BOX_LEFT] = INT32_MAX;
}

void M_BoxAddPoint(Fixed* box, Fixed x, Fixed y)
{
    // One test per axis: a point that lowers left does not also raise right in the same call,
    // so the first point added to a clear box leaves one end of each axis at its extreme.
    if (x < box[BOX_LEFT])
        box[BOX_LEFT] = x;
    else if (x > box[BOX_RIGHT])
        box[BOX_RIGHT] = x;
    if (y < box[BOX_BOTTOM])
        box[BOX_BOTTOM] = y;
    else if (y > box[BOX_TOP])
        box[BOX_TOP] = y;
}

}
