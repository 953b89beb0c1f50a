/*
 * Tests of Session::tick, rewind_step and run-ahead over probe cores from the fake console
 * factory. They check how many frames a tick runs and what it leaves in frame_acc, what sound
 * reaches the shared ring and how full the ring stays, how the rewind queue fills and empties, and
 * that warm buffers stop growing. Frame counts come from the core's frame() and from the call log.
 * Sound is read back by popping pairs from the ring, either all at once or through a simulated
 * device that takes fixed buffers on a 48 kHz clock. Each case builds its own fixture, so the
 * core, library and ring start fresh.
 */
#include "session_fixture.h"

#include "app/resampler.h"

#include <algorithm>

using namespace vorla;
using namespace vorla::app;
using namespace vorla::core;
using namespace vorla::test;

namespace {

// Everything queued in the ring, taken out.
std::vector<float> drain(AudioOut& audio)
{
    // Samples come out interleaved, left then right, as the ring holds them.
    std::vector<float> out;
    float left = 0, right = 0;
    // pop_pair takes one stereo pair per call, so the loop ends at the first call that finds the
    // ring empty.
    while (audio.shared_ring->pop_pair(left, right)) {
        out.push_back(left);
        out.push_back(right);
    }
    return out;
}

// Counts every frame the core was asked to run, including run-ahead frames, which the core's
// frame() does not show.
long runs_in(CallLog const& log) { return std::ranges::count(log, std::string("run_frame")); }

// An output device on a clock of its own: whenever the buffer it played last has run out it
// takes the next 1024 frames from the ring at once, as an audio callback does. It counts the
// silent frames it plays once sound has begun.
struct SimulatedDevice {
    // One buffer lasts 1024 / 48000 s, about 21.3 ms, which sets the device's clock.
    static constexpr uint32_t buffer_frames = 1024;

    // The device reads the session's shared ring and owns none of it, so the ring must outlive the
    // device.
    AudioRing& ring;
    // The device's own time in seconds for its next callback; it moves on a buffer at a time, not
    // with the ticks.
    double next_call { 0 };
    bool sounding { false };
    uint64_t gaps { 0 };
    std::vector<float> buffer = std::vector<float>(2 * buffer_frames);

    // Plays every buffer that falls due up to `time`, so a long gap between calls (a pause, say)
    // plays several buffers back to back and drains the ring as a real device would.
    void play_until(double time)
    {
        for (; next_call <= time; next_call += double(buffer_frames) / 48000.0) {
            // The buffer is filled from the ring for 2 channels; a frame whose two samples are
            // both zero counts as silent below.
            write_output_f32(ring, buffer, 2);
            for (size_t frame = 0; frame < buffer_frames; ++frame) {
                bool silent = buffer[2 * frame] == 0.0f && buffer[2 * frame + 1] == 0.0f;
                // sounding latches on the first frame that is not silent, so the silence before
                // the game's first sound is not counted as a gap.
                sounding = sounding || !silent;
                // The bool adds 1 only for a silent frame after sound has begun.
                gaps += sounding && silent;
            }
        }
    }
    // From here on silence counts again only after sound has come back.
    void listen_again()
    {
        // Clearing both lets a test ignore the silence a rewind or pause leaves, and count only
        // gaps after sound comes back.
        sounding = false;
        gaps = 0;
    }
};

}

TEST(SessionTick, ARefreshNearTheGameRateRunsOneFramePerTick)
{
    SessionFixture fixture;
    // The device below takes 800 pairs a tick, one more than the core makes, so the ring would
    // drain steadily unless the session corrects the rate.
    fixture.consoles.base.pairs_per_frame = 799; // 48000 / 60.0988
    auto session = fixture.start(fixture.add_nes());
    auto audio = AudioOut::silent("test");
    auto& core = *fixture.consoles.last_core;
    uint64_t target = 2400;
    for (uint32_t tick = 1; tick <= 10'000; ++tick) {
        // 1/60 s lies within 4 % of the NES frame period, so every tick snaps to exactly one frame
        // and frame() equals the tick number.
        ASSERT_TRUE(session.tick(1.0 / 60.0, {}, audio, 1.0, false)) << tick;
        ASSERT_EQ(core.frame(), tick);
        // A device taking 800 pairs per 60 Hz tick.
        float left, right;
        for (int pair = 0; pair < 800; ++pair)
            audio.shared_ring->pop_pair(left, right);
        // The first 2000 ticks let the rate correction settle; after that the fill must stay
        // between 1200 and 3600 pairs around the 2400-pair target.
        if (tick > 2000) {
            // queued() counts samples, so it is halved to get pairs.
            uint64_t fill = audio.shared_ring->queued() / 2;
            ASSERT_GT(fill, target / 2) << tick << ": the rate correction keeps the ring near its target";
            ASSERT_LT(fill, target * 3 / 2) << tick;
        }
    }
}

