#pragma once

// The finale screens. Owned by the finale module; only what the foundation calls is declared
// so far.

namespace vorla::doom::engine {

void F_Draw();

}
