#pragma once

// Bounding boxes of map coordinates: four values indexed top, bottom, left, right (BoxSide).

#include "doom/engine/math/m_fixed.h"

namespace vorla::doom::engine {

// The empty box: any point added widens it.
void M_BoxClear(Fixed* box);
void M_BoxAddPoint(Fixed* box, Fixed x, Fixed y);

}
