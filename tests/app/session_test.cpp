/*
 * Tests of how a Session starts, keeps its battery, leaves, and saves or loads state slots,
 * against a temporary data folder and the fake console factory. Cases build files in saves and
 * states (unreadable ones, damaged DOOM blobs, links to folders that vanish, folders on a small
 * file system made read-only) and then check the core's call log, the notice or error text, and
 * which files stay where they were, are kept aside under a .bad or .damaged name, or are written.
 * Tests needing the small file system skip when run_on_small_file_system reports it unavailable.
 */
#include "session_fixture.h"

#include "support/fake_core.h"
#include "support/file_steps.h"
#include "support/play_time_window.h"
#include "support/small_file_system.h"

#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorla;
using namespace vorla::app;
using namespace vorla::core;
using namespace vorla::test;

namespace {

// The battery as the running core holds it now, not as it was saved.
std::vector<uint8_t> battery_of(Session const& session) { return bytes_of(*session.game_core->battery()); }

// A state saved by a different core, which a probe core refuses as another core's.
std::vector<uint8_t> other_core_state()
{
    std::vector<uint8_t> bytes;
    FakeCore().save_state(bytes);
    return bytes;
}

// Makes a folder of the data folder unusable: a plain file stands where it should be.
void block(std::filesystem::path const& folder)
{
    // The folder and all it holds are removed before a plain file takes its name.
    std::filesystem::remove_all(folder);
    write_file(folder, std::string("not a folder"));
}

// Something at a session file's place that no read takes, and how to tell it is still whole.
struct Unreadable {
    char const* name;
    std::function<void(std::filesystem::path const&)> make;
    std::function<bool(std::filesystem::path const&)> kept;
};

// Three kinds of file that no read takes: one over the size limit, a folder and a FIFO; kept
// checks afterwards that each is untouched.
std::vector<Unreadable> unreadable_files()
{
    static std::string const marker = "the player's own";
    // One byte past 64 MiB.
    static uint64_t const too_large = (64ull << 20) + 1;
    return {
        { "larger than any save",
            [](auto const& path) {
                write_file(path, marker);
                // resize_file extends with zero bytes after the marker, so kept checks both the
                // size and that the marker still leads.
                std::filesystem::resize_file(path, too_large);
            },
            [](auto const& path) {
                std::error_code error;
                // The error_code form returns a failure value instead of throwing, so a missing
                // file makes kept false rather than ending the test.
                return std::filesystem::file_size(path, error) == too_large && read_text(path).starts_with(marker);
            } },
        { "a folder", [](auto const& path) { write_file(path / "inside", marker); }, [](auto const& path) { return read_text(path / "inside") == marker; } },
        { "a pipe",
            [](auto const& path) {
                // mkfifo makes no parent folders, so they are made first.
                std::filesystem::create_directories(path.parent_path());
                // An ASSERT in a lambda returning void only leaves the lambda; the test goes on to
                // the start.
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            },
            [](auto const& path) { return std::filesystem::is_fifo(path); } },
    };
}

}

TEST(SessionStart, CallsTheCoreInOrderAndNeverKeepsAHalfLoadedBattery)
{
    std::vector<uint8_t> const saved(16, 0x11);
    std::vector<uint8_t> const junk(16, 0xEE);
    // Every start makes these calls, in this order, before any resume state is tried.
    CallLog const opening { "create", "load_battery", "info", "supports_save_states", "battery" };
    // Builds the expected log by appending calls after the opening.
    auto then = [&](CallLog more) {
        CallLog log = opening;
        log.insert(log.end(), more.begin(), more.end());
        return log;
    };
    struct Case {
        char const* name;
        std::optional<std::vector<uint8_t>> resume;
        uint32_t failing_loads;
        CallLog log;
        uint64_t frame;
        std::vector<uint8_t> battery;
        // The battery file was written after the resume state, as when a game ends in a crash.
        bool battery_newer { false };
    };
    // A resume state that fails to load is undone by loading the state saved just before it, then
    // a hard reset; with two failing loads that undo fails too, and a new core is created, given
    // the battery and reset. A resume state older than the battery is never loaded.
    Case const cases[] = {
        { "no resume state", std::nullopt, 0, opening, 0, saved },
        { "resume state", ProbeCore::state_bytes(500, saved, true), 0, then({ "save_state", "load_resume_state" }), 500, saved },
        { "resume state failing half-way", ProbeCore::state_bytes(500, junk, false), 0,
            then({ "save_state", "load_resume_state failed", "load_state", "reset hard" }), 0, saved },
        { "resume state of another core", other_core_state(), 0,
            then({ "save_state", "load_resume_state failed", "load_state", "reset hard" }), 0, saved },
        { "machine that cannot be put back is built anew", ProbeCore::state_bytes(500, junk, false), 2,
            then({ "save_state", "load_resume_state failed", "load_state failed", "create", "load_battery", "reset hard" }), 0, saved },
        { "resume state older than the battery", ProbeCore::state_bytes(500, junk, true), 0, opening, 0, saved, true },
    };
    for (auto const& test : cases) {
        SessionFixture fixture;
        // Set on the base before the start, so the core the start creates fails its first loads.
        fixture.consoles.base.failing_loads = test.failing_loads;
        auto entry = fixture.add_nes();
        write_file(fixture.library.battery_path(entry.id), saved);
        if (test.resume)
            write_file(fixture.library.resume_path(entry.id), *test.resume);
        // A second after the resume state's own time, however long the writes took.
        if (test.battery_newer) {
            auto resume_time = std::filesystem::last_write_time(fixture.library.resume_path(entry.id));
            // The battery's time is set from the resume state's, so the order holds however close
            // together the two writes were.
            std::filesystem::last_write_time(fixture.library.battery_path(entry.id), resume_time + std::chrono::seconds(1));
        }

        auto session = fixture.start(entry);
        EXPECT_EQ(*fixture.consoles.log, test.log) << test.name;
        auto& core = *fixture.consoles.last_core;
        EXPECT_EQ(core.frame(), test.frame) << test.name;
        EXPECT_EQ(battery_of(session), test.battery) << test.name;
        // saved_battery stays the file's bytes in every case, including the ones where the core
        // was reset or rebuilt.
        EXPECT_EQ(session.saved_battery, saved) << test.name;

        // Leaving at once must not write a battery the bad state left behind over the good save.
        EXPECT_EQ(session.leave(fixture.library), std::nullopt) << test.name;
        EXPECT_EQ(fixture.file(fixture.library.battery_path(entry.id)), saved) << test.name;
    }
}

