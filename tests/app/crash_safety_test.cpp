// The real player, killed with SIGKILL at random moments while it saves a game's battery RAM
// (a NES game's, and DOOM's save blob with a savegame written through the engine's menu), its
// resume state and thumbnail, the library and the settings: every file it leaves behind is
// the old one or a new one whole, and the next start finds the same shelf.

#include "app/library.h"
#include "app/settings.h"
#include "app/shareware_iwad.h"
#include "nes/nes_core.h"
#include "support/doom_savegame.h"
#include "support/kill_loop.h"
#include "support/nes_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

using namespace vorla::app;
using namespace vorla::test;

namespace {

constexpr size_t battery_size = 8192;
constexpr size_t battery_pages = battery_size / 256;
constexpr size_t written_per_page = 64;

// Counts frames in its NMI handler and writes the count over the first 64 bytes of each of
// the 32 pages of battery RAM. The handler ends long before the frame does, so the RAM is
// whole at every frame's end: a battery file that mixes two counts was torn. At power-on
// the count goes on from the battery.
Program counting_program()
{
    Program program;
    program.battery = true;
    // Two vertical blanks for the PPU to warm up, LDA $6000; STA $00, then NMIs on and an
    // idle loop.
    program.reset = { 0x78, 0xD8, 0xA2, 0xFF, 0x9A, 0x2C, 0x02, 0x20, 0x10, 0xFB, 0x2C, 0x02, 0x20, 0x10, 0xFB,
        0xAD, 0x00, 0x60, 0x85, 0x00, 0xA9, 0x80, 0x8D, 0x00, 0x20, 0x4C, 0x19, 0xC0 };
    // INC $00; LDA $00; LDX #0; then per X < 64 a STA $xx00,X for every page; RTI.
    program.nmi = { 0xE6, 0x00, 0xA5, 0x00, 0xA2, 0x00 };
    for (size_t page = 0; page < battery_pages; ++page)
        program.nmi.insert(program.nmi.end(), { 0x9D, 0x00, uint8_t(0x60 + page) });
    uint8_t back = uint8_t(-int(battery_pages * 3 + 5));
    program.nmi.insert(program.nmi.end(), { 0xE8, 0xE0, uint8_t(written_per_page), 0xD0, back, 0x40 });
    return program;
}

std::string battery_whole(std::span<uint8_t const> bytes)
{
    if (bytes.size() != battery_size)
        return fmt::format("{} bytes, not {}", bytes.size(), battery_size);
    for (size_t page = 0; page < battery_pages; ++page) {
        for (size_t i = 0; i < written_per_page; ++i) {
            if (bytes[page * 256 + i] != bytes[0])
                return fmt::format("page {} holds count {} where page 0 holds {}", page, bytes[page * 256 + i], bytes[0]);
        }
    }
    return {};
}

// A resume state is whole when the game's own core loads it.
std::string resume_whole(std::vector<uint8_t> const& rom, std::span<uint8_t const> bytes)
{
    auto core = vorla::nes::NesCore::load(rom);
    if (!core)
        return core.error().text();
    vorla::core::StateReader reader(bytes);
    if (auto loaded = (*core)->load_state(reader); !loaded)
        return loaded.error().text();
    return {};
}

std::string thumb_whole(std::span<uint8_t const> bytes)
{
    if (bytes.size() < 8)
        return "shorter than its header";
    auto word = [&](size_t at) { return uint64_t(bytes[at]) | uint64_t(bytes[at + 1]) << 8 | uint64_t(bytes[at + 2]) << 16 | uint64_t(bytes[at + 3]) << 24; };
    uint64_t width = word(0), height = word(4);
    if (width == 0 || height == 0 || bytes.size() != 8 + 4 * width * height)
        return fmt::format("{} bytes for {}x{} pixels", bytes.size(), width, height);
    return {};
}

// A reader's verdict as a check: empty when the bytes parse.
template<typename Read>
std::function<std::string(std::span<uint8_t const>)> parses(Read read, std::string_view what)
{
    return [read, what](std::span<uint8_t const> bytes) { return read(bytes) ? std::string() : fmt::format("not valid {}", what); };
}

// DOOM's save blob is whole when its records run to its end and the savegame in the first
// slot, the one saved over and over, reads to its end marker.
std::string doom_saves_whole(std::span<uint8_t const> bytes)
{
    auto files = read_save_blob(bytes);
    if (!files)
        return files.error();
    auto slot = files->find("doomsav0.dsg");
    if (slot == files->end())
        return "the first slot's savegame is missing";
    auto saved = read_savegame(slot->second, shareware_iwad());
    if (!saved)
        return "the first slot's savegame is " + saved.error();
    if (saved->description != "WASD")
        return fmt::format("the first slot's savegame is named \"{}\"", saved->description);
    return {};
}

// What the shelf shows of each entry; play times change whenever a game ends normally.
std::string shelf_text(std::vector<Entry> const& entries)
{
    std::string text;
    for (auto const& entry : entries)
        text += fmt::format("[{} \"{}\" {} \"{}\" {} {} {}]", entry.id, entry.title, entry.system, entry.tags, entry.file, entry.builtin, entry.added);
    return text;
}

}

