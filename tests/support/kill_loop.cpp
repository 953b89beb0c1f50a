/*
 * Drives crash tests. It starts the player with `--shot` over a data folder, kills it with SIGKILL
 * at a drawn moment, and checks that the watched files survived. Stamps of each file and of its
 * newest "{name}.{pid}.tmp" companion show when a write has begun or landed, so kills can be timed
 * to the player's own progress. run_kill_loop repeats start, wait, kill and compare `loop.kills`
 * times; each round's "before" is what the previous round left on disk. KillReport counts how the
 * kills fell.
 */
#include "support/kill_loop.h"
#include "support/run_program.h"
#include "app/shot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The current environment, which start_player copies without the save-every variable.
extern char** environ;

namespace vorla::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

uint64_t crash_seed()
{
    // Parsed as decimal text; anything that is not a number parses as 0.
    if (char const* text = std::getenv("VORLA_CRASH_SEED"))
        return std::strtoull(text, nullptr, 10);
    std::random_device device;
    // Otherwise two 32-bit draws fill the high and low halves.
    return (uint64_t(device()) << 32) | device();
}

uint32_t crash_kills(uint32_t fallback)
{
    if (char const* text = std::getenv("VORLA_CRASH_KILLS"))
        return uint32_t(std::strtoul(text, nullptr, 10));
    return fallback;
}

namespace {

// What identifies one version of a file: a write through a companion renames a new inode in.
struct Stamp {
    // A rename brings in a different inode, so even a same-size rewrite shows as a change.
    ino_t inode { 0 };
    int64_t modified_ns { 0 };
    off_t size { 0 };
    bool operator==(Stamp const&) const = default;
};

std::optional<Stamp> stamp_of(fs::path const& path)
{
    struct stat status {};
    // lstat looks at a link itself, not at its target. A missing file gives no stamp.
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return Stamp { status.st_ino, int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec, status.st_size };
}

// The newest companion a write of the file left ("{name}.{pid}.tmp"), if any.
std::optional<Stamp> companion_stamp(fs::path const& path)
{
    std::optional<Stamp> newest;
    auto prefix = path.filename().string() + ".";
    std::error_code error;
    // The error_code forms avoid exceptions, so a missing folder just yields no companion.
    for (fs::directory_iterator it(path.parent_path(), error), end; !error && it != end; it.increment(error)) {
        auto name = it->path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".tmp"))
            continue;
        // For "save.dat.1234.tmp" with prefix "save.dat." this leaves "1234"; the four characters
        // removed at the end are ".tmp".
        auto digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        auto stamp = stamp_of(it->path());
        if (stamp && (!newest || stamp->modified_ns > newest->modified_ns))
            newest = stamp;
    }
    return newest;
}

using Contents = std::vector<std::optional<std::vector<uint8_t>>>;

