#pragma once

// The engine's argument list, stored once at creation; entry 0 is the program name.

#include <cstdint>

namespace vorla::doom::engine {

extern int32_t arg_count;
extern char** arg_values;

// Index of the option among entries 1..count-1, compared without ASCII case; 0 when absent.
int32_t M_FindArg(char const* name);
// As M_FindArg, but only where n values follow the option.
int32_t M_FindArgWithValues(char const* name, int32_t n);
int32_t M_HasArg(char const* name);

}
