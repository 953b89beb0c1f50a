#pragma once

// The entry points the host adapter calls: creation (the whole start-up), one engine frame,
// posting an input event, the input mode, and the host's control bindings.

#include <cstdint>

namespace vorla::doom::engine {

enum class InputMode : int32_t { Other, Menu, Playing };

// Stores the argument list (kept by the caller for the life of the process) and runs the
// start-up, which already runs the first engine frame.
void D_EngineCreate(int32_t count, char** entries);
void D_EngineFrame();
void D_EnginePostEvent(int32_t type, int32_t data1, int32_t data2, int32_t data3, int32_t data4);
// Menu while the menu is active; else Playing in a level that is not a demo playback.
InputMode D_EngineInputMode();
// Overrides the control bindings with the host's fixed layout, once after start-up.
void D_EngineHostBindings();

}
