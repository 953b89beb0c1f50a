#pragma once

// The headless screenshot mode: runs a script against the front end with a fixed 60 Hz clock
// and writes the last frame as a PNG.

#include "app/front_end.h"
#include "app/shot_options.h"
#include "core/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vorla::app {

// Test-only: set to a frame count N, the screenshot mode saves everything a suspension saves
// after every N-th frame step, so that a test can kill the player while it writes its files.
// Nothing else reads it.
inline constexpr char shot_save_every_variable[] = "VORLA_SHOT_SAVE_EVERY";

// `arguments`: everything after "--shot". The error is the text shown after "shot failed: ".
// Nothing is written to the output path unless the whole picture is ready, and an output that
// cannot be written fails the run before the script plays. Once the script has started, the
// front end is stopped (the game put back and everything saved) however the run ends: with
// the picture, without it, at SIGTERM or SIGINT ("stopped by SIGTERM"), or at a DOOM engine
// error, which ends the program with exit code 1.
Status<std::string> run_shot(std::vector<std::string> const& arguments);
Status<std::string> run_shot(std::vector<std::string> const& arguments, FrontEndFactory const&);
// The same with the command line already read.
Status<std::string> run_shot(ShotOptions const& options);
Status<std::string> run_shot(ShotOptions const& options, FrontEndFactory const&);

// The default data folder: "vorla-shot-<user id>" in `temp_root`, made private to this user.
// An existing entry of that name is used only when it is a real folder (not a link) owned by
// this user and closed to everyone else, so another user cannot plant one.
Result<std::filesystem::path, std::string> shot_data_folder(std::filesystem::path const& temp_root);

}
