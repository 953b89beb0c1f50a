// The real player started as a user starts it, with and without a display. Without one it
// says so and ends before anything starts; with one (a virtual X server, or SDL's off-screen
// driver when asked for by name) SIGTERM and SIGINT end it as closing its window does, the
// running game saved. So does SIGTERM in the screenshot mode. Killed late in importing the
// games of its command line, it keeps every game it copied.

#include "app/library.h"
#include "app/shot.h"
#include "app/startup.h"
#include "gamedb/identify.h"
#include "nes/nes_core.h"
#include "support/kill_loop.h"
#include "support/nes_program.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fmt/format.h>
#include <map>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace vorla::app;
using namespace vorla::test;
using Clock = std::chrono::steady_clock;

namespace {

// A guard against a hang only: every wait is for something the player does, and this is far
// longer than the slowest machine takes to get there.
constexpr auto patience = std::chrono::minutes(20);

// How long a close may take once the player ran for `run` before the signal: far longer than
// any close, which waits for at most the frame being drawn, on a machine as slow as that run
// showed this one to be. A player that queued frames without bound would still be drawing them.
std::chrono::seconds closing_patience(Clock::duration run)
{
    return std::chrono::seconds(60) + 4 * std::chrono::ceil<std::chrono::seconds>(run);
}

// The process environment without the variables a test sets itself, plus `extra`.
std::vector<std::string> environment_with(std::vector<std::string> const& extra)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        std::string_view text(*variable);
        auto name = text.substr(0, text.find('='));
        bool replaced = std::ranges::any_of(extra, [&](std::string const& e) { return e.starts_with(fmt::format("{}=", name)); });
        bool display = name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "SDL_VIDEODRIVER" || name == "VORLA_CLOSE_AFTER_FRAMES";
        if (!replaced && !display)
            environment.emplace_back(text);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

// A program with default signal handling, its standard output and error in `log` (or, with
// `fd_out`, that descriptor of ours as its descriptor 3). -1 when it cannot be started.
pid_t spawn(std::vector<std::string> arguments, std::vector<std::string> environment, fs::path const& log, int fd_out = -1)
{
    auto argv = c_strings(arguments);
    auto envp = c_strings(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // A descriptor already numbered 3 would keep its close-on-exec flag through the dup.
    int passed = fd_out == 3 ? ::fcntl(fd_out, F_DUPFD_CLOEXEC, 4) : fd_out;
    if (passed >= 0)
        posix_spawn_file_actions_adddup2(&actions, passed, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    // Run under nohup, the tests would otherwise hand the player a SIGHUP it ignores.
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (passed != fd_out)
        ::close(passed);
    return error == 0 ? pid : -1;
}

// The wait status, or none when the process still runs after `limit` (it is then killed).
std::optional<int> wait_for_end(pid_t pid, Clock::duration limit = patience)
{
    auto deadline = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
}

// A virtual X server on a free display, for as long as the object lives. It never resets: a
// bare server resets when its last client leaves, closing every connection, even one still
// being set up, so a test's own client leaving as the player connects would drop the player.
class VirtualDisplay {
public:
    explicit VirtualDisplay(fs::path const& log, std::vector<std::string> const& options = {})
    {
        int pipe_ends[2];
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> arguments { "Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", "1280x800x24", "-nolisten", "tcp" };
        arguments.insert(arguments.end(), options.begin(), options.end());
        m_pid = spawn(arguments, environment_with({}), log, pipe_ends[1]);
        ::close(pipe_ends[1]);
        // The server writes its display number once it takes connections.
        std::string number;
        auto deadline = Clock::now() + patience;
        while (m_pid > 0 && Clock::now() < deadline && number.find('\n') == std::string::npos) {
            pollfd wanted { pipe_ends[0], POLLIN, 0 };
            if (::poll(&wanted, 1, 100) <= 0)
                continue;
            char chunk[16];
            auto got = ::read(pipe_ends[0], chunk, sizeof chunk);
            if (got <= 0)
                break;
            number.append(chunk, size_t(got));
        }
        ::close(pipe_ends[0]);
        if (number.find('\n') != std::string::npos)
            m_display = fmt::format(":{}", number.substr(0, number.find('\n')));
    }
    ~VirtualDisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            wait_for_end(m_pid);
        }
    }

    // Empty when the server did not start.
    std::string const& display() const { return m_display; }

private:
    pid_t m_pid { -1 };
    std::string m_display;
};

std::optional<fs::path> find_on_path(std::string_view program)
{
    char const* path = std::getenv("PATH");
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        auto colon = rest.find(':');
        auto file = fs::path(rest.substr(0, colon)) / program;
        if (::access(file.c_str(), X_OK) == 0)
            return file;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return std::nullopt;
}

bool on_path(std::string_view program) { return find_on_path(program).has_value(); }

// A player's home: its data folder is Vorla in here, and nothing of the user's is reached.
struct Home {
    TempFolder folder;
    fs::path data() const { return folder.path / "Vorla"; }
    std::vector<std::string> variables() const
    {
        auto runtime = folder.path / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        return { "HOME=" + folder.path.string(), "XDG_DATA_HOME=" + folder.path.string(), "XDG_CONFIG_HOME=" + folder.path.string(),
            "XDG_RUNTIME_DIR=" + runtime.string() };
    }
    std::string log() const { return read_text(folder.path / "player.log"); }
};

// A NES game with battery RAM that counts frames into it, so the battery file the player saves
// every two seconds of play shows that the game runs.
std::vector<uint8_t> counting_game()
{
    Program program;
    program.battery = true;
    // Two vertical blanks for the picture unit to warm up, then NMIs on and an idle loop.
    program.reset = { 0x78, 0xD8, 0xA2, 0xFF, 0x9A, 0x2C, 0x02, 0x20, 0x10, 0xFB, 0x2C, 0x02, 0x20, 0x10, 0xFB, 0xA9, 0x80,
        0x8D, 0x00, 0x20, 0x4C, 0x14, 0xC0 };
    program.nmi = { 0xEE, 0x00, 0x60, 0x40 }; // INC $6000; RTI
    return program_image(program);
}

}