TEST(SessionStart, AResumeStateThatDoesNotLoadIsKeptAside)
{
    // The start goes on from power-on, and leaving would write the new resume state over it.
    std::vector<uint8_t> const junk(16, 0xEE);
    struct Case {
        Unreadable file;
        char const* failure;
    };
    // Wraps a byte image as an Unreadable whose check compares the file's contents with the bytes.
    auto bytes = [](char const* name, std::vector<uint8_t> bytes) {
        return Unreadable { name, [bytes](auto const& path) { write_file(path, bytes); },
            [bytes](auto const& path) { return read_text(path) == std::string(bytes.begin(), bytes.end()); } };
    };
    std::vector<Case> cases {
        { bytes("failing half-way", ProbeCore::state_bytes(500, junk, false)), "can't be loaded" },
        { bytes("of another core", other_core_state()), "can't be loaded" },
    };
    // The unreadable kinds fail with "can't be read" instead of "can't be loaded".
    for (auto const& file : unreadable_files())
        cases.push_back({ file, "can't be read" });
    for (auto const& test : cases) {
        SessionFixture fixture;
        auto entry = fixture.add_nes();
        auto path = fixture.library.resume_path(entry.id);
        test.file.make(path);
        auto session = fixture.start(entry);
        // The start carried on from power-on, frame 0.
        EXPECT_EQ(fixture.consoles.last_core->frame(), 0u) << test.file.name;
        EXPECT_EQ(session.notice, fmt::format("states/{0}.resume {1}; kept as states/{0}.resume.bad", entry.id, test.failure)) << test.file.name;
        auto audio = AudioOut::silent("test");
        run_frames(session, audio, 3);
        EXPECT_EQ(session.leave(fixture.library), std::nullopt) << test.file.name;
        std::vector<uint8_t> state;
        fixture.consoles.last_core->save_state(state);
        // After leaving, the resume path holds the state the session ended in, while the bad file
        // sits beside it.
        if (std::filesystem::is_regular_file(path))
            EXPECT_EQ(fixture.file(path), state) << test.file.name;
        else
            ADD_FAILURE() << test.file.name << ": where the game was left was not saved";
        auto aside = path;
        aside += ".bad";
        EXPECT_TRUE(test.file.kept(aside)) << test.file.name;
    }
}

// A read-only folder keeps an unusable battery file or resume state where it is: started
// without it, the game's first write once the folder takes writes again would take its place.
// The game does not start until the file can be kept aside.
TEST(SessionStart, AFileThatCanBeNeitherUsedNorKeptAsideKeepsTheGameFromStarting)
{
    // run_on_small_file_system returns a reason when such a disk can't be had, and the test then
    // skips.
    auto unavailable = run_on_small_file_system(1 << 20, [](SmallFileSystem& disk) {
        struct Case {
            std::string folder;
            Unreadable file;
            char const* failure;
        };
        std::vector<Case> cases;
        for (auto const& file : unreadable_files()) {
            cases.push_back({ "saves", file, "can't be read" });
            cases.push_back({ "states", file, "can't be read" });
        }
        auto state = other_core_state();
        cases.push_back({ "states",
            { "of another core", [state](auto const& path) { write_file(path, state); }, [state](auto const& path) { return read_text(path) == std::string(state.begin(), state.end()); } },
            "can't be loaded" });
        int number = 0;
        for (auto const& test : cases) {
            SCOPED_TRACE(test.folder + ": " + test.file.name);
            SessionFixture fixture;
            // Each case gets its own numbered folder on the small disk, reached through a link in
            // place of saves or states, so read-only affects only that folder.
            auto folder = disk.path() / fmt::format("{}{}", test.folder, ++number);
            std::filesystem::create_directories(folder);
            std::filesystem::create_directory_symlink(folder, fixture.temp.path / test.folder);
            // A battery write at frame 0 gives the session something to save after it starts.
            fixture.consoles.base.battery_writes = { 0 };
            auto entry = fixture.add_nes();
            auto path = test.folder == "saves" ? fixture.library.battery_path(entry.id) : fixture.library.resume_path(entry.id);
            auto file = fmt::format("{}/{}", test.folder, path.filename().string());
            test.file.make(path);

            disk.make_read_only();
            auto refused = fixture.try_start(entry);
            // The disk is made writable again before any ASSERT, so a failed check does not leave
            // it read-only for the cases after.
            disk.make_writable();
            ASSERT_FALSE(refused) << "started without it";
            EXPECT_EQ(refused.error(), fmt::format("can't start Test Game: {} {} and can't be kept aside", file, test.failure));
            // The refused start left the file as it was, at its own name.
            EXPECT_TRUE(test.file.kept(path));

            // Once the folder takes writes, the same start goes on and keeps the file aside.
            auto session = fixture.start(entry);
            EXPECT_EQ(session.notice, fmt::format("{0} {1}; kept as {0}.bad", file, test.failure));
            auto audio = AudioOut::silent("test");
            run_frames(session, audio, 2);
            EXPECT_EQ(session.leave(fixture.library), std::nullopt);
            auto aside = path;
            aside += ".bad";
            EXPECT_TRUE(test.file.kept(aside));
        }
    });
    if (unavailable)
        GTEST_SKIP() << *unavailable;
}

