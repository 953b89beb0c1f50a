#include "app/shot.h"

#include "app/app.h"
#include "app/folder_lock.h"
#include "app/gl_backend.h"
#include "app/gl_offscreen.h"
#include "app/gpu_egl.h"
#include "app/png_writer.h"
#include "app/shot_options.h"

#include <cerrno>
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

// Writes beside the target first, so a failure never leaves a partial picture at the path.
static Status<std::string> write_picture(fs::path const& output, uint32_t width, uint32_t height, std::span<uint8_t const> pixels)
{
    fs::path temporary = output;
    temporary += ".tmp";
    std::error_code ignored;
    if (auto written = write_png(temporary, width, height, pixels); !written) {
        fs::remove(temporary, ignored);
        return written.error();
    }
    std::error_code error;
    fs::rename(temporary, output, error);
    if (error) {
        fs::remove(temporary, ignored);
        return error.message();
    }
    return {};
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
    auto script = parse_script(options->script);
    if (!script)
        return script.error();
    auto save_every = save_interval();
    if (!save_every)
        return save_every.error();
    auto data_folder = choose_data_folder(*options);
    if (!data_folder)
        return data_folder.error();

    // Declared in this order so that everything on the GPU goes before its context.
    auto context = EglContext::create();
    if (!context)
        return context.error();
    auto gl = GlApi::load(EglContext::proc_address);
    if (!gl)
        return gl.error();
    uint32_t width = options->width;
    uint32_t height = options->height;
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
    auto made = make_front_end(*data_folder);
    if (!made)
        return made.error();
    auto front_end = std::move(made.value());
    front_end->set_display_scale(options->display_scale);
    if (options->touch)
        front_end->set_input_mode(InputMode::Touch);

    float const dt = 1.0f / 60.0f;
    float clock = 0;
    uint64_t frames_stepped = 0;
    auto draw_frame = [&] {
        renderer.begin_frame(float(width), float(height), clock);
        front_end->draw(renderer);
        renderer.render((*target)->target(), { 0, 0, 0 });
    };
    for (auto const& command : *script) {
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
    draw_frame();

    auto pixels = (*target)->read_rgba();
    if (!pixels)
        return pixels.error();
    for (size_t alpha = 3; alpha < pixels->size(); alpha += 4)
        (*pixels)[alpha] = 255;
    VORLA_TRY(write_picture(options->output, width, height, *pixels));
    front_end->stop();
    return {};
}

}
