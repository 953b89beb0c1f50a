/*
 * Runs the same save-state and frame checks on each core case. A Runner owns one core, feeds it
 * the case's input for its own frame counter and records each frame's picture (without stride
 * padding) and the audio it appended, so two machines can be compared frame by frame. The tests
 * check that saving leaves emulation unchanged and that a loaded state replays the same frames.
 * They also check that foreign, altered or truncated states are refused without touching the
 * machine, that audio is appended in pairs and that battery data holds still across a save.
 */
#include "support/conformance.h"

#include <cstring>

namespace vorla::test {

using namespace vorla::core;

namespace {

struct FrameRecord {
    std::vector<uint32_t> picture;
    std::vector<float> audio;
    bool operator==(FrameRecord const&) const = default;
};

// Copies width pixels from each stride-spaced row; an invalid view gives an empty picture, which
// equals only another empty one.
std::vector<uint32_t> copy_picture(FrameView view)
{
    std::vector<uint32_t> picture;
    if (!view.is_valid())
        return picture;
    for (uint64_t y = 0; y < view.height; ++y)
        picture.insert(picture.end(), view.pixels + y * view.stride, view.pixels + y * view.stride + view.width);
    return picture;
}

struct Runner {
    CoreCase const& test_case;
    std::unique_ptr<Core> core { test_case.make() };
    // Indexes the case's input; a test can reset it to replay the same input after a load.
    uint64_t frame { 0 };

    FrameRecord step()
    {
        FrameRecord record;
        // Audio goes into the record's own empty vector, so it holds only this frame's samples.
        core->run_frame(test_case.input(frame++), record.audio);
        record.picture = copy_picture(core->frame_view());
        return record;
    }
    void run(uint32_t frames)
    {
        for (uint32_t i = 0; i < frames; ++i)
            step();
    }
    std::vector<FrameRecord> record(uint32_t frames)
    {
        std::vector<FrameRecord> records;
        for (uint32_t i = 0; i < frames; ++i)
            records.push_back(step());
        return records;
    }
    std::vector<uint8_t> save() const
    {
        std::vector<uint8_t> state;
        core->save_state(state);
        return state;
    }
};

// Frames at which the state is cut: every early prefix, a spread through the middle and the
// last bytes, so large states stay quick.
std::vector<uint64_t> prefix_lengths(uint64_t size)
{
    // For 1000 bytes this gives 0 to 299, then 300, 303 and so on up to 933 in steps of 3, then
    // 936 to 999; the full size itself never appears.
    std::vector<uint64_t> lengths;
    for (uint64_t n = 0; n < size && n < 300; ++n)
        lengths.push_back(n);
    uint64_t step = size / 400 + 1;
    for (uint64_t n = 300; n + 64 < size; n += step)
        lengths.push_back(n);
    // The n >= 300 check skips lengths the first loop already added when the state is small.
    for (uint64_t n = size > 64 ? size - 64 : 0; n < size; ++n)
        if (n >= 300)
            lengths.push_back(n);
    return lengths;
}

}

TEST_P(CoreConformance, SavingDoesNotDisturbEmulation)
{
    if (GetParam().one_machine_per_process)
        GTEST_SKIP() << "the core drives the process's one machine";
    Runner saving { GetParam() };
    Runner plain { GetParam() };
    uint32_t frames = GetParam().warmup_frames + GetParam().compared_frames;
    for (uint32_t i = 0; i < frames; ++i) {
        (void)saving.save();
        auto with_save = saving.step();
        auto without = plain.step();
        ASSERT_TRUE(with_save == without) << "frame " << i << " differs once states are saved";
    }
}

TEST_P(CoreConformance, SaveRunLoadReplaysExactly)
{
    if (!GetParam().restores_states)
        GTEST_SKIP() << "the core's states never load";
    Runner runner { GetParam() };
    runner.run(GetParam().warmup_frames);
    auto state = runner.save();
    // The state must reach past the tag and the byte after it, which the foreign-state test edits.
    ASSERT_GE(state.size(), 6u);
    auto first = runner.record(GetParam().compared_frames);

    // Rewinds the input counter so the replay gets the same input for each frame.
    runner.frame = GetParam().warmup_frames;
    StateReader reader(state);
    auto loaded = runner.core->load_state(reader);
    ASSERT_TRUE(loaded.ok()) << loaded.error().text();
    auto second = runner.record(GetParam().compared_frames);
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_TRUE(first[i] == second[i]) << "frame " << i << " after the load differs";
}

TEST_P(CoreConformance, LoadKeepsThePictureAndAcceptsTrailingBytes)
{
    if (!GetParam().restores_states)
        GTEST_SKIP() << "the core's states never load";
    Runner runner { GetParam() };
    runner.run(GetParam().warmup_frames);
    auto state = runner.save();
    // Runs on so the picture comes from after the save; the load must leave that picture in view.
    runner.run(3);
    auto picture = copy_picture(runner.core->frame_view());

    // Extra bytes after a complete state must not cause a refusal.
    state.insert(state.end(), { 0xDE, 0xAD, 0xBE, 0xEF, 0x00 });
    StateReader reader(state);
    auto loaded = runner.core->load_state(reader);
    ASSERT_TRUE(loaded.ok()) << loaded.error().text();
    EXPECT_EQ(copy_picture(runner.core->frame_view()), picture);
}

TEST_P(CoreConformance, ForeignStateIsAMismatch)
{
    Runner runner { GetParam() };
    runner.run(2);
    auto state = runner.save();
    ASSERT_GE(state.size(), 6u);
    // Overwriting the four-byte tag at the start, with letters or with zeros, must give Mismatch
    // with this exact text.
    for (auto tag : { "ZZZZ", "\0\0\0\0" }) {
        auto foreign = state;
        std::memcpy(foreign.data(), tag, 4);
        StateReader reader(foreign);
        auto loaded = runner.core->load_state(reader);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind(), StateError::Kind::Mismatch);
        EXPECT_EQ(loaded.error().text(), "save state is from a different core or version");
    }
    auto other_version = state;
    // Flips bits in the byte right after the tag, which must also give Mismatch.
    other_version[4] ^= 0x5A;
    StateReader reader(other_version);
    auto loaded = runner.core->load_state(reader);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().kind(), StateError::Kind::Mismatch);

    // A core says whether its states load, and one that says no refuses even its own.
    EXPECT_EQ(runner.core->supports_save_states(), GetParam().restores_states);
    if (!GetParam().restores_states) {
        StateReader own(state);
        auto refused = runner.core->load_state(own);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().kind(), StateError::Kind::Mismatch);
    }
}