// A start refused for a file it can neither use nor keep aside moves no other: the battery file
// it could not read stays at its name (moved, it would be gone untold, and the next start would
// find none), and the start that goes on once the folder takes writes keeps it aside and says so.
TEST(SessionStart, ARefusedStartMovesNoFile)
{
    auto unavailable = run_on_small_file_system(1 << 20, [](SmallFileSystem& disk) {
        auto files = unreadable_files();
        auto state = other_core_state();
        Unreadable const of_another_core { "of another core", [state](auto const& path) { write_file(path, state); },
            [state](auto const& path) { return read_text(path) == std::string(state.begin(), state.end()); } };
        struct Case {
            std::string read_only;
            Unreadable resume;
            char const* failure; // the resume state's
        };
        std::vector<Case> cases;
        for (auto const& file : files)
            cases.push_back({ "states", file, "can't be read" });
        cases.push_back({ "states", of_another_core, "can't be loaded" });
        cases.push_back({ "saves", of_another_core, "can't be loaded" });
        // The folder kind stands as the battery in every case, beside a resume state that varies.
        auto const& battery_file = files[1]; // a folder
        int number = 0;
        for (auto const& test : cases) {
            SCOPED_TRACE(fmt::format("{} read-only, resume state {}", test.read_only, test.resume.name));
            SessionFixture fixture;
            auto folder = disk.path() / fmt::format("{}{}", test.read_only, ++number);
            std::filesystem::create_directories(folder);
            std::filesystem::create_directory_symlink(folder, fixture.temp.path / test.read_only);
            auto entry = fixture.add_nes();
            auto battery = fixture.library.battery_path(entry.id);
            auto resume = fixture.library.resume_path(entry.id);
            battery_file.make(battery);
            test.resume.make(resume);

            disk.make_read_only();
            auto refused = fixture.try_start(entry);
            disk.make_writable();
            ASSERT_FALSE(refused) << "started without them";
            // With saves read-only the error names the battery; otherwise it names the resume
            // state.
            auto held = test.read_only == "saves" ? fmt::format("saves/{}.sav can't be read", entry.id) : fmt::format("states/{}.resume {}", entry.id, test.failure);
            EXPECT_EQ(refused.error(), fmt::format("can't start Test Game: {} and can't be kept aside", held));
            // Neither file moved, not even the one whose folder could take writes.
            EXPECT_TRUE(battery_file.kept(battery));
            EXPECT_TRUE(test.resume.kept(resume));

            auto session = fixture.start(entry);
            // The notice speaks of the battery alone, though both files end up kept aside.
            EXPECT_EQ(session.notice, fmt::format("saves/{0}.sav can't be read; kept as saves/{0}.sav.bad", entry.id));
            auto aside = [](std::filesystem::path path) { return path += ".bad"; };
            EXPECT_TRUE(battery_file.kept(aside(battery)));
            EXPECT_TRUE(test.resume.kept(aside(resume)));
        }
    });
    if (unavailable)
        GTEST_SKIP() << *unavailable;
}

TEST(SessionStart, FailuresSayWhy)
{
    struct Case {
        char const* name;
        std::string system;
        std::optional<std::vector<uint8_t>> bytes; // none: the file is missing
        std::string expected;                       // "{file}" stands for the entry's file
    };
    Case const cases[] = {
        { "missing game file", "nes", std::nullopt, "{file} is missing from the library" },
        { "Game Boy image too short", "gb", std::vector<uint8_t>(335, 0), "not a recognized game file" },
        { "Mega Drive image too short", "md", std::vector<uint8_t>(511, 0), "corrupt file: too small for a Mega Drive cartridge" },
        { "not an IWAD", "doom", std::vector<uint8_t>(64, 'P'), "not a recognized game file" },
    };
    for (auto const& test : cases) {
        SessionFixture fixture;
        // A missing game is added with no bytes and its file removed at once, so the entry stays
        // but the file is gone.
        auto entry = fixture.add_game(test.system, test.bytes.value_or(std::vector<uint8_t> {}));
        if (!test.bytes)
            std::filesystem::remove(fixture.temp.path / entry.file);
        auto session = fixture.try_start(entry);
        ASSERT_FALSE(session) << test.name;
        auto expected = test.expected;
        // Six characters: the length of "{file}".
        if (auto at = expected.find("{file}"); at != std::string::npos)
            expected.replace(at, 6, entry.file);
        EXPECT_EQ(session.error(), expected) << test.name;
        // A start that fails creates neither saves nor states.
        EXPECT_FALSE(fixture.exists(fixture.temp.path / "saves")) << test.name;
        EXPECT_FALSE(fixture.exists(fixture.temp.path / "states")) << test.name;
    }

    SessionFixture fixture;
    // An absolute path outside the data folder; the error carries the system's text for a missing
    // file.
    Entry outside { .id = "0123456789abcdef", .title = "Gone", .system = "gb", .tags = "", .file = "/no/such/folder/gone.gb", .builtin = true };
    EXPECT_EQ(fixture.try_start(outside).error(), "can't read /no/such/folder/gone.gb: No such file or directory");
}

// Each of roms, saves and states is a link to a folder on a disk that is taken away: the game
// does not start (started without its saves, its first save would take their place once the
// disk is back), nothing is written in the link's place, and with the disk back the game
// starts with its battery and where it was left.
TEST(SessionStart, AFolderThatLeadsNowhereKeepsTheGameFromStarting)
{
    for (std::string folder : { "roms", "saves", "states" }) {
        SCOPED_TRACE(folder);
        TempFolder disk;
        std::filesystem::create_directories(disk.path / folder);
        SessionFixture fixture;
        std::filesystem::create_directory_symlink(disk.path / folder, fixture.temp.path / folder);
        fixture.consoles.base.battery_writes = { 0 };
        auto entry = fixture.add_nes();
        // The first session runs with the folder reachable, writing the battery at frame 0 and the
        // resume state on leaving after three frames.
        auto first = fixture.start(entry);
        auto audio = AudioOut::silent("test");
        run_frames(first, audio, 3);
        ASSERT_EQ(first.leave(fixture.library), std::nullopt);
        auto battery = fixture.file(fixture.library.battery_path(entry.id));
        auto resume = fixture.file(fixture.library.resume_path(entry.id));

        auto away = disk.path.string() + "-away";
        // Renaming the disk leaves the link pointing nowhere.
        std::filesystem::rename(disk.path, away);
        auto refused = fixture.try_start(entry);
        ASSERT_FALSE(refused) << "started without its " << folder;
        auto unreachable = path_text(fixture.temp.path / folder) + " can't be reached: No such file or directory";
        // For roms the game file itself can't be read; for saves or states the start is refused
        // with the folder named.
        EXPECT_EQ(refused.error(), folder == "roms" ? "can't read " + entry.file + ": " + unreachable : "can't start Test Game: " + unreachable);
        EXPECT_TRUE(std::filesystem::is_symlink(fixture.temp.path / folder));
        // Nothing was created at the link's target while it was gone.
        EXPECT_FALSE(std::filesystem::exists(disk.path));

        std::filesystem::rename(away, disk.path);
        // With the disk back, the start finds the battery and resume state the first session
        // wrote.
        auto back = fixture.start(entry);
        EXPECT_EQ(battery_of(back), battery);
        EXPECT_EQ(fixture.consoles.last_core->frame(), 3u) << "goes on where it was left";
        EXPECT_EQ(back.leave(fixture.library), std::nullopt);
        // The new resume state is the same size as the first session's.
        EXPECT_EQ(fixture.file(fixture.library.resume_path(entry.id)).size(), resume.size());
    }

    // A battery file the start cannot read stays where it is until the start goes on, which
    // tells that it was kept aside.
    TempFolder disk;
    std::filesystem::create_directories(disk.path / "states");
    SessionFixture fixture;
    std::filesystem::create_directory_symlink(disk.path / "states", fixture.temp.path / "states");
    auto entry = fixture.add_nes();
    auto battery = fixture.library.battery_path(entry.id);
    // The battery is a folder, which no read takes, while states leads nowhere.
    write_file(battery / "inside", std::string("the player's own"));
    auto away = disk.path.string() + "-away";
    std::filesystem::rename(disk.path, away);
    ASSERT_FALSE(fixture.try_start(entry));
    // The refused start left the battery where it was.
    EXPECT_EQ(read_text(battery / "inside"), "the player's own");
    std::filesystem::rename(away, disk.path);
    auto back = fixture.start(entry);
    // The start that goes on keeps the battery aside and says so in its notice.
    EXPECT_EQ(back.notice, fmt::format("saves/{0}.sav can't be read; kept as saves/{0}.sav.bad", entry.id));
}

