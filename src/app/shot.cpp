#include "app/shot.h"

#include "app/shot_options.h"

namespace vorla::app {

Status<std::string> run_shot(std::vector<std::string> const& arguments)
{
    auto options = parse_shot_options(arguments);
    if (!options)
        return options.error();
    auto script = parse_script(options->script);
    if (!script)
        return script.error();
    return std::string("no GPU adapter: the renderer is not built yet");
}

}