class CrashSafety : public testing::Test {
protected:
    void SetUp() override
    {
        write_file(game, rom);
        std::cout << "crash seed " << loop.seed << " (VORLA_CRASH_SEED replays it)\n";
        RecordProperty("seed", std::to_string(loop.seed));
    }

    // The shelf after a whole run of `script`, which must hold the game.
    std::vector<Entry> shelf_after(std::string const& script)
    {
        auto run = run_player(loop, script);
        EXPECT_FALSE(run) << *run;
        auto entries = Library::load(loop.data, std::nullopt).entries;
        EXPECT_EQ(entries.size(), 2u) << shelf_text(entries);
        return entries;
    }

    KillReport kill_and_check(CrashScenario const& scenario)
    {
        for (auto const& problem : check_files(loop, scenario))
            ADD_FAILURE() << "before the first kill: " << problem;
        for (auto const& file : scenario.files) {
            if (!fs::exists(loop.data / file.name))
                ADD_FAILURE() << file.name << " was not written before the first kill";
        }
        auto report = run_kill_loop(loop, scenario);
        std::cout << fmt::format("{} kills: {} during the start, {} after the first write, {} inside a write\n", report.kills, report.during_start,
            report.after_first_write, report.mid_write);
        EXPECT_EQ(report.kills, loop.kills);
        return report;
    }

    TempFolder folder;
    std::vector<uint8_t> rom = program_image(counting_program());
    fs::path game = folder.path / "Crash Test.nes";
    // Imports the game and plays it past a battery save, so that its files exist before the
    // first kill; its end leaves the game as the one played last, where the next start puts
    // the cursor.
    std::string played_import = fmt::format("import {}; frames 1; key Enter; frames 1; key Enter; frames 130", game.string());
    // Launches the game played last and skips the launch animation.
    static constexpr char launch[] = "key Enter; frames 1; key Enter";
    KillLoop loop { VORLA_PLAYER, folder.path / "data", folder.path, crash_kills(VORLA_CRASH_KILLS), crash_seed() };
};

TEST_F(CrashSafety, PlayingGameLeavesEveryFileWhole)
{
    auto entries = shelf_after(played_import);
    ASSERT_EQ(entries.size(), 2u);
    auto id = entries[1].id;
    auto shelf = shelf_text(entries);

    CrashScenario scenario;
    // Launch, skip the launch animation, then play and save after every frame until killed.
    scenario.script = fmt::format("{}; frames 1000000", launch);
    scenario.files = {
        { "library.json", parses(read_entries, "library") },
        { "builtin-history.json", parses(read_history, "play history") },
        { "settings.json", parses(Settings::from_json, "settings") },
        { fmt::format("saves/{}.sav", id), battery_whole },
        { fmt::format("states/{}.resume", id), [this](std::span<uint8_t const> bytes) { return resume_whole(rom, bytes); } },
        { fmt::format("states/{}.thumb", id), thumb_whole },
    };
    scenario.next_start = [&shelf](fs::path const& data) {
        auto now = shelf_text(Library::load(data, std::nullopt).entries);
        return now == shelf ? std::string() : fmt::format("the shelf holds {}, not {}", now, shelf);
    };
    auto report = kill_and_check(scenario);
    // Saving takes most of each frame: kills that never landed inside a write proved nothing.
    EXPECT_GT(report.mid_write, 0u);

    // The player still starts, plays and ends normally over whatever the kills left.
    auto last = run_player(loop, fmt::format("{}; frames 3", launch));
    ASSERT_FALSE(last) << *last;
    for (auto const& problem : check_files(loop, scenario))
        ADD_FAILURE() << "after the last run: " << problem;
}