TEST_P(CoreConformance, EveryTruncatedPrefixIsRefusedAndChangesNothing)
{
    if (!GetParam().restores_states)
        GTEST_SKIP() << "the core's states never load";
    Runner runner { GetParam() };
    // A twin with the same input and no load attempts supplies the expected frames.
    Runner untouched { GetParam() };
    runner.run(GetParam().warmup_frames);
    untouched.run(GetParam().warmup_frames);
    auto state = runner.save();
    // The machine moves on from the state, so whatever a refused load kept of it would show.
    runner.run(GetParam().compared_frames);
    untouched.run(GetParam().compared_frames);
    auto before = runner.save();
    // Each refusal must report Truncated and leave the machine's saved bytes exactly as they were.
    for (auto length : prefix_lengths(state.size())) {
        StateReader reader(std::span<uint8_t const>(state.data(), length));
        auto loaded = runner.core->load_state(reader);
        ASSERT_FALSE(loaded.ok()) << "a prefix of " << length << " of " << state.size() << " bytes loaded";
        ASSERT_EQ(loaded.error().kind(), StateError::Kind::Truncated) << "prefix " << length << ": " << loaded.error().text();
        ASSERT_TRUE(runner.save() == before) << "the prefix of " << length << " of " << state.size() << " bytes changed the machine";
    }
    // And runs on exactly as a machine that never saw them.
    auto after = runner.record(GetParam().compared_frames);
    auto expected = untouched.record(GetParam().compared_frames);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(after[i] == expected[i]) << "frame " << i << " after the refusals differs";

    // The machine is whole again after a good load.
    StateReader reader(state);
    // A complete state still loads after the refusals, and the machine then runs on it.
    ASSERT_TRUE(runner.core->load_state(reader).ok());
    runner.run(2);
}

TEST_P(CoreConformance, AudioIsAppendedInPairsAndTheViewHolds)
{
    Runner runner { GetParam() };
    for (uint32_t i = 0; i < GetParam().warmup_frames; ++i) {
        // Three samples already present, an odd count, must stay in front: cores append to the
        // vector without clearing it.
        std::vector<float> audio { 0.25f, -0.5f, 0.75f };
        runner.core->run_frame(GetParam().input(runner.frame++), audio);
        ASSERT_GE(audio.size(), 3u);
        EXPECT_EQ(audio[0], 0.25f);
        EXPECT_EQ(audio[1], -0.5f);
        EXPECT_EQ(audio[2], 0.75f);
        // Only the appended part must be even, one left and one right float per pair.
        EXPECT_EQ((audio.size() - 3) % 2, 0u) << "frame " << i << " appended an odd sample count";
        auto view = runner.core->frame_view();
        ASSERT_TRUE(view.is_valid()) << "frame " << i;
        EXPECT_GT(view.aspect, 0.0f);
    }
}

TEST_P(CoreConformance, BatteryIsStableWhileNothingRuns)
{
    Runner runner { GetParam() };
    runner.run(GetParam().warmup_frames);
    // battery may be empty; only what it held before the save is compared with what it holds
    // after.
    auto first = runner.core->battery();
    std::vector<uint8_t> before;
    if (first)
        before.assign(first->begin(), first->end());
    (void)runner.save();
    auto second = runner.core->battery();
    ASSERT_EQ(first.has_value(), second.has_value());
    if (second) {
        EXPECT_EQ(std::vector<uint8_t>(second->begin(), second->end()), before);
    }
    EXPECT_FALSE(runner.core->take_quit_request());
}

}
