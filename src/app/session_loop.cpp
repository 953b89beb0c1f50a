#include "app/resampler.h"
#include "app/session.h"

#include <algorithm>
#include <cmath>

namespace vorla::app {

using namespace vorla::core;

// A tick within this fraction of one period of the game's own period runs exactly one frame;
// the resampler's rate correction absorbs the difference.
static constexpr double snap_tolerance = 0.04;
static constexpr uint32_t frames_per_tick = 8;
static constexpr uint32_t frames_per_fast_tick = 16;
// Above this speed a frame is heard only while the ring wants sound.
static constexpr double heard_speed = 1.01;
static constexpr float nes_gain = 2.5f;

bool Session::tick(double dt, CoreInput const& input, AudioOut& audio, double speed, bool run_ahead)
{
    double period = 1.0 / info.fps;
    double acc = frame_acc + dt * speed;
    if (std::abs(acc - period) < snap_tolerance * period)
        acc = period;
    frame_acc = acc;
    bool ahead = run_ahead && m_save_states;
    uint32_t most = speed > 1.0 ? frames_per_fast_tick : frames_per_tick;
    if (frame_acc < period)
        return false;

    uint32_t ran = 0;
    do {
        frame_acc -= period;
        samples.clear();
        game_core->run_frame(input, samples);
        m_ran_frame = true;
        if (speed <= heard_speed || ring_wants_sound(audio, dt)) {
            if (info.system_kind == SystemKind::Nes) {
                for (auto& sample : samples)
                    sample = std::clamp(sample * nes_gain, -1.0f, 1.0f);
            }
            if (samples.size() >= 2)
                resample_into_ring(audio, samples, info.sample_rate);
        }
        if (m_save_states)
            capture_rewind();
        if (ahead && frame_acc < period)
            run_ahead_frame(input);
        ++ran;
    } while (frame_acc >= period && ran < most);

    // A backlog the cap left is dropped rather than caught up later.
    if (ran == most)
        frame_acc = 0;
    return true;
}

void Session::capture_rewind()
{
    if (++rewind_counter < rewind_interval)
        return;
    rewind_counter = 0;
    game_core->save_state(rewind.push_newest());
}

void Session::run_ahead_frame(CoreInput const& input)
{
    scratch.clear();
    game_core->save_state(scratch);
    side_samples.clear();
    game_core->run_frame(input, side_samples);
    // The picture now shows the frame ahead; the machine goes back to where it was. A state
    // the core wrote a moment ago loads back, so the result needs no handling.
    StateReader reader(scratch);
    (void)game_core->load_state(reader);
}

bool Session::rewind_step(CoreInput const& input)
{
    if (rewind.empty())
        return false;
    auto snapshot = rewind.newest();
    if (!load_guarded(snapshot)) {
        rewind.pop_newest();
        return false;
    }
    side_samples.clear();
    game_core->run_frame(input, side_samples);
    m_ran_frame = true;
    // Back to the snapshot itself, with the picture of the frame after it on screen.
    StateReader reader(snapshot);
    if (!game_core->load_state(reader))
        recover_machine();
    frame_acc = 0;
    rewind.pop_newest();
    return true;
}

}