TEST_F(CrashSafety, ImportAndRemoveKeepTheShelfAndItsGames)
{
    auto entries = shelf_after(fmt::format("import {}; frames 1", game.string()));
    ASSERT_EQ(entries.size(), 2u);
    auto base = shelf_text({ entries[0] });

    CrashScenario scenario;
    // The game goes and comes back, over and over. The first import and the Down key put the
    // cursor on the game whether or not the last kill left it on the shelf.
    auto import = fmt::format("import {}", game.string());
    scenario.script = import + "; key Down; frames 1";
    for (int round = 0; round < 1000; ++round)
        scenario.script += "; key Delete; key Delete; frames 1; " + import + "; frames 1";
    scenario.files = {
        { "library.json", parses(read_entries, "library") },
    };
    // Either shelf is right; a game on it must still have its whole file.
    scenario.next_start = [&](fs::path const& data) -> std::string {
        auto now = Library::load(data, std::nullopt).entries;
        if (now.empty() || shelf_text({ now[0] }) != base || now.size() > 2)
            return fmt::format("the shelf holds {}", shelf_text(now));
        for (size_t i = 1; i < now.size(); ++i) {
            if (!fs::exists(data / now[i].file))
                return fmt::format("{} is on the shelf, but {} is gone", now[i].title, now[i].file);
            auto bytes = read_text(data / now[i].file);
            if (std::vector<uint8_t>(bytes.begin(), bytes.end()) != rom)
                return fmt::format("{} is on the shelf, but {} holds {} bytes of its {}", now[i].title, now[i].file, bytes.size(), rom.size());
        }
        return {};
    };
    loop.kills = std::max(loop.kills / 2, 1u);
    kill_and_check(scenario);
}

TEST_F(CrashSafety, BatterySavedInPlayOutlivesTheResumeState)
{
    auto entries = shelf_after(played_import);
    ASSERT_EQ(entries.size(), 2u);
    auto battery = fmt::format("saves/{}.sav", entries[1].id);

    CrashScenario scenario;
    // Play as a player does: the battery is saved every two seconds, the resume state only
    // when a game ends, so a kill leaves a resume state older than the battery.
    scenario.save_every = 0;
    scenario.script = fmt::format("{}; frames 1000000", launch);
    scenario.files = { { battery, battery_whole } };
    // The next start plays on from the battery: the count goes on from the one it holds.
    scenario.next_start = [&](fs::path const& data) -> std::string {
        auto saved = read_text(data / battery);
        if (auto run = run_player(loop, fmt::format("{}; frames 5", launch)))
            return *run;
        auto after = read_text(data / battery);
        if (saved.empty() || after.size() != saved.size())
            return fmt::format("the battery went from {} to {} bytes", saved.size(), after.size());
        int played = uint8_t(after[0] - saved[0]);
        if (played < 1 || played > 10)
            return fmt::format("the battery went from count {} to {}, not on by a few frames", uint8_t(saved[0]), uint8_t(after[0]));
        return {};
    };
    loop.kills = std::max(loop.kills / 8, 1u);
    kill_and_check(scenario);
}

