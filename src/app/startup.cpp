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

int main_entry(std::vector<std::string> const& args)
{
    auto shot = std::find(args.begin(), args.end(), "--shot");
    if (shot != args.end()) {
        auto result = run_shot(std::vector<std::string>(shot + 1, args.end()));
        if (!result) {
            fmt::print(stderr, "shot failed: {}\n", result.error());
            return 1;
        }
        return 0;
    }
    return run(args);
}

static bool same_name_ignoring_case(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return gamedb::ascii_lower(x) == gamedb::ascii_lower(y); });
}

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

RunArguments parse_run_arguments(std::vector<std::string> const& args)
{
    RunArguments parsed;
    for (size_t i = 1; i < args.size(); ++i) {
        auto const& arg = args[i];
        if (arg == "--play") {
            if (i + 1 < args.size())
                parsed.play_id = args[++i];
            else
                parsed.play_id.reset();
        } else if (arg.rfind("--", 0) == 0) {
            continue;
        } else {
            parsed.files.push_back(arg);
        }
    }
    return parsed;
}

}
