#pragma once

// The intermission screens. Owned by the intermission module; only what the foundation
// calls is declared so far.

namespace vorla::doom::engine {

void WI_Draw();

}
