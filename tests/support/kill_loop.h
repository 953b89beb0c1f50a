#pragma once

// Kills the real player with SIGKILL at random moments while it writes its files, and checks
// after every kill that what it left behind is whole. A scenario names the script the player
// runs, the files it keeps rewriting and what makes each of them whole; the loop is the same
// for every game.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorla::test {

struct WatchedFile {
    std::filesystem::path name; // under the data folder
    // Empty when the bytes are a whole file of this kind, else what is wrong with them.
    std::function<std::string(std::span<uint8_t const>)> whole;
};

struct CrashScenario {
    // The script of every killed run: it must keep the player playing until the kill.
    std::string script;
    // The player saves everything after every this-many frames, so that most kills land
    // inside a write; with 0 it writes only what its play writes (the battery check every two
    // seconds).
    uint32_t save_every { 1 };
    // Each file, once it exists, stays: the old file or a new one whole, never empty.
    std::vector<WatchedFile> files;
    // The index of the file whose first write the kills are timed from, once the new file is
    // in place; none: from the first write of any file begun. A game that takes a while to
    // reach what it saves has the kills wait for it.
    std::optional<size_t> timed_by;
    // Empty when the next start over the data folder finds what it should (the same shelf),
    // else what differs.
    std::function<std::string(std::filesystem::path const& data)> next_start;
};

struct KillLoop {
    std::filesystem::path player; // the vorla executable
    std::filesystem::path data;   // its data folder
    std::filesystem::path work;   // where its pictures and its log go
    uint32_t kills { 50 };
    uint64_t seed { 0 };
    // Most kills come at a random moment within this long after the player's first write; some
    // come as soon as a write is seen begun, the others during the start.
    std::chrono::milliseconds window { 300 };
    // A guard against a hang only: the loop waits for writes, and a player that writes nothing
    // for this long is broken on the slowest machine.
    std::chrono::milliseconds patience { std::chrono::minutes(10) };
};

struct KillReport {
    uint32_t kills { 0 };
    uint32_t during_start { 0 };      // before the run's first write
    uint32_t after_first_write { 0 }; // once the write the kills are timed from was seen
    uint32_t mid_write { 0 };         // left a companion "{name}.{pid}.tmp": the kill landed inside a write
    std::vector<uint32_t> changed;    // per watched file: the kills after which it was another file
};

// The seed of this run: VORLA_CRASH_SEED when set (to replay a failure), else a random one.
uint64_t crash_seed();
// VORLA_CRASH_KILLS when set, else `fallback`.
uint32_t crash_kills(uint32_t fallback);

// The picture a run of the player leaves.
struct PlayerShot {
    std::filesystem::path output; // empty: shot.png in the loop's work folder
    std::string size { "64x36" };
};

// A wait status as the tests report it: "exit code 1", "signal 9".
std::string status_text(int status);

// Runs `vorla --shot` over the loop's data folder to its end; none when it succeeded, else
// what went wrong with the player's own output.
std::optional<std::string> run_player(KillLoop const&, std::string const& script, PlayerShot const& shot = {});

// The scenario's checks once, outside any kill: the texts of what fails.
std::vector<std::string> check_files(KillLoop const&, CrashScenario const&);

// Kills the player `kills` times; the first kill after which a check fails ends the loop
// with a test failure that names the kill, the seed and the moment.
KillReport run_kill_loop(KillLoop const&, CrashScenario const&);

}