TEST(SessionTick, FramesDueAndTheCaps)
{
    struct Case {
        char const* name;
        double fps;
        double dt;
        double speed;
        uint64_t frames;
        // frame_acc is game time in seconds (dt times speed), not frames: for the last case 0.052
        // × 4 = 0.208 s, 12 frames take 12/60 = 0.2 s, and 0.008 s is left.
        double left; // frame_acc afterwards
    };
    // Worked cases: 0.09 s at 60 fps is 5.4 periods, so 5 frames run and 0.09 − 5/60 ≈ 0.0067 s
    // stays; 0.1 s at 100 fps is 10 due, 8 run and the backlog goes; 0.1 × 4 × 60 is 24 due at
    // speed 4, of which 16 run.
    Case const cases[] = {
        { "less than a period", 60, 0.01, 1.0, 0, 0.01 },
        { "within 4 % of a period snaps to one", 60, 1.0 / 60 * 1.039, 1.0, 1, 0 },
        { "just outside 4 % keeps the rest", 60, 1.0 / 60 * 0.95, 1.0, 0, 1.0 / 60 * 0.95 },
        { "five and a bit", 60, 0.09, 1.0, 5, 0.09 - 5.0 / 60 },
        { "capped at 8, backlog dropped", 100, 0.1, 1.0, 8, 0 },
        { "fast-forward: 24 due, 16 run", 60, 0.1, 4.0, 16, 0 },
        { "fast-forward below the cap", 60, 0.052, 4.0, 12, 0.008 },
    };
    for (auto const& test : cases) {
        SessionFixture fixture;
        auto session = fixture.start(fixture.add_nes());
        // Setting fps after the start changes the period the tick works with, so one probe core
        // can stand for every rate.
        session.info.fps = test.fps;
        auto audio = AudioOut::silent("test");
        // tick returns true exactly when at least one frame ran.
        EXPECT_EQ(session.tick(test.dt, {}, audio, test.speed, false), test.frames > 0) << test.name;
        EXPECT_EQ(fixture.consoles.last_core->frame(), test.frames) << test.name;
        EXPECT_NEAR(session.frame_acc, test.left, 1e-9) << test.name;
    }
}

TEST(SessionTick, FastForwardIsHeardForAsLongAsTheTickAndNesIsLouder)
{
    struct Case {
        char const* name;
        std::string system;
        std::vector<uint8_t> bytes;
        double speed;
        double dt;
        uint64_t queued; // pairs in the ring before the tick
        uint64_t frames;
        uint64_t frames_heard;
        float first_level; // the first frame's left sample as heard
        float loudest;
    };
    // The first frame's level before any gain; the NES cases expect it times 2.5, the Game Boy
    // cases as it is.
    float const gb_first = ProbeCore::level_of(0);
    Case const cases[] = {
        { "NES at speed 1: four frames heard, gain 2.5", "nes", std::vector<uint8_t>(64, 0), 1.0, 4.5 / nes_fps, 0, 4, 4, gb_first * 2.5f, ProbeCore::level_of(3) * 2.5f },
        { "NES gain clamps at 1", "nes", std::vector<uint8_t>(64, 0), 1.0, 8.5 / nes_fps, 0, 8, 8, gb_first * 2.5f, 1.0f },
        // The ring at its target (2400 pairs) wants 720 pairs more for a 15 ms tick.
        { "NES fast-forward, ring at the target: the first frame covers the tick", "nes", std::vector<uint8_t>(64, 0), 4.0, 0.9 / 60, 2400, 3, 1, gb_first * 2.5f, gb_first * 2.5f },
        { "Game Boy, no gain", "gb", game_boy_image(0x150, 0), 1.0, 8.5 / game_boy_fps, 0, 8, 8, gb_first, ProbeCore::level_of(7) },
        // An empty ring wants 2400 + 3375 pairs for a 70 ms tick.
        { "Game Boy fast-forward, empty ring: frames until the target and the tick are queued", "gb", game_boy_image(0x150, 0), 4.0, 4.2 / game_boy_fps, 0, 16, 8, gb_first, ProbeCore::level_of(7) },
    };
    for (auto const& test : cases) {
        SessionFixture fixture;
        auto session = fixture.start(fixture.add_game(test.system, test.bytes));
        auto audio = AudioOut::silent("test");
        // A 48 kHz device rate makes one 60 Hz frame about 800 pairs, which the pair count below
        // relies on.
        audio.device_rate = 48000;
        // Silence pushed first puts the ring at a given fill before the tick, so fast-forward
        // decides how much to queue from that fill.
        audio.shared_ring->push(std::vector<float>(2 * test.queued, 0.0f));
        session.tick(test.dt, {}, audio, test.speed, false);
        ASSERT_EQ(fixture.consoles.last_core->frame(), test.frames) << test.name;
        auto heard = drain(audio);
        // The silence pushed before the tick is cut off, leaving only the sound this tick queued.
        heard.erase(heard.begin(), heard.begin() + long(2 * test.queued));
        // About 800 pairs for each heard frame, with 1 % slack per frame for the resampler.
        EXPECT_NEAR(double(heard.size() / 2), 800.0 * test.frames_heard, 8.0 * test.frames_heard) << test.name;
        ASSERT_GT(heard.size(), 100u);
        // Sample 100 is pair 50, well inside the first frame and away from the join where the
        // cubic blends two frames; the probe writes the right channel as the negated left.
        EXPECT_EQ(heard[100], test.first_level) << test.name;
        EXPECT_EQ(heard[101], -test.first_level) << test.name;
        // Where two frames of different level meet the cubic overshoots a little.
        EXPECT_NEAR(*std::ranges::max_element(heard), test.loudest, 0.005) << test.name;
        EXPECT_NEAR(*std::ranges::min_element(heard), -test.loudest, 0.005) << test.name;
        // However loud the gain makes a frame, no sample goes over 1.
        EXPECT_LE(*std::ranges::max_element(heard), 1.0f) << test.name;
    }
}