TEST(SessionStart, OneDoomEnginePerProcess)
{
    SessionFixture fixture;
    auto freedoom = fixture.temp.path / "games" / "FREEDOOM2.WAD";
    write_file(freedoom, iwad_image());
    Entry other { .id = "00000000000000f2", .title = "Freedoom: Phase 2", .system = "doom", .tags = "", .file = freedoom.string(), .builtin = true };

    // entries[0] is the built-in game, which runs as doom1.wad from the built-in IWAD.
    auto first = fixture.start(fixture.library.entries[0]);
    EXPECT_EQ(fixture.consoles.requests.back().wad_name, "doom1.wad");
    EXPECT_EQ(fixture.consoles.requests.back().bytes.size(), 4'196'020u) << "the built-in IWAD";
    // A second IWAD is refused while the first engine is in use.
    auto second = fixture.try_start(other);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "unsupported: doom1.wad is already running; restart Vorla to switch to FREEDOOM2.WAD");
    // The first session is still alive here; the same IWAD is accepted again.
    auto again = fixture.try_start(fixture.library.entries[0]);
    EXPECT_TRUE(again) << "the same IWAD builds another core over the running engine";
}

TEST(SessionStart, EachSystemRunsAtItsOwnRate)
{
    struct Case {
        char const* name;
        std::string system;
        std::vector<uint8_t> bytes;
        std::string title;
        SystemKind kind;
        double fps;
        bool save_states;
        std::string_view profile;
    };
    // The kind and rate come from the image and the system text; the profile follows the title for
    // some games and the system for others, as the rows show.
    Case const cases[] = {
        { "Game Boy", "gb", game_boy_image(0x150, 0x00), "Test Game", SystemKind::GameBoy, game_boy_fps, true, "Game Boy" },
        { "colour-capable cartridge", "gb", game_boy_image(0x150, 0x80), "Wario", SystemKind::GameBoyColor, game_boy_fps, true, "Game Boy" },
        { "colour-only cartridge", "gbc", game_boy_image(0x150, 0xC0), "Wario", SystemKind::GameBoyColor, game_boy_fps, true, "Game Boy" },
        { "Mega Drive", "md", mega_drive_image(0x400, false), "Sonic the Hedgehog 2", SystemKind::MegaDrive, mega_drive_fps, true, "Sonic" },
        { "European Mega Drive", "md", mega_drive_image(0x400, true), "Golden Axe", SystemKind::MegaDrive, mega_drive_europe_fps, true, "Golden Axe" },
        { "NES", "nes", std::vector<uint8_t>(64, 0), "Metroid", SystemKind::Nes, nes_fps, true, "Metroid" },
        { "any other system text is DOOM", "snes", iwad_image(), "Mystery", SystemKind::Doom, doom_fps, false, "DOOM" },
    };
    for (auto const& test : cases) {
        SessionFixture fixture;
        auto entry = fixture.add_game(test.system, test.bytes, test.title);
        auto session = fixture.start(entry);
        EXPECT_EQ(session.info.system_kind, test.kind) << test.name;
        EXPECT_EQ(session.info.fps, test.fps) << test.name;
        EXPECT_EQ(session.supports_save_states(), test.save_states) << test.name;
        EXPECT_EQ(session.profile->name, test.profile) << test.name;
    }
    // A WAD runs under its file name; a name the engine would take for a single lump (one not
    // ending in "wad", as an IWAD imported as "doom2" is kept) runs with ".wad" in place of its
    // extension.
    struct Named {
        char const* extension;
        char const* started_as;
    };
    // Every extension, including none, is started under a name ending in .wad.
    Named const names[] = { { "wad", "wad" }, { "bin", "wad" }, { "", "wad" } };
    for (auto const& name : names) {
        SessionFixture fixture;
        auto wad = fixture.add_game("doom", iwad_image());
        auto stored = wad.file;
        wad.file = fmt::format("roms/{}.{}", wad.id, name.extension);
        // The stored file is moved to the new name, so the start reads the bytes from there.
        fs::rename(fixture.temp.path / stored, fixture.temp.path / wad.file);
        auto session = fixture.start(wad);
        EXPECT_EQ(fixture.consoles.requests.back().wad_name, fmt::format("{}.{}", wad.id, name.started_as)) << wad.file;
    }
}

