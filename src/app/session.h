#pragma once

// One running game: the library entry, the core built for it, and the buffers and timers
// its frame loop needs. A session reads the game's battery RAM and resume state when it
// starts, saves the battery every two seconds when it changed, and on leaving writes
// battery, resume state and thumbnail.
//
// The front end's part each displayed frame: while rewind is held `rewind_step` (and a
// `restart_audio`), otherwise `tick` with speed 4.0 while fast-forward is held; after either
// `autosave_battery`. Messages returned by these operations are toasts for the player.

#include "app/audio_out.h"
#include "app/control_profile.h"
#include "app/core_factory.h"
#include "app/library.h"
#include "app/rewind_ring.h"
#include "app/thumbnail.h"
#include "core/core.h"
#include "core/result.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorla::app {

inline constexpr size_t rewind_depth = 400;
// A rewind snapshot is taken on every this-many emulated frames.
inline constexpr uint32_t rewind_interval = 3;
inline constexpr float battery_check_seconds = 2.0f;
// The number of sample values the sound buffers hold before they would grow.
inline constexpr size_t session_sample_capacity = 8192;

class Session {
public:
    // Reads the game, builds its core, loads battery RAM and the resume state (a state that
    // does not load, or that is older than the battery file, leaves the game at power-on; one
    // that cannot be used nor kept aside keeps the game from starting). Fails with the text the
    // player sees.
    static Result<Session, std::string> start(Library const& library, Entry const& entry, CoreFactory const& factory = create_core);

    Session(Session&&) noexcept = default;
    Session& operator=(Session&&) noexcept = default;

    // One front-end frame of play: runs the frames `dt` (seconds, times `speed`) asks for at
    // the core's own rate, plays their sound through `audio`, records rewind snapshots and,
    // with `run_ahead`, shows the picture one frame ahead. False when no frame was due.
    bool tick(double dt, core::CoreInput const& input, AudioOut& audio, double speed, bool run_ahead);
    // Steps back one snapshot (three frames) and shows the frame after it; false when there is
    // no older snapshot to go to. The caller empties the audio ring.
    bool rewind_step(core::CoreInput const& input);

    // Counts `dt` and every two seconds writes the battery when it changed. A failed write is
    // retried at the next check and when leaving; the first failure of a run of them returns
    // a message.
    std::optional<std::string> autosave_battery(Library const& library, float dt);
    // Writes battery (when changed), resume state (cores with save states) and thumbnail (when
    // a frame ran). A message when the battery or the resume state could not be written.
    std::optional<std::string> leave(Library const& library);

    // The state slot. Saving fails with a message when the game has no save states or the
    // file could not be written. A state that does not load leaves the game as it was.
    Status<std::string> save_slot(Library const& library, uint32_t slot);
    Status<std::string> load_slot(Library const& library, uint32_t slot);

    void reset(core::ResetKind kind) { game_core->reset(kind); }
    bool supports_save_states() const { return m_save_states; }
    core::FrameView frame_view() const { return game_core->frame_view(); }

    Entry entry;
    std::unique_ptr<core::Core> game_core;
    core::CoreInfo info;
    ControlProfile const* profile { nullptr };
    std::vector<float> samples;      // sound of the frames that are heard
    std::vector<float> side_samples; // sound of run-ahead and rewind frames, never played
    std::vector<uint8_t> scratch;    // run-ahead, resume, slot and the state kept across a load
    RewindRing rewind { rewind_depth };
    std::vector<uint8_t> saved_battery; // what the battery file holds (as far as we know)
    std::chrono::steady_clock::time_point start_time;
    // What the player should be told once the game is on, about the files the start read.
    std::optional<std::string> notice;
    double frame_acc { 0 };
    uint32_t rewind_counter { 0 };
    float battery_timer { 0 };

private:
    Session() = default;

    Status<std::string> write_battery_if_changed(Library const& library);
    // Loads `state`; on failure puts back the machine as it was just before.
    core::StateStatus load_guarded(std::span<uint8_t const> state);
    // The last resort when even the state taken before a load does not load again: a power
    // cycle with the battery RAM last saved, so a half-loaded battery is never written.
    void recover_machine();
    void capture_rewind();
    void run_ahead_frame(core::CoreInput const& input);

    bool m_save_states { false };
    bool m_ran_frame { false };
    bool m_battery_failing { false };
};

// The normal end of a game: leaves the session, then adds the whole seconds played to the
// entry's play time, stamps it as played now and saves the library. The message is the
// one `Session::leave` gave, else one when the library could not be saved.
std::optional<std::string> end_session(Library& library, Session& session);

// The game's thumbnail for the shelf preview; none when there is no usable one.
std::optional<Thumbnail> read_thumb(Library const& library, std::string_view id);

}
