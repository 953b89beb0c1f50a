/*
 * Fills each GlApi member by looking up its gl-prefixed name, stopping at the first null with that
 * function's name.
 */
#include "app/gl_api.h"

#include <fmt/format.h>

namespace vorla::app {

Result<GlApi, std::string> GlApi::load(GlProcLookup lookup)
{
    GlApi api;
#define VORLA_GL_LOAD(type, name)                                          \
    api.name = reinterpret_cast<type>(lookup("gl" #name));                 \
    if (!api.name)                                                         \
        return fail(fmt::format("OpenGL function gl{} is missing", #name));
    VORLA_GL_FUNCTIONS(VORLA_GL_LOAD)
#undef VORLA_GL_LOAD
    return api;
}

}
