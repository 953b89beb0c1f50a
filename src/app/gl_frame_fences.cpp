#include "app/gl_frame_fences.h"

#include <algorithm>

namespace vorla::app {

FrameFences::FrameFences(GlApi const& api, uint32_t in_flight)
    : m_gl(api)
    , m_in_flight(std::clamp(in_flight, 1u, most_in_flight))
{
}

FrameFences::~FrameFences()
{
    // A fence still pending goes once the GPU passes it; nothing waits for it here.
    for (GLsync fence : m_fences) {
        if (fence)
            m_gl.DeleteSync(fence);
    }
}

void FrameFences::wait_for_room()
{
    GLsync& oldest = m_fences[m_next];
    if (!oldest)
        return;
    // The flush sends what is queued, the fenced frame included, so that the wait can end.
    constexpr GLuint64 tenth_of_a_second = 100'000'000;
    while (m_gl.ClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, tenth_of_a_second) == GL_TIMEOUT_EXPIRED) { }
    m_gl.DeleteSync(oldest);
    oldest = nullptr;
}

void FrameFences::frame_submitted()
{
    // A frame drawn without waiting for room waits now, so the bound holds all the same.
    wait_for_room();
    m_fences[m_next] = m_gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    m_next = (m_next + 1) % m_in_flight;
}

}
