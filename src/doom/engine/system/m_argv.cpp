/*
 * Searches the stored argument list for options, ignoring ASCII case and skipping entry 0.
 */
#include "doom/engine/system/m_argv.h"

#include "doom/engine/system/rt_string.h"

namespace vorla::doom::engine {

int32_t arg_count = 0;
char** arg_values = nullptr;

int32_t M_FindArgWithValues(char const* name, int32_t n)
{
    // Stopping n short of the end leaves room for n values.
    for (int32_t i = 1; i < arg_count - n; ++i) {
        if (strcasecmp(name, arg_values[i]) == 0)
            return i;
    }
    return 0;
}

int32_t M_FindArg(char const* name) { return M_FindArgWithValues(name, 0); }

int32_t M_HasArg(char const* name) { return M_FindArg(name) != 0 ? 1 : 0; }

}
