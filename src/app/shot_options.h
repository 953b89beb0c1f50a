#pragma once

// The screenshot mode's command line and script, parsed before anything runs so that a bad
// argument leaves no output file and no changed data folder behind.

#include "core/input.h"
#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::app {

inline constexpr char shot_usage[] = "usage: --shot out.png [--size WxH] [--data DIR] [--script ...]";

// Beyond this a GPU texture may not exist; larger sizes are refused up front.
inline constexpr uint32_t max_shot_side = 8192;

struct ShotOptions {
    // "--help" or "-h" was given: only the usage is shown, nothing is checked or run.
    bool help { false };
    std::filesystem::path output;
    uint32_t width { 1920 };
    uint32_t height { 1080 };
    std::optional<std::filesystem::path> data_folder;
    std::string script { "frames 20" };
    float display_scale { 1.0f };
    bool touch { false };
};

// `arguments`: everything after "--shot". Options may come before the output and after it;
// after "--" every argument is taken as the output, so a file named "-x.png" can be given.
Result<ShotOptions, std::string> parse_shot_options(std::vector<std::string> const& arguments);

// The refusal of an argument the command line does not know: "unknown option {argument}".
std::string unknown_option(std::string_view argument);
bool is_unknown_option(std::string_view error);
// Whether an argument is an option: it begins with "-" and is not "-" alone.
bool looks_like_option(std::string_view argument);

struct ScriptCommand {
    enum class Kind : uint8_t { Key, Down, Up, Tap, Frames, Import };
    Kind kind {};
    core::Key key {};
    float x { 0 };
    float y { 0 };
    uint32_t count { 0 };
    std::string path;

    bool operator==(ScriptCommand const&) const = default;
};

Result<std::vector<ScriptCommand>, std::string> parse_script(std::string_view script);

// The script's key names ("Enter", "Esc", "Ctrl"...); case-sensitive.
std::optional<core::Key> script_key(std::string_view name);

// A decimal unsigned 32-bit number: an optional "+" and digits only.
std::optional<uint32_t> parse_u32(std::string_view text);
// A decimal floating-point number ("1", "-2.5", ".5", "1e3", "inf"); nothing else.
std::optional<float> parse_float(std::string_view text);

}