// As from a text console or an SSH session: no X11 or Wayland display. The player says why in
// one line and ends before it imports, launches or writes anything.
TEST(PlayerWindow, WithoutADisplayItSaysSoAndEnds)
{
    Home home;
    write_file(home.folder.path / "game.nes", counting_game());
    auto environment = environment_with(home.variables());
    pid_t pid = spawn({ VORLA_PLAYER, (home.folder.path / "game.nes").string() }, environment, home.folder.path / "player.log");
    ASSERT_GT(pid, 0);
    auto status = wait_for_end(pid);
    ASSERT_TRUE(status) << "still running after " << patience.count() << " min:\n" << home.log();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << status_text(*status) << ":\n" << home.log();
    auto log = home.log();
    auto line = log.find("no display: ");
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_TRUE(line == 0 || log[line - 1] == '\n') << "a line of its own:\n" << log;
    EXPECT_FALSE(fs::exists(home.data())) << "nothing imported, nothing written";
}

namespace {

struct StopCase {
    char const* name;
    bool virtual_display; // else SDL's off-screen driver, asked for by name
    bool playing;         // a game runs; else the shelf is drawn
    int signal;
};

void PrintTo(StopCase const& c, std::ostream* out) { *out << c.name; }

// The player takes the signal once its handler is in place; before that it would just die.
bool catches(pid_t pid, int signal)
{
    auto status = read_text(fmt::format("/proc/{}/status", pid));
    auto at = status.find("\nSigCgt:");
    if (at == std::string::npos)
        return false;
    auto caught = std::strtoull(status.c_str() + at + 8, nullptr, 16);
    return (caught >> (signal - 1)) & 1;
}

}

