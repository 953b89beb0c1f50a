#pragma once

// The play simulation's start-up: switches, animated surfaces and the sprite definitions.

namespace vorla::doom::engine {

void P_Init();

}
