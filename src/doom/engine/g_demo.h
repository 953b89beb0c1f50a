#pragma once

// Demo recording and playback. Owned by the demo module; only what the foundation calls is
// declared so far.

namespace vorla::doom::engine {

// "-nodraw" of a timed demo: frames are not drawn.
extern bool demo_no_draw;

void G_PrepareDemoRecording(char const* name);
void G_WriteDemoHeader();
void G_RequestDemo(char const* lump_name);
void G_RequestTimedDemo(char const* lump_name);

}
