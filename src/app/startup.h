#pragma once

// The process entry: screenshot mode or the interactive player.

#include "app/shot_options.h"
#include "core/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::app {

class FrontEnd;

std::vector<std::string> collect_args(int argc, char** argv);

// Returns the process exit code. A command line the player cannot read ends it before any
// window opens or anything is read or written.
int main_entry(std::vector<std::string> const& args);

// Shown by "--help" and after an option the player does not know.
extern std::string_view const player_usage;

struct RunArguments {
    std::optional<std::string> play_id;
    std::vector<std::string> files;
};

struct CommandLine {
    enum class Mode : uint8_t { Play, Shot, Help };
    Mode mode { Mode::Play };
    RunArguments play;
    ShotOptions shot;
};

struct CommandLineError {
    std::string line; // as shown on standard error
    bool usage_follows { false };
};

// Reads the command line (the executable path first, skipped) from left to right:
// "--help" or "-h" asks for the usage; "--shot" gives every later argument to the screenshot
// mode (`parse_shot_options`); "--play ID" names the entry to start (a later one replaces an
// earlier; a trailing "--play" clears it); after "--" every argument is a file; any other
// argument that begins with "-" (but "-" alone) is refused; everything else, an empty one
// included, is a file to import.
Result<CommandLine, CommandLineError> parse_command_line(std::vector<std::string> const& args);

// Why the interactive player will not start on the video driver SDL opened: SDL falls back to
// a driver that draws nowhere ("offscreen", "dummy") where there is no display, and a window
// nobody sees would only keep the processor busy. None when the driver shows its window, or
// when the user named it in $SDL_VIDEODRIVER (`requested`, a comma-separated list).
std::optional<std::string> no_display_reason(std::string_view driver, std::optional<std::string_view> requested);

// How an engine error is shown besides standard error: the screenshot runner has no one to
// click a message box away.
enum class EngineErrorNotice : uint8_t { MessageBox, StandardErrorOnly };

// Makes a DOOM engine error end the program with exit code 1 after showing its message and
// stopping `front_end` as closing the window would (the running game's saves, its play time
// and the library are written). Null: nothing is stopped.
void stop_on_engine_error(FrontEnd* front_end, EngineErrorNotice notice = EngineErrorNotice::MessageBox);

// The interactive application; returns when the window closes, with the exit code (not 0
// only when the window cannot be opened or a restart of the program failed).
int run(RunArguments const& arguments);

}
