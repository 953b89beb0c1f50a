#pragma once

// Keeps the GPU a bounded number of frames behind the frames handed to it. A driver that
// does not wait at present (Mesa's software one drawing off screen, or a target that is
// never presented) would otherwise queue frames without bound, each holding its commands and
// data, and tearing the context down would wait for every one of them.

#include "app/gl_api.h"

#include <array>
#include <cstdint>

namespace vorla::app {

class FrameFences {
public:
    static constexpr uint32_t most_in_flight = 2;

    // `in_flight` (1 to most_in_flight): how many submitted frames the GPU may still be
    // drawing, the newest included. Needs the context current for as long as it lives.
    FrameFences(GlApi const&, uint32_t in_flight);
    ~FrameFences();

    FrameFences(FrameFences const&) = delete;
    FrameFences& operator=(FrameFences const&) = delete;

    // Before a frame's first command: waits until the GPU has finished the frame `in_flight`
    // frames back.
    void wait_for_room();
    // After a frame's last command.
    void frame_submitted();

private:
    GlApi m_gl;
    // Ends of the last frames, oldest at m_next; a slot is empty before its frame comes.
    std::array<GLsync, most_in_flight> m_fences {};
    uint32_t m_in_flight;
    uint32_t m_next { 0 };
};

}