TEST(SessionBattery, WrittenOnlyWhenChangedAtTheTwoSecondCheck)
{
    SessionFixture fixture;
    // The game writes its battery on frames 10 and 50.
    fixture.consoles.base.battery_writes = { 10, 50 };
    auto entry = fixture.add_nes();
    auto session = fixture.start(entry);
    auto audio = AudioOut::silent("test");
    auto path = fixture.library.battery_path(entry.id);

    run_frames(session, audio, 10);
    // The seconds add up across calls: 2.5 s here, yet nothing is written because the battery has
    // not changed.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(session.autosave_battery(fixture.library, 0.25f), std::nullopt);
    EXPECT_FALSE(fixture.exists(path)) << "an unchanged battery is never written";

    run_frames(session, audio, 1); // the game writes its battery
    // 3.5 s in all; the next two-second check has not come.
    EXPECT_EQ(session.autosave_battery(fixture.library, 1.0f), std::nullopt);
    EXPECT_FALSE(fixture.exists(path)) << "not before two seconds have passed";
    // 4.0 s reaches the check, and the changed battery is written.
    EXPECT_EQ(session.autosave_battery(fixture.library, 0.5f), std::nullopt);
    EXPECT_EQ(fixture.file(path), battery_of(session));

    std::filesystem::remove(path);
    // The check at 6 s finds the battery as last written, so the removed file is not written
    // again.
    EXPECT_EQ(session.autosave_battery(fixture.library, 2.0f), std::nullopt);
    EXPECT_FALSE(fixture.exists(path)) << "written once per change";

    run_frames(session, audio, 40); // changes again in the last second before leaving
    // The battery changed at frame 50, but 7 s is short of the next check; only leave writes it.
    session.autosave_battery(fixture.library, 1.0f);
    EXPECT_FALSE(fixture.exists(path));
    EXPECT_EQ(session.leave(fixture.library), std::nullopt);
    EXPECT_EQ(fixture.file(path), battery_of(session));
}

TEST(SessionBattery, GamesWithoutBatteryOrWithAClockFollowTheSameRule)
{
    SessionFixture fixture;
    // A battery of size 0 means the game has none, and no file is ever made.
    fixture.consoles.base.battery_size = 0;
    auto plain = fixture.add_nes();
    auto session = fixture.start(plain);
    auto audio = AudioOut::silent("test");
    run_frames(session, audio, 200);
    session.autosave_battery(fixture.library, 5.0f);
    session.leave(fixture.library);
    EXPECT_FALSE(fixture.exists(fixture.library.battery_path(plain.id)));

    // A cartridge clock refreshes its footer as the game runs: rewritten at every check.
    SessionFixture clock;
    // A write on every frame stands for a clock refreshing its footer.
    for (uint64_t frame = 0; frame < 400; ++frame)
        clock.consoles.base.battery_writes.push_back(frame);
    auto game = clock.add_game("gb", game_boy_image(0x150, 0));
    auto ticking = clock.start(game);
    auto path = clock.library.battery_path(game.id);
    for (int check = 0; check < 3; ++check) {
        // 120 frames between checks; the file is removed before each so every check must write it
        // anew.
        run_frames(ticking, audio, 120);
        std::filesystem::remove(path);
        ticking.autosave_battery(clock.library, 2.0f);
        EXPECT_EQ(clock.file(path), battery_of(ticking)) << check;
    }
}

TEST(SessionBattery, AFailedWriteIsRetriedAndToldOnce)
{
    // DOOM has already said "game saved.": its toast speaks of the savegames.
    for (bool doom : { false, true }) {
        SCOPED_TRACE(doom ? "DOOM" : "NES");
        std::string failure = doom ? "can't save the savegames to disk" : "can't save the game's battery RAM";
        SessionFixture fixture;
        fixture.consoles.base.battery_writes = { 0, 5 };
        // entries[0] is the built-in DOOM game.
        auto entry = doom ? fixture.library.entries[0] : fixture.add_nes();
        auto session = fixture.start(entry);
        auto audio = AudioOut::silent("test");
        auto saves = fixture.temp.path / "saves";
        auto path = fixture.library.battery_path(entry.id);
        // A plain file in place of saves makes every battery write fail.
        block(saves);

        run_frames(session, audio, 1);
        EXPECT_EQ(session.autosave_battery(fixture.library, 2.0f), failure + "; will retry");
        // The second failure in a row returns nothing, so the player sees one toast.
        EXPECT_EQ(session.autosave_battery(fixture.library, 2.0f), std::nullopt) << "one toast per run of failures";
        // leave reports the failure without "; will retry".
        EXPECT_EQ(session.leave(fixture.library), failure);

        // The next check writes the battery now that saves can be made again.
        std::filesystem::remove(saves);
        EXPECT_EQ(session.autosave_battery(fixture.library, 2.0f), std::nullopt);
        EXPECT_EQ(fixture.file(path), battery_of(session)) << "retried at the next check";

        block(saves);
        run_frames(session, audio, 5);
        // The success cleared the run of failures, so the next failure gives a toast again.
        EXPECT_TRUE(session.autosave_battery(fixture.library, 2.0f)) << "a new failure is told again";
        std::filesystem::remove(saves);
        EXPECT_EQ(session.leave(fixture.library), std::nullopt);
        EXPECT_EQ(fixture.file(path), battery_of(session)) << "retried when leaving";
    }
}

TEST(SessionBattery, AnUnreadableFileIsKeptAsideNotReplaced)
{
    // The game starts without it, and its first save would otherwise take the file's place.
    for (auto const& test : unreadable_files()) {
        SessionFixture fixture;
        // A battery write at frame 0 gives the session a battery to save after it starts without
        // the file.
        fixture.consoles.base.battery_writes = { 0 };
        auto entry = fixture.add_nes();
        auto path = fixture.library.battery_path(entry.id);
        test.make(path);
        auto session = fixture.start(entry);
        auto notice = fmt::format("saves/{0}.sav can't be read; kept as saves/{0}.sav.bad", entry.id);
        EXPECT_EQ(session.notice, notice) << test.name;
        auto audio = AudioOut::silent("test");
        run_frames(session, audio, 1);
        EXPECT_EQ(session.leave(fixture.library), std::nullopt) << test.name;
        // leave wrote a new battery file at the name the bad one left.
        if (std::filesystem::is_regular_file(path))
            EXPECT_EQ(fixture.file(path), battery_of(session)) << test.name;
        else
            ADD_FAILURE() << test.name << ": the battery was not saved";
        auto aside = path;
        aside += ".bad";
        EXPECT_TRUE(test.kept(aside)) << test.name;
    }
}

