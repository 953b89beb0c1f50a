#include "app/shot.h"

#include "app/app.h"
#include "app/files.h"
#include "app/folder_lock.h"
#include "app/gl_backend.h"
#include "app/gl_frame_fences.h"
#include "app/gl_offscreen.h"
#include "app/gpu_egl.h"
#include "app/png_writer.h"
#include "app/shot_options.h"
#include "app/startup.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vorla::app {

namespace fs = std::filesystem;

Result<fs::path, std::string> shot_data_folder(fs::path const& temp_root)
{
#ifdef _WIN32
    // The temporary folder is the user's own on Windows.
    fs::path folder = temp_root / "vorla-shot";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return fail(fmt::format("cannot create {}: {}", folder.string(), error.message()));
    return folder;
#else
    uid_t user = getuid();
    fs::path folder = temp_root / fmt::format("vorla-shot-{}", user);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(fmt::format("cannot create {}: {}", folder.string(), std::strerror(errno)));
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0)
        return fail(fmt::format("cannot read {}: {}", folder.string(), std::strerror(errno)));
    if (!S_ISDIR(status.st_mode) || status.st_uid != user || (status.st_mode & 077) != 0)
        return fail(fmt::format("{} is not a private folder of this user", folder.string()));
    return folder;
#endif
}

static Result<fs::path, std::string> choose_data_folder(ShotOptions const& options)
{
    if (options.data_folder)
        return *options.data_folder;
    std::error_code error;
    fs::path temp_root = fs::temp_directory_path(error);
    if (error)
        return fail(fmt::format("no temporary folder: {}", error.message()));
    return shot_data_folder(temp_root);
}

// The output is checked before the script runs, so that a run never plays its script only
// to find it has nowhere to put the picture: it must have a name, its folder must be one this
// process can create files in, and what is at the path already must be a plain file the
// picture may replace (not a link, a pipe or a device, which a rename over it would lose).
static Status<std::string> check_output(fs::path const& output)
{
    if (output.empty())
        return std::string("the output's name is empty");
    fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
#ifndef _WIN32
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return std::generic_category().message(errno);
    if (!S_ISDIR(status.st_mode))
        return std::generic_category().message(ENOTDIR);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return std::generic_category().message(errno);
    if (::lstat(output.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            return fmt::format("{} is not a regular file", path_text(output));
    } else if (errno != ENOENT) {
        return std::generic_category().message(errno);
    }
#else
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return (error ? error : std::make_error_code(std::errc::not_a_directory)).message();
    auto existing = fs::symlink_status(output, error);
    if (fs::exists(existing) && !fs::is_regular_file(existing))
        return fmt::format("{} is not a regular file", path_text(output));
#endif
    // Some folders refuse new files whatever their permissions say (/proc, or any folder to
    // root on a read-only mount): only making one tells.
    if (auto made = try_companion(output); !made)
        return fmt::format("cannot create a file in {}: {}", path_text(folder), made.error());
    return {};
}

// Through a companion file renamed over the target, so a failure never leaves a partial
// picture at the path.
static Status<std::string> write_picture(fs::path const& output, uint32_t width, uint32_t height, std::span<uint8_t const> pixels)
{
    auto encoded = encode_png(width, height, pixels);
    if (!encoded)
        return encoded.error();
    // What is at the path may have changed while the script ran.
    VORLA_TRY(check_output(output));
    return write_safely(output, *encoded);
}

namespace {

// The signal that asked the run to end; 0 while none has.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_stop_signal(int signal) { stop_signal = signal; }

// SIGTERM and SIGINT end a run as they end the window: at the next command or frame, with the
// game put back. Installed before anything else, so that no library's handler takes them; the
// handlers before come back when the run ends.
class StopSignals {
public:
    StopSignals()
    {
        stop_signal = 0;
#ifndef _WIN32
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &m_before_term);
        ::sigaction(SIGINT, &action, &m_before_interrupt);
#else
        m_before_term = std::signal(SIGTERM, on_stop_signal);
        m_before_interrupt = std::signal(SIGINT, on_stop_signal);
#endif
    }
    ~StopSignals()
    {
#ifndef _WIN32
        ::sigaction(SIGTERM, &m_before_term, nullptr);
        ::sigaction(SIGINT, &m_before_interrupt, nullptr);
#else
        std::signal(SIGTERM, m_before_term);
        std::signal(SIGINT, m_before_interrupt);
#endif
    }
    StopSignals(StopSignals const&) = delete;
    StopSignals& operator=(StopSignals const&) = delete;

    // What the run ends with once a signal came.
    static std::optional<std::string> reason()
    {
        int signal = stop_signal;
        if (signal == 0)
            return std::nullopt;
        return fmt::format("stopped by {}", signal == SIGINT ? "SIGINT" : "SIGTERM");
    }

private:
#ifndef _WIN32
    struct sigaction m_before_term {};
    struct sigaction m_before_interrupt {};
#else
    void (*m_before_term)(int) = SIG_DFL;
    void (*m_before_interrupt)(int) = SIG_DFL;
#endif
};

// While it lives, a DOOM engine error stops the front end before the program ends.
struct EngineErrorStop {
    explicit EngineErrorStop(FrontEnd& front_end) { stop_on_engine_error(&front_end, EngineErrorNotice::StandardErrorOnly); }
    ~EngineErrorStop() { stop_on_engine_error(nullptr, EngineErrorNotice::StandardErrorOnly); }
    EngineErrorStop(EngineErrorStop const&) = delete;
    EngineErrorStop& operator=(EngineErrorStop const&) = delete;
};

}