namespace {

// What a player that draws needs besides its home and its display.
std::vector<std::string> drawing_variables(Home const& home)
{
    auto variables = home.variables();
    variables.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    // The window system's libraries keep what they allocate until the process ends.
    char const* asan = std::getenv("ASAN_OPTIONS");
    variables.push_back(fmt::format("ASAN_OPTIONS={}{}detect_leaks=0", asan ? asan : "", asan && *asan ? ":" : ""));
    return variables;
}

// Whether the child runs on. One that ended is left uncollected, so that its pid stays its own
// for a signal sent after the look and its status is there for the wait that follows.
bool still_running(pid_t pid)
{
    siginfo_t info {};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Kills the player if it still runs when the test ends, so that no failed check leaves one.
struct Running {
    pid_t pid;
    ~Running()
    {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// Whether the process holds a lock on the file, as the system lists its locks.
bool holds_lock(pid_t pid, fs::path const& file)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return false;
    auto locks = read_text("/proc/locks");
    auto holder = fmt::format(" {} ", pid);
    auto inode = fmt::format(":{} ", status.st_ino);
    for (size_t start = 0; start < locks.size();) {
        auto end = locks.find('\n', start);
        auto line = locks.substr(start, end - start);
        if (line.find(holder) != std::string::npos && line.find(inode) != std::string::npos)
            return true;
        start = end == std::string::npos ? locks.size() : end + 1;
    }
    return false;
}

}

namespace {

// A player that would draw: SDL's off-screen driver, its window closed after a few frames so
// that a player that opens one ends by itself, having written its data folder.
std::vector<std::string> closing_window_environment(Home const& home)
{
    auto variables = drawing_variables(home);
    variables.push_back("SDL_VIDEODRIVER=offscreen");
    variables.push_back("VORLA_CLOSE_AFTER_FRAMES=3");
    return environment_with(variables);
}

}

// An option the player does not know is refused in a line naming it, with the usage, and
// "--help" shows the usage; either way the player ends before any window opens or anything
// is imported, drawn or written, in the screenshot mode too.
TEST(PlayerCommandLine, RefusedOrAnsweredBeforeAnyWindow)
{
    Home home;
    write_file(home.folder.path / "game.nes", counting_game());
    auto environment = closing_window_environment(home);
    std::string usage(player_usage);
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
        std::string out;
        std::string err;
    };
    Case const cases[] = {
        { { "--no-such-option" }, 1, "", "vorla: unknown option --no-such-option\n" + usage },
        { { "game.nes", "--fullscreen" }, 1, "", "vorla: unknown option --fullscreen\n" + usage },
        { { "--help" }, 0, usage, "" },
        { { "game.nes", "-h" }, 0, usage, "" },
        { { "--shot", "--help" }, 0, usage, "" },
        { { "--shot", "out.png", "--data", "Vorla", "--bogus" }, 1, "", "shot failed: unknown option --bogus\n" + usage },
    };
    for (auto const& c : cases) {
        std::vector<std::string> arguments { VORLA_PLAYER };
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        auto end = run_program(arguments, environment, home.folder.path);
        ASSERT_TRUE(end) << "cannot start " << VORLA_PLAYER;
        auto const& shown = c.arguments.back();
        EXPECT_TRUE(end->exited && end->exit_code == c.exit_code) << shown << " ended with " << end->exit_code << ":\n" << end->err;
        EXPECT_EQ(end->out, c.out) << shown;
        EXPECT_EQ(end->err, c.err) << shown;
        EXPECT_FALSE(fs::exists(home.data())) << shown << ": nothing imported, nothing written";
        EXPECT_FALSE(fs::exists(home.folder.path / "--help")) << shown << ": no picture";
        EXPECT_FALSE(fs::exists(home.folder.path / "out.png")) << shown << ": no picture";
    }
}

// Games whose names begin with "-" still reach the shelf: after "--", or named with their folder.
TEST(PlayerCommandLine, NamesThatBeginWithADashAreGamesAfterTheEndOfOptions)
{
    Home home;
    write_file(home.folder.path / "-a.nes", counting_game());
    write_file(home.folder.path / "-b.nes", program_image(Program { .reset = { 0x4C, 0x00, 0xC0 } }));
    auto end = run_program({ VORLA_PLAYER, "./-a.nes", "--", "-b.nes" }, closing_window_environment(home), home.folder.path);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited && end->exit_code == 0) << end->exit_code << ":\n" << end->err;
    auto entries = Library::load(home.data(), std::nullopt).entries;
    EXPECT_EQ(std::ranges::count(entries, std::string("nes"), &Entry::system), 2) << "both games imported:\n" << end->err;
}

// A second player on a data folder in use says so and ends before it imports or writes
// anything; once the first is killed the folder is free, and the next start runs.
TEST(PlayerWindow, OnePlayerPerDataFolder)
{
    Home home;
    auto variables = drawing_variables(home);
    variables.push_back("SDL_VIDEODRIVER=offscreen");
    auto environment = environment_with(variables);
    auto game = home.folder.path / "game.nes";
    write_file(game, counting_game());
    auto lock_file = home.data() / "vorla.lock";
    auto wait_for_lock = [&](pid_t pid) {
        auto deadline = Clock::now() + patience;
        while (Clock::now() < deadline && !holds_lock(pid, lock_file) && still_running(pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return holds_lock(pid, lock_file);
    };
    // Sent once the lock is held, the signal may land while the rest of the start runs.
    auto stop = [&](pid_t pid, int signal) {
        ::kill(pid, signal);
        return wait_for_end(pid);
    };

    pid_t first = spawn({ VORLA_PLAYER }, environment, home.folder.path / "first.log");
    ASSERT_GT(first, 0);
    Running first_running { first };
    ASSERT_TRUE(wait_for_lock(first)) << read_text(home.folder.path / "first.log");

    pid_t second = spawn({ VORLA_PLAYER, game.string() }, environment, home.folder.path / "player.log");
    ASSERT_GT(second, 0);
    Running second_running { second };
    auto status = wait_for_end(second);
    ASSERT_TRUE(status) << "still running after " << patience.count() << " min:\n" << home.log();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << status_text(*status) << ":\n" << home.log();
    EXPECT_NE(home.log().find(fmt::format("vorla: {} is in use by another Vorla\n", home.data().string())), std::string::npos) << home.log();
    EXPECT_FALSE(fs::exists(home.data() / "roms")) << "nothing imported";

    ASSERT_TRUE(stop(first, SIGKILL));
    pid_t third = spawn({ VORLA_PLAYER, game.string() }, environment, home.folder.path / "player.log");
    ASSERT_GT(third, 0);
    Running third_running { third };
    ASSERT_TRUE(wait_for_lock(third)) << home.log();
    auto end = stop(third, SIGTERM);
    ASSERT_TRUE(end) << home.log();
    EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 0) << status_text(*end) << ":\n" << home.log();
    EXPECT_EQ(Library::load(home.data(), std::nullopt).entries.size(), 2u) << "the game imported";
}

namespace {

struct RefusalCase {
    char const* name;
    int signal;
    // The box is zenity's, on a server with no fonts for SDL's own; else SDL's own, with no
    // zenity on the path.
    bool zenity;
};

// The fonts SDL's own box draws with, as Debian's xfonts-base puts them on a server's path.
bool x_fonts_installed() { return fs::exists("/usr/share/fonts/X11/misc/fonts.dir"); }

void PrintTo(RefusalCase const& c, std::ostream* out) { *out << c.name; }

// The processes whose environment holds `mark`: a program and everything it started.
std::vector<pid_t> processes_marked(std::string const& mark)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        auto name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        auto environment = read_text(it->path() / "environ");
        if (environment.find(mark + '\0') != std::string::npos)
            found.push_back(pid_t(std::stol(name)));
    }
    return found;
}

}

