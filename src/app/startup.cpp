#include "app/startup.h"

#include "app/shot.h"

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