namespace {

// DOOM from the title: Escape opens the engine's menu; Load Game, the first slot.
constexpr char const* doom_load = "key Enter; frames 1; key Enter; frames 1; key Esc; frames 4; key Down; frames 4; "
                                  "key Down; frames 4; key Enter; frames 4; key Enter; frames 120";
// From a loaded game: Escape, Save Game (below Load Game), the first slot keeps its name.
constexpr char const* doom_first_save = "key Esc; frames 4; key Down; frames 4; key Enter; frames 4; key Enter; frames 4; "
                                        "key Enter; frames 8";
// The menu opens on Save Game and the save page on the first slot again.
constexpr char const* doom_save_again = "key Esc; frames 4; key Enter; frames 4; key Enter; frames 4; key Enter; frames 8";

}

TEST_F(CrashSafety, DoomSavegameSavedOverAndOverStaysWhole)
{
    // A first run saves a new game as WASD into the first slot and puts the floppy back.
    auto first = run_player(loop, "key Enter; frames 60; key Enter; frames 4; key Enter; frames 4; key Enter; frames 4; "
                                  "key Enter; frames 100; key Esc; frames 4; key Down; frames 4; key Down; frames 4; "
                                  "key Down; frames 4; key Enter; frames 4; key Enter; frames 4; key W; frames 3; "
                                  "key A; frames 3; key S; frames 3; key D; frames 3; key Enter; frames 10; "
                                  "key F12; frames 25; key Up; frames 2; key Enter; frames 40");
    ASSERT_FALSE(first) << *first;
    auto shelf = shelf_text(Library::load(loop.data, std::nullopt).entries);

    CrashScenario scenario;
    // Load the slot, then save over it again and again until killed.
    scenario.script = fmt::format("{}; {}", doom_load, doom_first_save);
    for (int round = 0; round < 1000; ++round)
        scenario.script += fmt::format("; {}", doom_save_again);
    scenario.files = {
        { "library.json", parses(read_entries, "library") },
        { "builtin-history.json", parses(read_history, "play history") },
        { "settings.json", parses(Settings::from_json, "settings") },
        { "saves/doom-shareware.sav", doom_saves_whole },
    };
    // The next start reads the same shelf, and the blob it hands the engine still holds the
    // slot that the load page lists.
    scenario.next_start = [&](fs::path const& data) -> std::string {
        auto now = shelf_text(Library::load(data, std::nullopt).entries);
        if (now != shelf)
            return fmt::format("the shelf holds {}, not {}", now, shelf);
        auto blob = read_text(data / "saves" / "doom-shareware.sav");
        return doom_saves_whole(std::span(reinterpret_cast<uint8_t const*>(blob.data()), blob.size()));
    };
    // Saving everything after every frame would slow the way into the game to seconds; the
    // kills are timed from the blob's first write, which comes with the game's first save.
    scenario.save_every = 8;
    scenario.timed_by = scenario.files.size() - 1;
    auto report = kill_and_check(scenario);
    EXPECT_GT(report.mid_write, 0u);
    // Every run killed after its first save left the blob it saved: each save is of a game
    // played on from the last.
    ASSERT_EQ(report.changed.size(), scenario.files.size());
    EXPECT_GT(report.after_first_write, 0u);
    EXPECT_GE(report.changed.back(), report.after_first_write) << "kills after which the blob was a new one";

    // The player still starts over what the kills left: the load page lists the slot, the
    // game loads, and a save into the second slot shows that it did (no save outside a game).
    auto last = run_player(loop, fmt::format("{}; key Esc; frames 4; key Down; frames 4; key Enter; frames 4; key Down; "
                                             "frames 4; key Enter; frames 4; key W; frames 3; key Enter; frames 10; "
                                             "key F12; frames 25; key Up; frames 2; key Enter; frames 40",
                                   doom_load));
    ASSERT_FALSE(last) << *last;
    auto blob = read_text(loop.data / "saves" / "doom-shareware.sav");
    auto files = read_save_blob(std::span(reinterpret_cast<uint8_t const*>(blob.data()), blob.size()));
    ASSERT_TRUE(files) << files.error();
    ASSERT_TRUE(files->contains("doomsav1.dsg"));
    auto second = read_savegame(files->at("doomsav1.dsg"), shareware_iwad());
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->description, "W");
    EXPECT_EQ(second->map, 1);
}