class PlayerRefusal : public testing::TestWithParam<RefusalCase> { };

// A player that will not start on its data folder (here a link that leads nowhere) says why in
// a box as well as on standard error: started from the desktop, it has no terminal. SIGTERM,
// SIGINT or SIGHUP ends it while the box shows, and the box with it: no process it started and
// no window stays behind.
TEST_P(PlayerRefusal, ShowsWhyInABoxThatASignalEnds)
{
    auto const& c = GetParam();
    auto xwininfo = find_on_path("xwininfo");
    if (!on_path("Xvfb") || !xwininfo)
        GTEST_SKIP() << "no Xvfb or xwininfo (scripts/install-deps.sh installs them)";
    if (c.zenity && !on_path("zenity"))
        GTEST_SKIP() << "no zenity";
    if (!c.zenity && !x_fonts_installed())
        GTEST_SKIP() << "no X fonts for SDL's box (scripts/install-deps.sh installs xfonts-base)";
    Home home;
    VirtualDisplay display(home.folder.path / "xvfb.log", c.zenity ? std::vector<std::string> { "-fp", "built-ins" } : std::vector<std::string> {});
    ASSERT_FALSE(display.display().empty()) << "Xvfb did not start:\n" << read_text(home.folder.path / "xvfb.log");
    fs::create_directory_symlink(home.folder.path / "away" / "Vorla", home.data());

    auto variables = drawing_variables(home);
    variables.push_back("DISPLAY=" + display.display());
    auto mark = "VORLA_REFUSAL_RUN=" + home.folder.path.string();
    variables.push_back(mark);
    // As on a desktop, a session bus is named: with none, zenity's toolkit would start one of
    // its own, a daemon that outlives whatever started it by design.
    variables.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home.folder.path / "no-bus").string());
    if (!c.zenity) {
        fs::create_directories(home.folder.path / "bin");
        variables.push_back("PATH=" + (home.folder.path / "bin").string());
    }
    auto box_shown = [&] {
        auto listed = run_program({ xwininfo->string(), "-display", display.display(), "-root", "-tree" }, environment_with({}), home.folder.path);
        return listed && listed->out.find("\"Vorla\"") != std::string::npos;
    };
    auto started = Clock::now();
    pid_t pid = spawn({ VORLA_PLAYER }, environment_with(variables), home.folder.path / "player.log");
    ASSERT_GT(pid, 0);
    Running running { pid };
    auto deadline = started + patience;
    int status = 0;
    while (!box_shown() && Clock::now() < deadline) {
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "ended without a box, " << status_text(status) << ":\n" << home.log();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(box_shown()) << "no box in " << patience.count() << " min:\n" << home.log();
    auto closing = closing_patience(Clock::now() - started);

    ::kill(pid, c.signal);
    auto end = wait_for_end(pid, closing);
    ASSERT_TRUE(end) << "still running " << closing.count() << " s after the signal:\n" << home.log();
    EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 1) << status_text(*end) << ":\n" << home.log();
    EXPECT_NE(home.log().find("can't be reached"), std::string::npos) << home.log();
    // The box's programs were killed with the player's end; the server drops their windows.
    deadline = Clock::now() + closing;
    while ((!processes_marked(mark).empty() || box_shown()) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(processes_marked(mark), std::vector<pid_t> {}) << "left running";
    EXPECT_FALSE(box_shown()) << "a box left on the screen";
    EXPECT_FALSE(fs::exists(home.folder.path / "away")) << "made where the link leads";
}

INSTANTIATE_TEST_SUITE_P(Boxes, PlayerRefusal,
    testing::Values(RefusalCase { "ZenitySigterm", SIGTERM, true }, RefusalCase { "ZenitySigint", SIGINT, true },
        RefusalCase { "ZenitySighup", SIGHUP, true }, RefusalCase { "SdlSigterm", SIGTERM, false }, RefusalCase { "SdlSigint", SIGINT, false }),
    [](testing::TestParamInfo<RefusalCase> const& info) { return std::string(info.param.name); });