TEST(SessionRewind, SnapshotsEveryThirdFrameFourHundredDeep)
{
    SessionFixture fixture;
    auto session = fixture.start(fixture.add_nes());
    auto audio = AudioOut::silent("test");
    auto& core = *fixture.consoles.last_core;
    CallLog& log = *fixture.consoles.log;

    // A fresh session has no snapshot, so the step fails at once.
    EXPECT_FALSE(session.rewind_step({})) << "nothing to go back to";
    // Snapshots are taken every third frame, so after two frames the queue is still empty and the
    // third frame adds the first.
    run_frames(session, audio, 2);
    EXPECT_TRUE(session.rewind.empty());
    run_frames(session, audio, 1);
    EXPECT_EQ(session.rewind.size(), 1u);
    // 1203 frames make 401 snapshots (frames 3, 6, …, 1203); the queue holds 400, so it keeps
    // frames 6 to 1203.
    run_frames(session, audio, 1200);
    EXPECT_EQ(session.rewind.size(), 400u) << "snapshot 401 replaced the oldest (frame 3)";

    // A leftover half frame shows that each step clears frame_acc.
    session.frame_acc = 0.5;
    auto queued = audio.shared_ring->queued();
    for (uint64_t step = 0; step < 400; ++step) {
        // Steps go newest first: step 0 loads frame 1203 and step 399 loads frame 6, which the
        // check after the loop confirms.
        uint64_t snapshot = 1203 - 3 * step;
        ASSERT_TRUE(session.rewind_step({})) << step;
        EXPECT_EQ(core.frame(), snapshot) << "the machine stands at the snapshot";
        // The picture is one frame past where the machine stands.
        EXPECT_EQ(session.frame_view().pixels[0], ProbeCore::pixel_of(snapshot + 1)) << "showing the frame after it";
        EXPECT_EQ(session.frame_acc, 0.0);
    }
    EXPECT_EQ(core.frame(), 6u);
    // Clearing the log isolates the calls of the one failing step.
    log.clear();
    EXPECT_FALSE(session.rewind_step({}));
    EXPECT_EQ(runs_in(log), 0) << "an empty queue runs no frame";
    // The queued count was taken before the 400 steps, so none of their frames added sound.
    EXPECT_EQ(audio.shared_ring->queued(), queued) << "rewind frames are never heard";
}

TEST(SessionRewind, AStepThatFailsLeavesTheGameWhereItWas)
{
    SessionFixture fixture;
    // The battery changes after the frame-6 snapshot, so loading that snapshot would also roll the
    // battery back.
    fixture.consoles.base.battery_writes = { 6 }; // after the snapshot of frame 6
    auto session = fixture.start(fixture.add_nes());
    auto audio = AudioOut::silent("test");
    auto& core = *fixture.consoles.last_core;
    // Seven frames leave snapshots of frames 3 and 6.
    run_frames(session, audio, 7);
    auto battery = bytes_of(*core.battery());

    // The frame-6 snapshot fails to load; the step must put the machine back as it stood at frame
    // 7, battery included.
    core.fail_next_loads(1);
    EXPECT_FALSE(session.rewind_step({}));
    EXPECT_EQ(core.frame(), 7u);
    EXPECT_EQ(bytes_of(*core.battery()), battery);
    EXPECT_EQ(session.rewind.size(), 1u) << "the snapshot that would not load is dropped";
    // With the bad snapshot gone, the next step reaches the one of frame 3.
    EXPECT_TRUE(session.rewind_step({}));
    EXPECT_EQ(core.frame(), 3u);
}