// DOOM refuses a damaged save blob and keeps a copy of it: each different one gets its own,
// so a later damage never takes the place of an earlier one's bytes; the same bytes again are
// named where they already are.
TEST(SessionBattery, EachDifferentDamagedDoomBlobIsKeptOnce)
{
    SessionFixture fixture;
    // With no battery kept by the engine, only the blob file and its copies are in play.
    fixture.consoles.base.battery_size = 0; // the engine keeps nothing of a damaged blob
    auto wad = fixture.add_game("doom", iwad_image());
    auto path = fixture.library.battery_path(wad.id);
    struct Start {
        std::string blob;
        char const* kept_as;
    };
    // Rows three and four repeat the first two blobs and name their existing copies; "first
    // damagf" has the same length but other bytes and gets a new copy; the empty blob gets one
    // too.
    std::vector<Start> const starts {
        { "first damage", ".sav.damaged" },
        { "second", ".sav.damaged2" },
        { "first damage", ".sav.damaged" },
        { "second", ".sav.damaged2" },
        { "first damagf", ".sav.damaged3" }, // as long as the first
        { "", ".sav.damaged4" },
    };
    std::map<std::string, std::string> kept;
    for (auto const& start : starts) {
        write_file(path, start.blob);
        auto session = fixture.start(wad);
        EXPECT_EQ(session.notice, fmt::format("saves/{0}.sav is damaged; a copy is kept as saves/{0}{1}", wad.id, start.kept_as)) << start.blob;
        // Records each copy with the bytes it must still hold.
        kept[wad.id + start.kept_as] = start.blob;
        // Every copy made so far must still hold its own bytes after each start.
        for (auto const& [name, blob] : kept)
            EXPECT_EQ(read_text(fixture.temp.path / "saves" / name), blob) << name << " after " << start.blob;
    }
    std::set<std::string> names;
    for (auto const& item : std::filesystem::directory_iterator(fixture.temp.path / "saves"))
        names.insert(item.path().filename().string());
    // The saves folder holds the blob and its copies, one file more than the copies.
    EXPECT_EQ(names.size(), kept.size() + 1) << "nothing more than the blob and its copies";
}

// A full disk takes no copy of a damaged blob: its bytes are linked under the copy's name, so
// the game's next save still leaves them whole. A read-only folder takes neither, and the game
// does not start until it does.
TEST(SessionBattery, ADamagedDoomBlobIsKeptOnAFullDiskOrTheGameDoesNotStart)
{
    auto unavailable = run_on_small_file_system(1 << 20, [](SmallFileSystem& disk) {
        SessionFixture fixture;
        fixture.consoles.base.battery_size = 0; // the engine keeps nothing of a damaged blob
        // saves is a link to a folder on the small disk, so its free space and read-only state
        // apply.
        std::filesystem::create_directories(disk.path() / "saves");
        std::filesystem::create_directory_symlink(disk.path() / "saves", fixture.temp.path / "saves");
        auto wad = fixture.add_game("doom", iwad_image());
        auto path = fixture.library.battery_path(wad.id);
        auto saves = fmt::format("saves/{}.sav", wad.id);
        // A 300000-byte blob can't be copied into the 100000 bytes left free.
        std::string const first(300000, 'd');
        write_file(path, first);
        disk.leave_free(100000);
        {
            auto session = fixture.start(wad);
            EXPECT_EQ(session.notice, fmt::format("{0} is damaged; a copy is kept as {0}.damaged", saves));
        }
        // A save replaces the blob as every session file is replaced: by a rename.
        ASSERT_TRUE(write_safely(path, std::string_view("saved again")));
        // The rename replaced the blob's name, but the kept name still reaches the first bytes.
        EXPECT_TRUE(read_text(fixture.temp.path / (saves + ".damaged")) == first);

        disk.drop_padding();
        // A new damaged blob, different from the first.
        ASSERT_TRUE(write_safely(path, first + "2"));
        disk.make_read_only();
        auto refused = fixture.try_start(wad);
        disk.make_writable();
        // Read-only, the blob can be neither copied nor linked, so the start is refused.
        ASSERT_FALSE(refused) << "started with a blob its next save would replace";
        EXPECT_EQ(refused.error(), fmt::format("can't start Test Game: {} is damaged and can't be kept aside", saves));
        // The refused start left the blob as it was.
        EXPECT_TRUE(read_text(path) == first + "2");
        auto session = fixture.start(wad);
        // A new blob gets the next numbered name; the first copy keeps its own.
        EXPECT_EQ(session.notice, fmt::format("{0} is damaged; a copy is kept as {0}.damaged2", saves));
        EXPECT_TRUE(read_text(fixture.temp.path / (saves + ".damaged2")) == first + "2");
    });
    if (unavailable)
        GTEST_SKIP() << *unavailable;
}

TEST(SessionLeave, WritesResumeStateAndThumbnail)
{
    SessionFixture fixture;
    auto entry = fixture.add_nes();
    auto audio = AudioOut::silent("test");
    std::vector<uint8_t> expected_state;
    {
        auto session = fixture.start(entry);
        run_frames(session, audio, 7);
        EXPECT_EQ(session.leave(fixture.library), std::nullopt);
        fixture.consoles.last_core->save_state(expected_state);
    }
    EXPECT_EQ(fixture.file(fixture.library.resume_path(entry.id)), expected_state);
    auto thumb = read_thumb(fixture.library, entry.id);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 256u);
    EXPECT_EQ(thumb->height, 240u);
    // The thumbnail is the full 256 × 240 picture of the last frame run.
    EXPECT_EQ(thumb->pixels, std::vector<uint32_t>(256 * 240, ProbeCore::pixel_of(7)));

    auto next = fixture.start(entry);
    EXPECT_EQ(fixture.consoles.last_core->frame(), 7u) << "the next session goes on from there";
    auto thumb_bytes = fixture.file(fixture.library.thumb_path(entry.id));
    // The next session leaves without running a frame, so the thumbnail written before stays byte
    // for byte.
    EXPECT_EQ(next.leave(fixture.library), std::nullopt);
    EXPECT_EQ(fixture.file(fixture.library.thumb_path(entry.id)), thumb_bytes) << "no frame ran: the last picture is kept";

    // A plain file in place of states makes the resume write fail.
    block(fixture.temp.path / "states");
    auto failing = fixture.start(entry);
    EXPECT_EQ(failing.leave(fixture.library), "can't save where the game was left");
}