class PlayerStop : public testing::TestWithParam<StopCase> {
protected:
    // Waits until `ready` holds; false (the player killed) when the player ended or it never did.
    template<typename Ready>
    bool wait_until(Ready ready)
    {
        auto deadline = Clock::now() + patience;
        while (Clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ADD_FAILURE() << "the player ended by itself with " << status_text(status) << ":\n" << home.log();
                return false;
            }
            if (ready())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "not ready in " << patience.count() << " min:\n" << home.log();
        return false;
    }

    Home home;
    pid_t pid { -1 };
    int status { 0 };
};

// The signal comes while a game plays (its battery saved once) or while the shelf is drawn,
// and the player ends with exit code 0, leaving what closing the window leaves: the game's
// resume state, thumbnail and time played, and the library and settings. The off-screen
// driver presents without waiting, so frames must not pile up for the close to wait on.
TEST_P(PlayerStop, EndsAsClosingTheWindowDoes)
{
    auto const& c = GetParam();
    std::vector<std::string> extra = drawing_variables(home);
    std::optional<VirtualDisplay> display;
    if (c.virtual_display) {
        if (!on_path("Xvfb"))
            GTEST_SKIP() << "no Xvfb (scripts/install-deps.sh installs it)";
        display.emplace(home.folder.path / "xvfb.log");
        ASSERT_FALSE(display->display().empty()) << "Xvfb did not start:\n" << read_text(home.folder.path / "xvfb.log");
        extra.push_back("DISPLAY=" + display->display());
    } else {
        extra.push_back("SDL_VIDEODRIVER=offscreen");
    }

    auto game = counting_game();
    std::vector<std::string> arguments { VORLA_PLAYER };
    std::string id;
    if (c.playing) {
        auto added = Library::load(home.data(), std::nullopt).import("counter.nes", game);
        ASSERT_EQ(added.kind, ImportResult::Kind::Added) << added.message;
        id = added.entry.id;
        arguments.insert(arguments.end(), { "--play", id });
    }
    auto library = Library::load(home.data(), std::nullopt);

    auto started = Clock::now();
    pid = spawn(arguments, environment_with(extra), home.folder.path / "player.log");
    ASSERT_GT(pid, 0);
    if (c.playing) {
        ASSERT_TRUE(wait_until([&] { return fs::exists(library.battery_path(id)); }));
        EXPECT_FALSE(fs::exists(library.resume_path(id))) << "written only when the game is left";
    } else {
        ASSERT_TRUE(wait_until([&] { return catches(pid, c.signal); }));
        // Ten seconds of shelf: about six hundred frames presented.
        std::this_thread::sleep_for(std::chrono::seconds(10));
        EXPECT_FALSE(fs::exists(home.data() / "library.json")) << "written only when the player ends";
    }
    auto closing = closing_patience(Clock::now() - started);

    ::kill(pid, c.signal);
    auto end = wait_for_end(pid, closing);
    ASSERT_TRUE(end) << "still running " << closing.count() << " s after the signal:\n" << home.log();
    EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 0) << status_text(*end) << ":\n" << home.log();
    EXPECT_TRUE(fs::exists(home.data() / "library.json"));
    EXPECT_TRUE(fs::exists(home.data() / "settings.json"));
    if (!c.playing)
        return;
    auto resume = read_text(library.resume_path(id));
    auto core = vorla::nes::NesCore::load(game);
    ASSERT_TRUE(core);
    vorla::core::StateReader reader(std::span(reinterpret_cast<uint8_t const*>(resume.data()), resume.size()));
    EXPECT_TRUE((*core)->load_state(reader)) << "the resume state loads";
    EXPECT_TRUE(fs::exists(library.thumb_path(id)));
    auto after = Library::load(home.data(), std::nullopt);
    auto const* played = after.find(id);
    ASSERT_TRUE(played);
    EXPECT_GT(played->last_played, 0u);
}

INSTANTIATE_TEST_SUITE_P(Signals, PlayerStop,
    testing::Values(StopCase { "TermWhilePlayingOnX", true, true, SIGTERM }, StopCase { "InterruptWhilePlayingOnX", true, true, SIGINT },
        StopCase { "TermOnTheShelfOffscreen", false, false, SIGTERM }),
    [](testing::TestParamInfo<StopCase> const& info) { return std::string(info.param.name); });

