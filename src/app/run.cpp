#include "app/startup.h"

#include "app/app.h"
#include "app/folders.h"
#include "app/library.h"
#include "app/process.h"
#include "app/sdl_events.h"
#include "app/sdl_window.h"
#include "app/shell.h"

#include <SDL.h>
#include <fmt/format.h>

namespace vorla::app {

int run(std::vector<std::string> const& args)
{
    auto executable = executable_path();
    // Not created here: the first write makes it.
    auto data_folder = choose_data_folder(executable, roaming_folder());
    auto library = Library::load(data_folder);
    std::unique_ptr<FrontEnd> front_end = App::create(std::move(library));

    auto arguments = parse_run_arguments(args);
    if (!arguments.files.empty())
        front_end->import_paths(std::vector<std::filesystem::path>(arguments.files.begin(), arguments.files.end()));
    if (arguments.play_id)
        front_end->start_entry(*arguments.play_id);

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fmt::print(stderr, "vorla: event loop: {}\n", SDL_GetError());
        return 1;
    }
    int exit_code = 0;
    {
        SdlWindow window;
        auto processes = system_process_runner();
        Shell shell(ShellSetup { *front_end, window, *processes, {}, executable, {} });
        run_sdl_event_loop(shell, window);
        exit_code = shell.exit_code();
        // The window and its GPU objects go before the front end.
    }
    front_end.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return exit_code;
}

}