TEST(SessionLeave, PicturesOfChangingSizeAndBrokenViews)
{
    SessionFixture fixture;
    auto entry = fixture.add_game("md", mega_drive_image(0x400, false));
    auto audio = AudioOut::silent("test");
    auto session = fixture.start(entry);
    // The visible picture is narrower than the 320-pixel stride of the buffer.
    fixture.consoles.last_core->set_picture_size({ 256, 224 });
    run_frames(session, audio, 2);
    session.leave(fixture.library);
    auto thumb = read_thumb(fixture.library, entry.id);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 256u) << "rows of the visible width, taken at the 320-pixel stride";
    EXPECT_EQ(thumb->height, 224u);
    EXPECT_EQ(thumb->pixels.size(), 256u * 224u);

    // A height of 481 rows is one more than the buffer holds.
    fixture.consoles.last_core->set_picture_size({ 320, 481 }); // one row more than the buffer holds
    run_frames(session, audio, 1);
    session.leave(fixture.library);
    // The thumbnail is still the one from the earlier leave.
    EXPECT_EQ(read_thumb(fixture.library, entry.id), thumb) << "a view that breaks its invariant is not copied";
}

TEST(SessionLeave, DoomKeepsOnlyBatteryAndThumbnail)
{
    SessionFixture fixture;
    fixture.consoles.base.battery_writes = { 3 };
    auto entry = fixture.library.entries[0];
    auto audio = AudioOut::silent("test");
    auto session = fixture.start(entry);
    run_frames(session, audio, 5);
    EXPECT_EQ(session.leave(fixture.library), std::nullopt);
    EXPECT_TRUE(fixture.exists(fixture.library.battery_path(entry.id)));
    EXPECT_TRUE(fixture.exists(fixture.library.thumb_path(entry.id)));
    // DOOM has no save states, so there is no resume state and slot 1 can't be saved.
    EXPECT_FALSE(fixture.exists(fixture.library.resume_path(entry.id)));
    EXPECT_FALSE(session.save_slot(fixture.library, 1));
    EXPECT_FALSE(fixture.exists(fixture.library.slot_path(entry.id, 1)));
}

TEST(SessionLeave, PlayTimeCountsOnlyWhenTheGameEnds)
{
    SessionFixture fixture;
    auto entry = fixture.add_nes();
    auto session = fixture.start(entry);
    // Back-dating the start by 5.7 s gives a play time to measure.
    session.start_time -= std::chrono::milliseconds(5700);
    PlayTimeWindow play_time;
    // The window brackets the whole seconds that could have passed between opening and closing.
    play_time.open(session.start_time);

    // leave alone is a suspension and records no play time and no last-played time.
    session.leave(fixture.library); // suspension
    EXPECT_EQ(fixture.library.find(entry.id)->play_seconds, 0u);
    EXPECT_EQ(fixture.library.find(entry.id)->last_played, 0u);

    uint64_t before = unix_now();
    // end_session adds the whole seconds played and sets last_played between the two clock
    // readings.
    EXPECT_EQ(end_session(fixture.library, session), std::nullopt);
    play_time.close();
    auto const* played = fixture.library.find(entry.id);
    EXPECT_TRUE(play_time.holds(played->play_seconds)) << "whole seconds";
    EXPECT_GE(played->last_played, before);
    EXPECT_LE(played->last_played, unix_now());
    // A fresh load from disk shows end_session saved the library.
    auto reloaded = Library::load(fixture.temp.path, std::nullopt);
    EXPECT_EQ(reloaded.find(entry.id)->play_seconds, played->play_seconds) << "the library was saved";
}

TEST(SessionSlots, AStateThatCannotBeReadIsNotCalledMissing)
{
    for (auto const& test : unreadable_files()) {
        SessionFixture fixture;
        auto entry = fixture.add_nes();
        auto session = fixture.start(entry);
        auto slot = fixture.library.slot_path(entry.id, 1);
        test.make(slot);
        auto loaded = session.load_slot(fixture.library, 1);
        ASSERT_FALSE(loaded) << test.name;
        // The error starts with the read failure's prefix, not "no saved state yet".
        EXPECT_TRUE(loaded.error().starts_with("can't read the saved state: ")) << test.name << ": " << loaded.error();
        EXPECT_EQ(fixture.consoles.last_core->frame(), 0u) << test.name;
        // The failed load left the slot file untouched.
        EXPECT_TRUE(test.kept(slot)) << test.name;
    }

    // Nor a state on a disk taken away while the game plays: it is there once the disk is back.
    TempFolder disk;
    std::filesystem::create_directories(disk.path / "states");
    SessionFixture fixture;
    std::filesystem::create_directory_symlink(disk.path / "states", fixture.temp.path / "states");
    auto entry = fixture.add_nes();
    auto session = fixture.start(entry);
    auto audio = AudioOut::silent("test");
    run_frames(session, audio, 2);
    // The slot holds frame 2; three more frames move the game to frame 5.
    ASSERT_TRUE(session.save_slot(fixture.library, 1));
    run_frames(session, audio, 3);
    auto away = disk.path.string() + "-away";
    std::filesystem::rename(disk.path, away);
    auto loaded = session.load_slot(fixture.library, 1);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "can't read the saved state: " + path_text(fixture.temp.path / "states") + " can't be reached: No such file or directory");
    // The failed load left the game at frame 5.
    EXPECT_EQ(fixture.consoles.last_core->frame(), 5u);
    std::filesystem::rename(away, disk.path);
    ASSERT_TRUE(session.load_slot(fixture.library, 1));
    // With the disk back, the same slot loads frame 2.
    EXPECT_EQ(fixture.consoles.last_core->frame(), 2u);
}