TEST(SessionRunAhead, ShowsTheNextFrameAndLeavesTheMachineAlone)
{
    // Runs ten ticks with button A held, with or without run-ahead, and returns the frame, the
    // first pixel shown, the machine's saved state and the number of frames run.
    auto run = [](bool run_ahead, std::string system, std::vector<uint8_t> bytes) {
        struct Outcome {
            uint64_t frame;
            uint32_t pixel;
            std::vector<uint8_t> state;
            long runs;
        };
        SessionFixture fixture;
        // Battery writes on later frames make any run-ahead frame that leaked into the machine
        // show up in its saved state.
        fixture.consoles.base.battery_writes = { 2, 9, 10 };
        auto session = fixture.start(fixture.add_game(system, bytes));
        auto audio = AudioOut::silent("test");
        CoreInput input;
        input.pads[0].button_bits = button_bit(Button::A);
        for (int i = 0; i < 10; ++i)
            session.tick(1.0 / session.info.fps, input, audio, 1.0, run_ahead);
        auto& core = *fixture.consoles.last_core;
        std::vector<uint8_t> state;
        core.save_state(state);
        EXPECT_EQ(core.last_input(), input) << "the extra frame gets the same input";
        return Outcome { core.frame(), session.frame_view().pixels[0], state, runs_in(*fixture.consoles.log) };
    };

    auto plain = run(false, "nes", std::vector<uint8_t>(64, 0));
    auto ahead = run(true, "nes", std::vector<uint8_t>(64, 0));
    EXPECT_EQ(plain.pixel, ProbeCore::pixel_of(10));
    EXPECT_EQ(ahead.pixel, ProbeCore::pixel_of(11)) << "the picture is one frame ahead";
    EXPECT_EQ(ahead.frame, plain.frame);
    EXPECT_EQ(ahead.state, plain.state) << "the machine itself is where it would be without";
    // Each of the ten ticks runs its frame and one frame ahead, 20 runs in all.
    EXPECT_EQ(ahead.runs, 20);

    // The doom system has no save states, so run-ahead runs nothing extra and shows frame 10.
    auto doom = run(true, "doom", iwad_image());
    EXPECT_EQ(doom.runs, 10) << "never attempted without save states";
    EXPECT_EQ(doom.pixel, ProbeCore::pixel_of(10));
}

TEST(SessionRunAhead, NotInATickStoppedByTheCap)
{
    SessionFixture fixture;
    auto session = fixture.start(fixture.add_nes());
    auto audio = AudioOut::silent("test");
    // 0.1 s at speed 4 has 24 frames due; the cap stops at 16 and adds no run-ahead frame.
    session.tick(0.1, {}, audio, 4.0, true);
    EXPECT_EQ(fixture.consoles.last_core->frame(), 16u);
    EXPECT_EQ(runs_in(*fixture.consoles.log), 16) << "a whole period was still due after the last frame";
    // 1.1 periods at speed 4 is 4.4 frames due: four run, less than a period remains, so one frame
    // is run ahead.
    session.tick(1.1 / nes_fps, {}, audio, 4.0, true);
    EXPECT_EQ(runs_in(*fixture.consoles.log), 16 + 4 + 1) << "four frames, then one ahead";
}