namespace {

// The script of a screenshot run that imports `game` and plays it until it is stopped.
std::string play_script(fs::path const& game)
{
    return fmt::format("import {}; frames 1; key Enter; frames 1; key Enter; frames 10000000", game.string());
}

// The battery file of the game the run plays, once saved; empty when the run ended first or
// never played.
fs::path wait_for_battery(pid_t pid, fs::path const& data)
{
    auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline && still_running(pid)) {
        std::error_code error;
        for (fs::directory_iterator it(data / "saves", error), end; !error && it != end; it.increment(error)) {
            if (it->path().extension() == ".sav")
                return it->path();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

}

// The screenshot runner under `timeout`: SIGTERM ends it as it ends the window, the game put
// back, but with exit code 1 and no picture, since the script did not finish.
TEST(PlayerShot, SigtermEndsTheRunWithTheGamePutBack)
{
    Home home;
    auto game = home.folder.path / "counter.nes";
    write_file(game, counting_game());
    auto output = home.folder.path / "shot.png";
    std::vector<std::string> arguments { VORLA_PLAYER, "--shot", output.string(), "--size", "64x36", "--data", home.data().string(),
        "--script", play_script(game) };
    auto started = Clock::now();
    pid_t pid = spawn(arguments, environment_with(drawing_variables(home)), home.folder.path / "player.log");
    ASSERT_GT(pid, 0);
    Running running { pid };

    // Playing: its battery saved once.
    auto battery = wait_for_battery(pid, home.data());
    ASSERT_FALSE(battery.empty()) << "never played:\n" << home.log();
    auto closing = closing_patience(Clock::now() - started);
    auto id = battery.stem().string();
    auto library = Library::load(home.data(), std::nullopt);
    EXPECT_FALSE(fs::exists(library.resume_path(id))) << "written only when the game is put back";

    ::kill(pid, SIGTERM);
    auto end = wait_for_end(pid, closing);
    ASSERT_TRUE(end) << "still running " << closing.count() << " s after SIGTERM:\n" << home.log();
    EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 1) << status_text(*end) << ":\n" << home.log();
    EXPECT_NE(home.log().find("shot failed: stopped by SIGTERM\n"), std::string::npos) << home.log();
    EXPECT_TRUE(fs::exists(library.resume_path(id))) << "the game put back";
    EXPECT_TRUE(fs::exists(library.thumb_path(id)));
    EXPECT_FALSE(fs::exists(output));
}

namespace {

// Starts the player on its home's data folder and ends it as closing its window does, once it
// takes SIGTERM: empty when it ended so with exit code 0, else what happened and its log.
std::string start_and_close(std::vector<std::string> const& environment, Home const& home)
{
    pid_t pid = spawn({ VORLA_PLAYER }, environment, home.folder.path / "player.log");
    if (pid <= 0)
        return "the player did not start";
    Running running { pid };
    auto deadline = Clock::now() + patience;
    while (!catches(pid, SIGTERM) && Clock::now() < deadline && still_running(pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The signal lands early in the start, whose rest (the library read, the window) the wait
    // takes in too.
    ::kill(pid, SIGTERM);
    auto end = wait_for_end(pid);
    if (!end)
        return "still running after SIGTERM:\n" + home.log();
    if (!WIFEXITED(*end) || WEXITSTATUS(*end) != 0)
        return status_text(*end) + ":\n" + home.log();
    return {};
}

// The copies in the data folder's roms whose names are those of `games` (by copy name).
std::set<std::string> copies_of(fs::path const& roms, std::map<std::string, std::vector<uint8_t>> const& games)
{
    std::set<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(roms, error), end; !error && it != end; it.increment(error)) {
        auto name = it->path().filename().string();
        if (games.contains(name))
            found.insert(name);
    }
    return found;
}

}

// Games given on the command line are imported as one batch, which writes library.json after
// its last game. The player killed late in a batch of 400 keeps every game it copied: the next
// start shows each game whose copy reached roms (and the whole copy an earlier kill left) and
// nothing else, and roms keeps none that no game names (nor the half-written one an earlier
// kill left), but whatever the player never makes stays. A second batch, of the same 400, is
// killed later still.
TEST(PlayerWindow, GamesCopiedBeforeAKillStayOnTheShelf)
{
    Home home;
    auto variables = drawing_variables(home);
    variables.push_back("SDL_VIDEODRIVER=offscreen");
    auto environment = environment_with(variables);
    constexpr size_t count = 400;
    std::map<std::string, std::vector<uint8_t>> games; // by the name of its copy
    std::vector<std::string> arguments { VORLA_PLAYER };
    auto game = [](size_t number) {
        auto bytes = program_image(Program {});
        bytes[0x1000] = uint8_t(number);
        bytes[0x1001] = uint8_t(number >> 8);
        return bytes;
    };
    auto copy_name = [](std::vector<uint8_t> const& bytes) { return vorla::gamedb::sha1_hex(bytes).substr(0, 16) + ".nes"; };
    for (size_t i = 0; i < count; ++i) {
        auto path = home.folder.path / "collection" / fmt::format("game {:03}.nes", i);
        write_file(path, game(i));
        games[copy_name(game(i))] = game(i);
        arguments.push_back(path.string());
    }
    auto roms = home.data() / "roms";
    auto left_before = roms / copy_name(game(count));
    auto half_written = roms / (copy_name(game(count + 1)) + ".999999999.tmp");
    games[copy_name(game(count))] = game(count);
    write_file(left_before, game(count));
    write_file(half_written, game(count + 1));
    std::vector<fs::path> users_own { roms / "notes.txt", roms / (copy_name(game(count + 2)) + ".old") };
    for (auto const& path : users_own)
        write_file(path, std::string("the user's"));

    for (size_t kill_at : { 150u, 250u }) {
        SCOPED_TRACE(fmt::format("killed once {} copies were in roms", kill_at));
        pid_t pid = spawn(arguments, environment, home.folder.path / "player.log");
        ASSERT_GT(pid, 0);
        Running running { pid };
        auto deadline = Clock::now() + patience;
        while (copies_of(roms, games).size() < kill_at && Clock::now() < deadline && still_running(pid))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_TRUE(still_running(pid)) << "the player ended by itself:\n" << home.log();
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        auto copied = copies_of(roms, games);
        ASSERT_GE(copied.size(), kill_at) << home.log();
        ASSERT_LE(copied.size(), count) << "the batch ended before the kill";

        // The next start, ended as closing its window does.
        ASSERT_EQ(start_and_close(environment, home), "");

        auto json = read_text(home.data() / "library.json");
        auto entries = read_entries(std::span(reinterpret_cast<uint8_t const*>(json.data()), json.size()));
        ASSERT_TRUE(entries) << json.substr(0, 200);
        std::set<std::string> shown;
        for (auto const& entry : *entries) {
            auto name = fs::path(entry.file).filename().string();
            shown.insert(name);
            auto const& bytes = games[name];
            EXPECT_EQ(read_text(home.data() / entry.file), std::string(bytes.begin(), bytes.end())) << entry.file;
        }
        EXPECT_EQ(shown.size(), entries->size()) << "a game shown twice";
        EXPECT_EQ(shown, copied) << "the shelf against the copies the kill left";
        EXPECT_EQ(copies_of(roms, games), copied);
        EXPECT_TRUE(copied.contains(left_before.filename().string()));
        EXPECT_FALSE(fs::exists(half_written));
        size_t files = 0;
        for (auto const& item : fs::directory_iterator(roms))
            files += item.is_regular_file();
        EXPECT_EQ(files, copied.size() + users_own.size()) << "roms holds the shelf's copies and the user's own files only";
        for (auto const& path : users_own)
            EXPECT_TRUE(fs::exists(path)) << path;
    }
}

namespace {

struct LostLibraryCase {
    char const* name;
    // Leaves the data folder as the user does, its games imported into `data` (or, for a data
    // folder that gets roms alone, into `elsewhere`); `older` is library.json after the first.
    void (*lose)(fs::path const& data, fs::path const& elsewhere, std::string const& older);
    bool imported_elsewhere { false };
    bool older_library { false }; // library.json names the first game
};

void PrintTo(LostLibraryCase const& c, std::ostream* out) { *out << c.name; }

}

class PlayerLostLibrary : public testing::TestWithParam<LostLibraryCase> { };

// The games' copies are in roms, but no record names some of them: roms brought into a new
// data folder without library.json (as a restore or a sync might), library.json deleted, or
// an older library.json put back. The player started there keeps every copy and puts each
// game back on the shelf beside those the library names, and says so.
TEST_P(PlayerLostLibrary, EveryCopyGoesBackOnTheShelf)
{
    auto const& c = GetParam();
    Home home;
    auto variables = drawing_variables(home);
    variables.push_back("SDL_VIDEODRIVER=offscreen");
    auto game = [](uint8_t number) {
        auto bytes = program_image(Program {});
        bytes[0x1000] = number;
        return bytes;
    };
    auto imported = c.imported_elsewhere ? home.folder.path / "elsewhere" : home.data();
    auto library = Library::load(imported, std::nullopt);
    std::vector<Entry> entries;
    std::string older;
    for (uint8_t number = 1; number <= 3; ++number) {
        auto added = library.import(fmt::format("game {}.nes", number), game(number));
        ASSERT_EQ(added.kind, ImportResult::Kind::Added) << added.message;
        entries.push_back(added.entry);
        if (number == 1)
            older = read_text(imported / "library.json");
    }
    c.lose(home.data(), imported, older);

    ASSERT_EQ(start_and_close(environment_with(variables), home), "");

    for (size_t i = 0; i < entries.size(); ++i) {
        auto bytes = game(uint8_t(i + 1));
        auto held = read_text(home.data() / entries[i].file);
        EXPECT_TRUE(held == std::string(bytes.begin(), bytes.end())) << entries[i].file << " holds " << held.size() << " bytes, not the game's " << bytes.size();
    }
    auto shelf = Library::load(home.data(), std::nullopt).user_entries();
    std::vector<std::string> files;
    for (auto const& entry : shelf)
        files.push_back(entry.file);
    std::vector<std::string> expected;
    for (auto const& entry : entries)
        expected.push_back(entry.file);
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected) << home.log();
    if (c.older_library) {
        EXPECT_EQ(shelf.front(), entries.front()) << "the game the older library names keeps its entry";
    }
    EXPECT_NE(home.log().find(fmt::format("found in {} put back on the shelf\n", (home.data() / "roms").string())), std::string::npos) << home.log();
    EXPECT_EQ(home.log().find("removed"), std::string::npos) << home.log();
}

INSTANTIATE_TEST_SUITE_P(Folders, PlayerLostLibrary,
    testing::Values(
        LostLibraryCase { "RomsWithoutALibrary",
            [](fs::path const& data, fs::path const& elsewhere, std::string const&) {
                fs::create_directories(data);
                fs::copy(elsewhere / "roms", data / "roms");
            },
            true },
        LostLibraryCase { "LibraryDeleted", [](fs::path const& data, fs::path const&, std::string const&) { fs::remove(data / "library.json"); }, false },
        LostLibraryCase { "AnOlderLibrary", [](fs::path const& data, fs::path const&, std::string const& older) { write_file(data / "library.json", older); },
            false, true }),
    [](testing::TestParamInfo<LostLibraryCase> const& info) { return std::string(info.param.name); });

namespace {

// The most memory the process has held so far, in bytes; 0 once it cannot be read.
uint64_t peak_memory(pid_t pid)
{
    auto status = read_text(fmt::format("/proc/{}/status", pid));
    auto at = status.find("\nVmHWM:");
    if (at == std::string::npos)
        return 0;
    return std::strtoull(status.c_str() + at + 7, nullptr, 10) * 1024;
}

struct LateCase {
    char const* name;
    bool playing; // a game runs, its picture written every frame; else the shelf is drawn
};

void PrintTo(LateCase const& c, std::ostream* out) { *out << c.name; }

}

class PlayerShotLate : public testing::TestWithParam<LateCase> { };

// Long into the screenshot runner's run the GPU is still at most a frame or two behind the
// frames handed to it, however little else holds them back (on the shelf no game picture is
// written): the run holds no more memory than when it had just begun drawing, and SIGTERM ends
// it as soon as it would have then, the game put back.
TEST_P(PlayerShotLate, SigtermLateEndsTheRunAtOnce)
{
    auto const& c = GetParam();
    Home home;
    auto variables = drawing_variables(home);
    // The address sanitizer keeps freed blocks aside up to a quarter of a gigabyte, which
    // would count as growth here: a small quarantine leaves the run's own memory to measure.
    for (auto& variable : variables) {
        if (variable.starts_with("ASAN_OPTIONS="))
            variable += ":quarantine_size_mb=16";
    }
    auto output = home.folder.path / "shot.png";
    // On the shelf everything is saved every sixty frames, so the first library shows that
    // the run draws; a game shows it with its battery, saved every two seconds of play.
    std::string script = "frames 10000000";
    if (c.playing) {
        auto game = home.folder.path / "counter.nes";
        write_file(game, counting_game());
        script = play_script(game);
    } else {
        variables.push_back(fmt::format("{}=60", shot_save_every_variable));
    }
    std::vector<std::string> arguments { VORLA_PLAYER, "--shot", output.string(), "--size", "320x180", "--data", home.data().string(),
        "--script", script };
    auto started = Clock::now();
    pid_t pid = spawn(arguments, environment_with(variables), home.folder.path / "player.log");
    ASSERT_GT(pid, 0);
    Running running { pid };
    fs::path battery;
    if (c.playing) {
        battery = wait_for_battery(pid, home.data());
        ASSERT_FALSE(battery.empty()) << "never played:\n" << home.log();
    } else {
        auto deadline = Clock::now() + patience;
        while (!fs::exists(home.data() / "library.json") && Clock::now() < deadline && still_running(pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::exists(home.data() / "library.json")) << "never drew:\n" << home.log();
    }
    uint64_t early = peak_memory(pid);
    auto closing = closing_patience(Clock::now() - started);

    // Hundreds of frames later.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    uint64_t late = peak_memory(pid);
    ASSERT_GT(early, 0u);
    // Far more than a few frames' worth, far less than eight seconds of frames held back.
    constexpr uint64_t growth_bound = 256ull << 20;
    EXPECT_LT(late, early + growth_bound) << "peak memory " << (early >> 20) << " MiB when drawing began, " << (late >> 20)
                                          << " MiB eight seconds later";
    ::kill(pid, SIGTERM);
    auto end = wait_for_end(pid, closing);
    ASSERT_TRUE(end) << "still running " << closing.count() << " s after SIGTERM:\n" << home.log();
    EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 1) << status_text(*end) << ":\n" << home.log();
    EXPECT_NE(home.log().find("shot failed: stopped by SIGTERM\n"), std::string::npos) << home.log();
    EXPECT_FALSE(fs::exists(output));
    if (c.playing) {
        auto library = Library::load(home.data(), std::nullopt);
        auto id = battery.stem().string();
        EXPECT_TRUE(fs::exists(library.resume_path(id))) << "the game put back";
        EXPECT_TRUE(fs::exists(library.thumb_path(id)));
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, PlayerShotLate, testing::Values(LateCase { "OnTheShelf", false }, LateCase { "WhilePlaying", true }),
    [](testing::TestParamInfo<LateCase> const& info) { return std::string(info.param.name); });