TEST(SessionSlots, SaveAndLoadKeepTheMachineWhole)
{
    SessionFixture fixture;
    auto entry = fixture.add_nes();
    auto audio = AudioOut::silent("test");
    auto session = fixture.start(entry);
    auto& core = *fixture.consoles.last_core;
    auto slot = fixture.library.slot_path(entry.id, 1);

    // Loading a slot that was never saved gives this text.
    EXPECT_EQ(session.load_slot(fixture.library, 1).error(), "no saved state yet");
    run_frames(session, audio, 4);
    EXPECT_TRUE(session.save_slot(fixture.library, 1));
    run_frames(session, audio, 6);
    ASSERT_TRUE(session.load_slot(fixture.library, 1));
    EXPECT_EQ(core.frame(), 4u);

    std::vector<uint8_t> const junk(16, 0xEE);
    struct Case {
        char const* name;
        std::vector<uint8_t> file;
        char const* error;
    };
    // Each row fails its own way; the battery must not change and the game stays at frame 4 from
    // the load above.
    Case const cases[] = {
        { "fails after the battery was read", ProbeCore::state_bytes(99, junk, false), "save state has an invalid check" },
        { "another core's state", other_core_state(), "save state is from a different core or version" },
        { "truncated", { 'P', 'R', 'B', '1', 1 }, "save state is truncated" },
    };
    for (auto const& test : cases) {
        write_file(slot, test.file);
        auto before_battery = battery_of(session);
        auto loaded = session.load_slot(fixture.library, 1);
        ASSERT_FALSE(loaded) << test.name;
        EXPECT_EQ(loaded.error(), test.error) << test.name;
        EXPECT_EQ(core.frame(), 4u) << test.name << ": the game goes on where it was";
        EXPECT_EQ(battery_of(session), before_battery) << test.name;
    }

    // Not even the state taken before the load goes back: power-cycle with the saved battery.
    write_file(slot, ProbeCore::state_bytes(99, junk, true));
    // Both the slot load and the reload of the state taken before it fail, so the core is
    // power-cycled with the saved battery.
    core.fail_next_loads(2);
    EXPECT_FALSE(session.load_slot(fixture.library, 1));
    EXPECT_EQ(core.frame(), 0u);
    EXPECT_EQ(battery_of(session), session.saved_battery);

    // A plain file in place of states makes the slot write fail.
    block(fixture.temp.path / "states");
    auto saved = session.save_slot(fixture.library, 1);
    ASSERT_FALSE(saved) << "a failed write is no \"State saved\"";
    EXPECT_EQ(saved.error(), "can't save the state");
}

// Killed inside a battery write or a state slot's (its companion just made, or made whole but
// not yet renamed), a session leaves a companion in saves or states; the next start clears it,
// as it clears those of the other session files that ended writers left. A live writer's
// stays, and so does every file that is not a companion of a session file; the same holds
// through a link to a folder elsewhere.
TEST(SessionFiles, TheNextStartClearsWhatAKillInsideAWriteLeft)
{
    SessionFixture fixture;
    // A battery write at frame 0 gives the battery write below something to save.
    fixture.consoles.base.battery_writes = { 0 };
    auto entry = fixture.add_nes();
    auto saves = fixture.temp.path / "saves";
    auto states = fixture.temp.path / "states";
    auto audio = AudioOut::silent("test");
    struct Kill {
        char const* what;
        uint64_t step;
        std::function<void(Session&)> write;
    };
    // Step 1 and step 2 of each write are killed, leaving the companion either just made or whole
    // but not renamed.
    std::vector<Kill> const kills {
        { "a battery write", 1, [&](Session& session) { session.autosave_battery(fixture.library, 2.0f); } },
        { "a battery write", 2, [&](Session& session) { session.autosave_battery(fixture.library, 2.0f); } },
        { "a state write", 1, [&](Session& session) { static_cast<void>(session.save_slot(fixture.library, 1)); } },
        { "a state write", 2, [&](Session& session) { static_cast<void>(session.save_slot(fixture.library, 1)); } },
    };
    auto companions_in = [](std::filesystem::path const& folder) {
        std::set<std::string> found;
        std::error_code error;
        // The error form stops quietly when the folder can't be listed.
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (it->path().extension() == ".tmp")
                found.insert(it->path().filename().string());
        }
        return found;
    };
    for (auto const& kill : kills) {
        SCOPED_TRACE(fmt::format("killed inside {} at step {}", kill.what, kill.step));
        auto run = kill_at_file_step(kill.step, [&] {
            auto session = fixture.start(entry);
            run_frames(session, audio, 1);
            kill.write(session);
        });
        ASSERT_TRUE(run.killed) << (run.failure.empty() ? "the write ended before the kill" : run.failure);
        // The kill left exactly one companion in saves and states together.
        ASSERT_EQ(companions_in(saves).size() + companions_in(states).size(), 1u);
        // Loading the library is the next start's cleanup, and it must clear that companion.
        Library::load(fixture.temp.path, std::nullopt);
        EXPECT_EQ(companions_in(saves), std::set<std::string> {});
        EXPECT_EQ(companions_in(states), std::set<std::string> {});
    }

    // The same where states is a link to a folder elsewhere.
    auto elsewhere = fixture.temp.path / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::rename(states, elsewhere / "states");
    std::filesystem::create_directory_symlink(elsewhere / "states", states);

    auto id = entry.id;
    std::set<std::string> const left_saves { fmt::format("{}.sav.damaged.999999999.tmp", id), fmt::format("{}.sav.damaged12.999999999.tmp", id),
        "doom-shareware.sav.999999999.tmp" };
    std::set<std::string> const left_states { fmt::format("{}.resume.999999999.tmp", id), fmt::format("{}.thumb.999999999.tmp", id),
        fmt::format("{}.state12.999999999.tmp", id) };
    // Companions carrying the parent's process id belong to a running process and stay; the other
    // names are not companions of a session file and stay too.
    std::set<std::string> const stay_saves { fmt::format("{}.sav.{}.tmp", id, ::getppid()), "notes.txt.999999999.tmp", fmt::format("{}.sav", id),
        fmt::format("{}.sav.bak", id), fmt::format("{}.bak.999999999.tmp", id), fmt::format("{}.sav.damagedx.999999999.tmp", id) };
    std::set<std::string> const stay_states { fmt::format("{}.statex.999999999.tmp", id), fmt::format("{}.state1.bak", id),
        fmt::format("{}.resume.{}.tmp", id, ::getppid()), "0123456789ABCDEF.thumb.999999999.tmp" };
    for (auto const& [folder, names] : { std::pair { saves, left_saves }, { saves, stay_saves }, { states, left_states }, { states, stay_states } }) {
        for (auto const& name : names)
            write_file(folder / name, std::string("bytes"));
    }
    // A folder with a companion's name is not cleared.
    std::filesystem::create_directories(states / fmt::format("{}.state2.999999999.tmp", id));

    Library::load(fixture.temp.path, std::nullopt);
    auto all = [](std::filesystem::path const& folder) {
        std::set<std::string> names;
        for (auto const& item : std::filesystem::directory_iterator(folder))
            names.insert(item.path().filename().string());
        return names;
    };
    // The folder is listed among the files that stay in states.
    auto expected_states = stay_states;
    expected_states.insert(fmt::format("{}.state2.999999999.tmp", id)); // a folder
    EXPECT_EQ(all(saves), stay_saves);
    EXPECT_EQ(all(states), expected_states);
}