TEST(SessionTick, NothingGrowsOnceWarm)
{
    SessionFixture fixture;
    auto session = fixture.start(fixture.add_nes());
    auto audio = AudioOut::silent("test");
    // Alternates play, fast-forward and rewind the way a player would.
    auto play = [&](uint32_t tick) {
        // Of every 50 ticks, the first 5 rewind and empty the ring, ticks 5 to 19 fast-forward at
        // speed 4, and the rest play at speed 1; every tick then pops 800 pairs as a device would.
        if (tick % 50 < 5) {
            session.rewind_step({});
            restart_audio(audio);
        } else {
            session.tick(1.0 / 60.0, {}, audio, tick % 50 < 20 ? 4.0 : 1.0, true);
        }
        float left, right;
        for (int pair = 0; pair < 800; ++pair)
            audio.shared_ring->pop_pair(left, right);
    };
    // 1500 ticks visit every mode many times and fill the 400-deep rewind queue.
    for (uint32_t tick = 0; tick < 1500; ++tick)
        play(tick);

    struct Buffer {
        void const* data;
        size_t capacity;
        bool operator==(Buffer const&) const = default;
    };
    // A buffer that reallocates changes its data pointer or capacity, so equal lists before and
    // after mean none grew.
    auto buffers = [&] {
        std::vector<Buffer> all {
            { session.samples.data(), session.samples.capacity() },
            { session.side_samples.data(), session.side_samples.capacity() },
            { session.scratch.data(), session.scratch.capacity() },
            { audio.frames.data(), audio.frames.capacity() },
            { audio.resampled.data(), audio.resampled.capacity() },
        };
        // The rewind snapshots are compared too, so replacing the oldest must reuse its storage.
        for (auto const& snapshot : session.rewind.buffers())
            all.push_back({ snapshot.data(), snapshot.capacity() });
        return all;
    };
    auto warm = buffers();
    EXPECT_EQ(session.samples.capacity(), session_sample_capacity);
    for (uint32_t tick = 0; tick < 1000; ++tick)
        play(tick);
    EXPECT_EQ(buffers(), warm);
}

TEST(SessionSound, KeepsPaceWithTheDisplayThroughFastForwardRewindAndPause)
{
    // One frame's 800 pairs at 48 kHz, about 16.7 ms.
    constexpr double frame_seconds = 800.0 / 48000.0;
    // 50 ms is the ring target of 2400 pairs at 48 kHz.
    constexpr double target_seconds = 0.05;
    // Refresh rates below, near and well above the Game Boy rate, so ticks run zero, one or
    // several frames.
    for (double refresh : { 30.0, 60.0, 75.0, 144.0, 240.0 }) {
        SCOPED_TRACE(fmt::format("{} Hz", refresh));
        SessionFixture fixture;
        auto session = fixture.start(fixture.add_game("gb", game_boy_image(0x150, 0)));
        auto audio = AudioOut::silent("test");
        SimulatedDevice device { *audio.shared_ring };
        double dt = 1.0 / refresh;
        double now = 0;
        // Ring fill in seconds: samples halved to pairs, then divided by 48000.
        auto fill_seconds = [&] { return double(audio.shared_ring->queued() / 2) / 48000.0; };
        // Ticks for `seconds`; the largest fill right after a tick over the last `watch` seconds.
        auto play = [&](double seconds, double speed, double watch = 0) {
            double most = 0;
            // Before each tick the device catches up to now, so both clocks run side by side as a
            // display and a sound card would.
            for (double end = now + seconds; now < end; now += dt) {
                device.play_until(now);
                session.tick(dt, {}, audio, speed, false);
                // Only fills near the end of the span are kept, after fast-forward has had time to
                // settle.
                if (now > end - watch)
                    most = std::max(most, fill_seconds());
            }
            return most;
        };

        // The game starts as a launch starts it: the ring emptied.
        restart_audio(audio);
        // Two seconds from an empty ring must play with no gap once sound begins.
        play(2, 1.0);
        EXPECT_EQ(device.gaps, 0u) << "the first frames after the start";

        double fast_fill = play(4, 4.0, 1);
        EXPECT_EQ(device.gaps, 0u) << "while fast-forwarding";
        // While fast-forwarding the ring may hold the target, one tick's sound and two frames of
        // slack, and no more.
        EXPECT_LT(fast_fill, target_seconds + dt + 2 * frame_seconds) << "while fast-forwarding";
        // A tenth of a second back at speed 1 must not inherit a fast-forward backlog.
        double after = play(0.1, 1.0, 0.1);
        EXPECT_LT(after, target_seconds + dt + 2 * frame_seconds) << "a few frames after fast-forward";
        play(2, 1.0);
        EXPECT_EQ(device.gaps, 0u) << "after fast-forward";

        // A rewind, then play again.
        for (double end = now + 0.5; now < end; now += dt) {
            device.play_until(now);
            session.rewind_step({});
            restart_audio(audio);
        }
        // The silence during the rewind is not counted; gaps count again once play resumes.
        device.listen_again();
        play(2, 1.0);
        EXPECT_EQ(device.gaps, 0u) << "after a rewind";

        // The pause menu: no frames run and the device drains the ring; Resume empties it.
        now += 1.0;
        device.play_until(now);
        restart_audio(audio);
        device.listen_again();
        play(2, 1.0);
        EXPECT_EQ(device.gaps, 0u) << "after Resume";
    }
}
