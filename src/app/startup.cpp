/*
 * Reads the process's command line, sends it to the screenshot mode or the interactive player, and
 * turns the outcome into an exit code. parse_command_line builds a CommandLine and hands every
 * argument after "--shot" to parse_shot_options; main_entry prints any error and the usage, then
 * runs the chosen mode. no_display_reason is a separate check on the name of SDL's video driver.
 */
#include "app/startup.h"

#include "app/shot.h"
#include "gamedb/text.h"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>

namespace vorla::app {

std::vector<std::string> collect_args(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

std::string_view const player_usage = R"(usage: vorla [--play ID] [--] [FILE...]
       vorla --shot OUT.png [--size WxH] [--dpi N] [--data DIR] [--touch] [--script SCRIPT]
       vorla --help
  FILE...    games to put on the shelf; after "--" a name may begin with "-"
  --play ID  starts the shelf's game with this id
  --shot     draws the front end without a window (1920x1080 unless --size says otherwise),
             plays SCRIPT and writes the last frame to OUT.png. SCRIPT: commands split at ";"
             and ",": key NAME, down NAME, up NAME, tap X:Y, frames N, import FILE (default
             "frames 20"). NAME: A D R S W X Z Up Down Left Right Enter Esc Space Tab Delete
             Ctrl F12
)";

// Errors go to standard error with exit code 1, and the usage is added only when the error asks
// for it. "--help" prints to standard output and returns 0 without running anything.
int main_entry(std::vector<std::string> const& args)
{
    auto command = parse_command_line(args);
    if (!command) {
        fmt::print(stderr, "{}\n", command.error().line);
        if (command.error().usage_follows)
            fmt::print(stderr, "{}", player_usage);
        return 1;
    }
    switch (command->mode) {
    case CommandLine::Mode::Help:
        fmt::print("{}", player_usage);
        return 0;
    case CommandLine::Mode::Shot:
        if (auto result = run_shot(command->shot); !result) {
            fmt::print(stderr, "shot failed: {}\n", result.error());
            return 1;
        }
        return 0;
    case CommandLine::Mode::Play:
        break;
    }
    return run(command->play);
}

// The four-iterator std::equal also compares lengths, so "off" does not match "offscreen".
static bool same_name_ignoring_case(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return gamedb::ascii_lower(x) == gamedb::ascii_lower(y); });
}

// Only "offscreen" and "dummy", in any case, can give a reason. The requested list is walked entry
// by entry: with requested "wayland,offscreen" and driver "offscreen", the second entry matches
// and no reason is returned.
std::optional<std::string> no_display_reason(std::string_view driver, std::optional<std::string_view> requested)
{
    if (!same_name_ignoring_case(driver, "offscreen") && !same_name_ignoring_case(driver, "dummy"))
        return std::nullopt;
    for (auto rest = requested.value_or(""); !rest.empty();) {
        auto comma = rest.find(',');
        if (same_name_ignoring_case(rest.substr(0, comma), driver))
            return std::nullopt;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return fmt::format("no display: found no X11 or Wayland display to open a window on (is DISPLAY or WAYLAND_DISPLAY "
                       "set?); SDL's \"{0}\" video driver would show nothing (set SDL_VIDEODRIVER={0} to run anyway)",
        driver);
}

// Starts at 1 to skip the executable path. "--shot" returns at once. A shot error carries the same
// "shot failed: " prefix that main_entry uses for run failures, and "--shot --help" gives Help
// mode, which prints the player's usage rather than shot_usage.
Result<CommandLine, CommandLineError> parse_command_line(std::vector<std::string> const& args)
{
    CommandLine command;
    bool options_ended = false;
    for (size_t i = 1; i < args.size(); ++i) {
        auto const& arg = args[i];
        if (options_ended || !looks_like_option(arg)) {
            command.play.files.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--help" || arg == "-h") {
            command.mode = CommandLine::Mode::Help;
            return command;
        } else if (arg == "--shot") {
            auto shot = parse_shot_options(std::vector<std::string>(args.begin() + ptrdiff_t(i) + 1, args.end()));
            if (!shot)
                return fail(CommandLineError { fmt::format("shot failed: {}", shot.error()), is_unknown_option(shot.error()) });
            command.mode = shot->help ? CommandLine::Mode::Help : CommandLine::Mode::Shot;
            command.shot = std::move(shot.value());
            return command;
        } else if (arg == "--play") {
            if (i + 1 < args.size())
                command.play.play_id = args[++i];
            else
                command.play.play_id.reset();
        } else {
            return fail(CommandLineError { fmt::format("vorla: {}", unknown_option(arg)), true });
        }
    }
    return command;
}

}
