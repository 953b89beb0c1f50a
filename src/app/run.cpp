#include "app/startup.h"

#include "app/app.h"
#include "app/folder_lock.h"
#include "app/folders.h"
#include "app/library.h"
#include "app/message_box.h"
#include "app/process.h"
#include "app/sdl_events.h"
#include "app/sdl_window.h"
#include "app/shell.h"
#include "doom/host.h"

#include <SDL.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace vorla::app {

static FrontEnd* stopped_by_engine_error = nullptr;
static EngineErrorNotice engine_error_notice = EngineErrorNotice::MessageBox;

// A DOOM engine error ends the program (the engine cannot go on); the player, who may have no
// terminal, sees its first line in a message box, and the whole text with the engine's
// console goes to standard error.
static void report_engine_error(std::string const& text)
{
    fmt::print(stderr, "{}", text);
    std::fflush(stderr);
    // The game's saves, its play time and the library are written as when the window closes.
    if (auto* front_end = std::exchange(stopped_by_engine_error, nullptr))
        front_end->stop();
    if (engine_error_notice == EngineErrorNotice::MessageBox) {
        show_error_box(text.substr(0, text.find('\n')));
    }
    std::exit(1);
}

void stop_on_engine_error(FrontEnd* front_end, EngineErrorNotice notice)
{
    stopped_by_engine_error = front_end;
    engine_error_notice = notice;
    doom::set_fatal_handler(report_engine_error);
}

// Where SDL can reach no display it falls back to a driver that draws nowhere.
static Status<std::string> open_video()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fmt::format("vorla: event loop: {}", SDL_GetError());
    char const* driver = SDL_GetCurrentVideoDriver();
    char const* requested = std::getenv("SDL_VIDEODRIVER");
    auto reason = no_display_reason(driver ? driver : "", requested ? std::optional<std::string_view>(requested) : std::nullopt);
    if (reason) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return *reason;
    }
    return {};
}

int run(RunArguments const& arguments)
{
    // Before anything is imported or launched: without a display nobody would see it.
    if (auto video = open_video(); !video) {
        fmt::print(stderr, "{}\n", video.error());
        return 1;
    }
    auto executable = executable_path();
    // Not created here: the first write makes it.
    auto data_folder = choose_data_folder(executable, roaming_folder());
    // Before the library is read: a second player would write its own over this one's.
    auto folder_lock = lock_data_folder(data_folder);
    if (!folder_lock) {
        fmt::print(stderr, "vorla: {}\n", folder_lock.error());
        // A player started from the desktop has no terminal to say it on.
        show_error_box(folder_lock.error());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 1;
    }
    auto library = Library::load(data_folder);
    std::unique_ptr<FrontEnd> front_end = App::create(std::move(library));
    stop_on_engine_error(front_end.get());

    if (!arguments.files.empty())
        front_end->import_paths(std::vector<std::filesystem::path>(arguments.files.begin(), arguments.files.end()));
    if (arguments.play_id)
        front_end->start_entry(*arguments.play_id);

    int exit_code = 0;
    {
        SdlWindow window;
        auto processes = system_process_runner();
        Shell shell(ShellSetup { *front_end, window, *processes, {}, executable, {}, [&] { folder_lock->release(); } });
        run_sdl_event_loop(shell, window);
        exit_code = shell.exit_code();
        // The window and its GPU objects go before the front end.
    }
    stop_on_engine_error(nullptr);
    front_end.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return exit_code;
}

}