// 0 (never) when the variable is not set.
static Result<uint32_t, std::string> save_interval()
{
    char const* value = std::getenv(shot_save_every_variable);
    if (!value)
        return 0u;
    auto frames = parse_u32(value);
    if (!frames)
        return fail(fmt::format("{} must be a frame count", shot_save_every_variable));
    return *frames;
}

Status<std::string> run_shot(std::vector<std::string> const& arguments)
{
    return run_shot(arguments, app_factory());
}

Status<std::string> run_shot(std::vector<std::string> const& arguments, FrontEndFactory const& make_front_end)
{
    auto options = parse_shot_options(arguments);
    if (!options)
        return options.error();
    if (options->help)
        return std::string(shot_usage);
    return run_shot(*options, make_front_end);
}

Status<std::string> run_shot(ShotOptions const& options)
{
    return run_shot(options, app_factory());
}

Status<std::string> run_shot(ShotOptions const& options, FrontEndFactory const& make_front_end)
{
    StopSignals stop_signals;
    auto script = parse_script(options.script);
    if (!script)
        return script.error();
    auto save_every = save_interval();
    if (!save_every)
        return save_every.error();
    VORLA_TRY(check_output(options.output));
    auto data_folder = choose_data_folder(options);
    if (!data_folder)
        return data_folder.error();

    // Declared in this order so that everything on the GPU goes before its context.
    auto context = EglContext::create();
    if (!context)
        return context.error();
    auto gl = GlApi::load(EglContext::proc_address);
    if (!gl)
        return gl.error();
    // Nothing presents here, so nothing else would hold the GPU back: a frame is drawn once
    // the one before last is done, keeping the GPU busy while the next frame is prepared.
    FrameFences frame_fences(*gl, 2);
    uint32_t width = options.width;
    uint32_t height = options.height;
    auto target = OffscreenTarget::create(*gl, width, height);
    if (!target)
        return target.error();
    auto backend = GlBackend::create(*gl);
    if (!backend)
        return backend.error();
    Renderer renderer(std::move(backend.value()));

    // Held until the front end has stopped, which writes last.
    auto folder_lock = lock_data_folder(*data_folder);
    if (!folder_lock)
        return folder_lock.error();
    if (auto reason = StopSignals::reason())
        return *reason;
    auto made = make_front_end(*data_folder);
    if (!made)
        return made.error();
    auto front_end = std::move(made.value());
    EngineErrorStop engine_error_stop(*front_end);
    front_end->set_display_scale(options.display_scale);
    if (options.touch)
        front_end->set_input_mode(InputMode::Touch);

    float const dt = 1.0f / 60.0f;
    float clock = 0;
    uint64_t frames_stepped = 0;
    auto draw_frame = [&] {
        frame_fences.wait_for_room();
        renderer.begin_frame(float(width), float(height), clock);
        front_end->draw(renderer);
        renderer.render((*target)->target(), { 0, 0, 0 });
        frame_fences.frame_submitted();
    };
    // A signal ends the run with the game put back and no picture.
    auto stopped = [&] {
        auto reason = StopSignals::reason();
        if (reason)
            front_end->stop();
        return reason;
    };
    for (auto const& command : *script) {
        if (auto reason = stopped())
            return *reason;
        switch (command.kind) {
        case ScriptCommand::Kind::Key:
            front_end->key(command.key, true, false, false);
            front_end->key(command.key, false, false, false);
            break;
        case ScriptCommand::Kind::Down:
            front_end->key(command.key, true, false, false);
            break;
        case ScriptCommand::Kind::Up:
            front_end->key(command.key, false, false, false);
            break;
        case ScriptCommand::Kind::Tap:
            front_end->pointer_down(1, command.x, command.y);
            front_end->pointer_up(1, command.x, command.y);
            break;
        case ScriptCommand::Kind::Frames:
            for (uint32_t frame = 0; frame < command.count; ++frame) {
                if (auto reason = stopped())
                    return *reason;
                front_end->poll_pads();
                front_end->update(dt);
                clock += dt;
                draw_frame();
                if (*save_every && ++frames_stepped % *save_every == 0)
                    front_end->save_all();
            }
            break;
        case ScriptCommand::Kind::Import:
            front_end->import_paths({ fs::path(command.path) });
            break;
        }
    }
    if (auto reason = stopped())
        return *reason;
    draw_frame();
    auto pixels = (*target)->read_rgba();
    // The game goes back before the picture is written, whatever becomes of the picture.
    front_end->stop();
    if (!pixels)
        return pixels.error();
    for (size_t alpha = 3; alpha < pixels->size(); alpha += 4)
        (*pixels)[alpha] = 255;
    return write_picture(options.output, width, height, *pixels);
}

}
