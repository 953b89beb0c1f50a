#pragma once

// The renderer's view set-up and BSP walk. Owned by the renderer; only the geometry operations
// the play simulation calls are declared so far.

#include "doom/engine/m_fixed.h"
#include "doom/engine/p_level.h"

namespace vorla::doom::engine {

// The subsector that holds the point.
Subsector* R_SubsectorAt(Fixed x, Fixed y);
// Stores (x1, y1) as the view origin, then the angle from it to (x2, y2).
Angle R_AngleBetween(Fixed x1, Fixed y1, Fixed x2, Fixed y2);
Angle R_ViewAngleTo(Fixed x, Fixed y);
Fixed R_ViewDistanceTo(Fixed x, Fixed y);
int32_t R_NodeSide(Fixed x, Fixed y, Node const* node);
int32_t R_SegSide(Fixed x, Fixed y, Seg const* seg);

}