Contents read_watched(KillLoop const& loop, CrashScenario const& scenario)
{
    Contents contents;
    for (auto const& file : scenario.files) {
        std::ifstream in(loop.data / file.name, std::ios::binary);
        // A missing file is an empty optional, kept apart from a file that exists but is empty.
        if (!in)
            contents.emplace_back();
        else
            contents.emplace_back(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    return contents;
}

// The watched files and their companions, to see whether a run wrote any of them.
std::vector<std::optional<Stamp>> stamps(KillLoop const& loop, CrashScenario const& scenario)
{
    std::vector<std::optional<Stamp>> all;
    for (size_t i = 0; i < scenario.files.size(); ++i) {
        // The companion first: a rename between the two looks then shows a change (the
        // companion, or the new file), never the old file without its companion.
        auto companion = companion_stamp(loop.data / scenario.files[i].name);
        all.push_back(stamp_of(loop.data / scenario.files[i].name));
        // Entries alternate file, companion, file, companion; write_begun reads only the odd
        // places.
        all.push_back(companion);
    }
    return all;
}

// What the kills are timed from: the timing file alone, whose new file must be in place, or
// every file with its companion, where a write begun counts.
std::vector<std::optional<Stamp>> timing_stamps(KillLoop const& loop, CrashScenario const& scenario)
{
    if (scenario.timed_by)
        return { stamp_of(loop.data / scenario.files[*scenario.timed_by].name) };
    return stamps(loop, scenario);
}

// Whether a write has begun since `before` was taken: a companion is there that was not.
bool write_begun(std::vector<std::optional<Stamp>> const& before, std::vector<std::optional<Stamp>> const& now)
{
    for (size_t i = 1; i < now.size(); i += 2) {
        // A companion counts when it is present now and is not the same one as before, whether new
        // or replaced. One that vanished does not count.
        if (now[i] && now[i] != before[i])
            return true;
    }
    return false;
}

std::vector<std::string> compare(KillLoop const& loop, CrashScenario const& scenario, Contents const& before, Contents const& after)
{
    std::vector<std::string> problems;
    for (size_t i = 0; i < scenario.files.size(); ++i) {
        auto name = scenario.files[i].name.string();
        // A file missing after the kill is a problem only if it existed before the kill.
        if (!after[i]) {
            if (before[i])
                problems.push_back(fmt::format("{} went missing", name));
            continue;
        }
        // An empty file is always a problem, even if it was empty before.
        if (after[i]->empty()) {
            problems.push_back(fmt::format("{} is empty", name));
            continue;
        }
        // Only changed files are passed to the scenario's `whole` check.
        if (after[i] == before[i])
            continue;
        if (auto fault = scenario.files[i].whole(*after[i]); !fault.empty())
            problems.push_back(fmt::format("{} is not whole: {}", name, fault));
    }
    // Then the scenario checks that the data folder as a whole still allows its next start.
    if (auto fault = scenario.next_start(loop.data); !fault.empty())
        problems.push_back(fmt::format("the next start: {}", fault));
    return problems;
}

std::string player_log(KillLoop const& loop)
{
    std::ifstream in(loop.work / "player.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The player a kill is for. Once collected its pid may be another process's, so it is never
// signalled or waited for again.
struct Child {
    pid_t pid;
    std::optional<int> status {};

    explicit Child(pid_t started)
        : pid(started)
    {
    }

    // Collects at most once: after waitpid succeeds, the status is cached and waitpid is not
    // called again.
    bool ended()
    {
        int result = 0;
        if (!status && ::waitpid(pid, &result, WNOHANG) == pid)
            status = result;
        return status.has_value();
    }

    int kill_and_collect()
    {
        // waitpid is retried on EINTR, so the stored status is the child's real one.
        if (!ended()) {
            ::kill(pid, SIGKILL);
            int result = 0;
            while (::waitpid(pid, &result, 0) < 0 && errno == EINTR) { }
            status = result;
        }
        return *status;
    }
};

// Starts `vorla --shot` with its output in the work folder's player.log; -1 when it cannot.
pid_t start_player(KillLoop const& loop, std::string const& script, uint32_t save_every, PlayerShot const& shot = {})
{
    auto output = shot.output.empty() ? loop.work / "shot.png" : shot.output;
    std::vector<std::string> arguments { loop.player.string(), "--shot", output.string(), "--size", shot.size, "--data",
        loop.data.string(), "--script", script };
    std::vector<std::string> environment;
    std::string prefix = fmt::format("{}=", app::shot_save_every_variable);
    // Drops any inherited save-every setting, so a save_every of 0 runs the player without it
    // rather than with the caller's value.
    for (char** variable = environ; *variable; ++variable) {
        if (!std::string_view(*variable).starts_with(prefix))
            environment.emplace_back(*variable);
    }
    if (save_every)
        environment.push_back(prefix + std::to_string(save_every));

    auto argv = c_strings(arguments);
    auto envp = c_strings(environment);
    auto log = (loop.work / "player.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout goes to player.log, truncated on each start, and stderr is duplicated onto it. The
    // log therefore holds only the latest run's output.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawn reports failure in its return value rather than through -1; on success `pid` is
    // the child.
    int error = posix_spawn(&pid, loop.player.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

}

std::string status_text(int status)
{
    if (WIFEXITED(status))
        return fmt::format("exit code {}", WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return fmt::format("signal {}", WTERMSIG(status));
    return fmt::format("status {}", status);
}

std::optional<std::string> run_player(KillLoop const& loop, std::string const& script, PlayerShot const& shot)
{
    // Runs to its end with no save-every variable; only exit code 0 counts as success.
    pid_t pid = start_player(loop, script, 0, shot);
    if (pid < 0)
        return fmt::format("cannot start {}", loop.player.string());
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return std::nullopt;
    return fmt::format("the player ended with {}:\n{}", status_text(status), player_log(loop));
}

std::vector<std::string> check_files(KillLoop const& loop, CrashScenario const& scenario)
{
    auto contents = read_watched(loop, scenario);
    // Compared against a state where every file is missing, so each file present must be nonempty
    // and pass its `whole` check.
    return compare(loop, scenario, Contents(contents.size()), contents);
}

KillReport run_kill_loop(KillLoop const& loop, CrashScenario const& scenario)
{
    KillReport report;
    // The seed fixes the sequence of kinds and fractions drawn, not the timing of the player
    // itself.
    std::mt19937_64 random(loop.seed);
    // How long the last start took to its first write; early kills fall inside it.
    Milliseconds start_time { 500 };
    auto patience = fmt::format("{:g} s", std::chrono::duration<double>(loop.patience).count());

    for (uint32_t kill = 1; kill <= loop.kills; ++kill) {
        auto before = read_watched(loop, scenario);
        auto stamps_before = stamps(loop, scenario);
        auto timing_before = timing_stamps(loop, scenario);
        // One kill in eight during the start, two as soon as a write is seen begun: at random
        // moments alone, whether any kill lands inside a write would be the machine's to say.
        int kind = std::uniform_int_distribution<int>(0, 7)(random);
        bool early = kind == 0;
        bool inside_a_write = kind == 1 || kind == 2;
        double fraction = std::uniform_real_distribution<double>(0, 1)(random);

        auto started = Clock::now();
        Child player { start_player(loop, scenario.script, scenario.save_every) };
        if (player.pid < 0) {
            ADD_FAILURE() << "cannot start " << loop.player;
            return report;
        }
        auto where = [&](std::string const& moment) { return fmt::format("kill {} of {} (seed {}, {})", kill, loop.kills, loop.seed, moment); };
        // A wait that ran out fails the run; the player, still running, is ended first.
        auto ran_out = [&](std::string const& moment, std::string const& what) {
            player.kill_and_collect();
            ADD_FAILURE() << where(moment) << ": " << what << " for " << patience << ":\n" << player_log(loop);
            // The lambda returns a copy of the report so far, which the loop then returns at once.
            return report;
        };
        // The moment drawn, and the moment the kill came: a player that ended first is told
        // with both.
        std::string moment;
        // With start_time 500 ms and fraction 0.3, an early kill waits 150 ms. Later kills scale
        // `loop.window` instead; inside-a-write kills do not use the delay.
        auto delay = std::chrono::duration_cast<Clock::duration>((early ? start_time : Milliseconds(loop.window)) * fraction);
        auto drawn = early ? fmt::format("{:.1f} ms after the start", Milliseconds(delay).count())
            : inside_a_write ? std::string("as a write began after the first write")
                             : fmt::format("{:.1f} ms after the first write", Milliseconds(delay).count());
        if (early) {
            std::this_thread::sleep_until(started + delay);
            moment = drawn;
        } else {
            // Polls every 200 µs until the timing stamps change or the player exits, with patience
            // counted from the start.
            while (!player.ended() && timing_stamps(loop, scenario) == timing_before) {
                if (Clock::now() - started >= loop.patience)
                    return ran_out("waiting for its first write", "the player wrote nothing");
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            auto first_write = Clock::now();
            if (player.ended()) {
                moment = fmt::format("before its first write, the kill drawn {}", drawn);
            } else {
                // Remembered so that the next early kill is drawn within the time this start
                // actually took.
                start_time = first_write - started;
                ++report.after_first_write;
                if (inside_a_write) {
                    // Only a companion that appears or changes after the first write counts here.
                    auto seen = stamps(loop, scenario);
                    while (!player.ended() && !write_begun(seen, stamps(loop, scenario))) {
                        if (Clock::now() - first_write >= loop.patience)
                            return ran_out("waiting for a write after the first", "no write began");
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                    }
                } else {
                    std::this_thread::sleep_until(first_write + delay);
                }
                moment = drawn;
            }
        }
        // Checked just before the kill; a kill where nothing had changed yet counts as one during
        // the start.
        bool wrote = stamps(loop, scenario) != stamps_before;
        int status = player.kill_and_collect();
        // Any other ending fails the run, so a kill is counted only when this SIGKILL is what
        // ended the player.
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            ADD_FAILURE() << where(moment) << ": the player ended by itself with " << status_text(status) << ":\n" << player_log(loop);
            return report;
        }
        report.during_start += !wrote;
        ++report.kills;
        // Compared with the stamps from before this start, so only a companion that is new or
        // different since then counts as a kill in mid-write.
        report.mid_write += write_begun(stamps_before, stamps(loop, scenario));

        auto after = read_watched(loop, scenario);
        report.changed.resize(after.size());
        for (size_t i = 0; i < after.size(); ++i)
            report.changed[i] += after[i] != before[i];
        auto problems = compare(loop, scenario, before, after);
        if (!problems.empty()) {
            std::string list;
            for (auto const& problem : problems)
                list += "\n  " + problem;
            // The seed lets the same sequence of draws be repeated.
            ADD_FAILURE() << where(moment) << ":" << list << "\nreplay with VORLA_CRASH_SEED=" << loop.seed;
            return report;
        }
    }
    return report;
}

}
