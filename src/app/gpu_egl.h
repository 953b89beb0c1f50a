#pragma once

// A headless OpenGL 3.3 core context: EGL on Mesa's surfaceless platform, no window system.

#include "app/gl_api.h"
#include "core/result.h"

#include <memory>
#include <string>

namespace vorla::app {

class EglContext {
public:
    // Makes the context current on this thread. The error text names what EGL refused; when
    // no display can be had it starts with "no GPU adapter: ".
    static Result<std::unique_ptr<EglContext>, std::string> create();
    ~EglContext();

    EglContext(EglContext const&) = delete;
    EglContext& operator=(EglContext const&) = delete;

    static void* proc_address(char const* name);

private:
    EglContext() = default;

    void* m_display { nullptr };
    void* m_context { nullptr };
};

}
