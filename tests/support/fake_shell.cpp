/*
 * Implements the shell fakes. Each call appends a line to the shared log. Some calls also record
 * their arguments, or return answers the test set up beforehand. A test can therefore check both
 * the order of calls across fakes and what each call carried.
 */
#include "support/fake_shell.h"

#include <fmt/format.h>

namespace vorla::test {

FakeFrontEnd::FakeFrontEnd(CallLog& log)
    : m_log(log)
{
}

void FakeFrontEnd::update(float dt)
{
    frame_times.push_back(dt);
    m_log.push_back("update");
}

void FakeFrontEnd::draw(app::Renderer&) { m_log.push_back("draw"); }

void FakeFrontEnd::key(core::Key key, bool pressed, bool repeat, bool alt)
{
    // Gives lines such as "key {name} down repeat alt". Flags that are off add nothing, so a plain
    // release reads "key {name} up".
    m_log.push_back(fmt::format("key {} {}{}{}", core::key_variant_name(key), pressed ? "down" : "up", repeat ? " repeat" : "", alt ? " alt" : ""));
}

void FakeFrontEnd::wheel(int32_t steps) { m_log.push_back(fmt::format("wheel {}", steps)); }
void FakeFrontEnd::tap(float x, float y) { m_log.push_back(fmt::format("tap {} {}", x, y)); }
void FakeFrontEnd::pointer_down(uint64_t id, float x, float y) { m_log.push_back(fmt::format("down {} {} {}", id, x, y)); }
void FakeFrontEnd::pointer_move(uint64_t id, float x, float y) { m_log.push_back(fmt::format("move {} {} {}", id, x, y)); }
void FakeFrontEnd::pointer_up(uint64_t id, float x, float y) { m_log.push_back(fmt::format("up {} {} {}", id, x, y)); }
void FakeFrontEnd::back() { m_log.push_back("back"); }

void FakeFrontEnd::import_paths(std::vector<std::filesystem::path> const& paths)
{
    // Adds one entry per call, even for an empty list, so tests can count calls as well as paths.
    imports.emplace_back();
    for (auto const& path : paths)
        imports.back().push_back(path.string());
    m_log.push_back("import");
}

void FakeFrontEnd::import_items(std::vector<app::InboxItem> items) { m_log.push_back(fmt::format("import {} items", items.size())); }
void FakeFrontEnd::show_toast(std::string text) { m_log.push_back("toast " + text); }
void FakeFrontEnd::stop() { m_log.push_back("stop"); }
void FakeFrontEnd::suspend() { m_log.push_back("suspend"); }

void FakeFrontEnd::set_display_scale(float scale)
{
    display_scale = scale;
    m_log.push_back("scale");
}

void FakeFrontEnd::save_settings() { m_log.push_back("save settings"); }

Status<std::string> FakeWindow::open(app::WindowSpec const& spec)
{
    // Logged before the error check, so a failed open still appears in the log. The spec is kept,
    // and the window marked open, only on success.
    m_log.push_back("open window");
    if (open_error)
        return *open_error;
    opened.push_back(spec);
    m_open = true;
    return {};
}

void FakeWindow::close()
{
    m_log.push_back("close window");
    m_open = false;
}

void FakeWindow::configure(app::PixelSize configured) { m_log.push_back(fmt::format("configure {}x{}", configured.width, configured.height)); }

bool FakeWindow::draw_frame(app::FrontEnd&, app::PixelSize, float seconds)
{
    frame_seconds.push_back(seconds);
    // `presents` decides both the log line and the result, so a test can make a frame go unshown.
    m_log.push_back(presents ? "present" : "no present");
    return presents;
}

void FakeWindow::set_fullscreen(bool on) { m_log.push_back(on ? "fullscreen on" : "fullscreen off"); }
void FakeWindow::set_cursor_captured(bool on) { m_log.push_back(on ? "capture" : "release"); }

std::optional<std::filesystem::path> FakeProcesses::find_program(std::string_view name) const
{
    auto found = installed.find(name);
    if (found == installed.end())
        return std::nullopt;
    return found->second;
}

Status<std::string> FakeProcesses::start(std::filesystem::path const& program, std::vector<std::string> const& arguments)
{
    // As with open, the call is logged even when `start_error` makes it fail. Only successful
    // starts are recorded in `started`.
    m_log.push_back("start " + program.string());
    if (start_error)
        return *start_error;
    started.push_back({ program, arguments });
    return {};
}

Result<app::ProcessOutput, std::string> FakeProcesses::run(std::filesystem::path const& program, std::vector<std::string> const& arguments)
{
    m_log.push_back("run " + program.string());
    ran.push_back({ program, arguments });
    // The hook runs after the call is logged and recorded but before the answer is taken, so it
    // can, for instance, advance a fake clock as if the program were running.
    if (while_running)
        while_running();
    // Answers are consumed front first. Once they run out, every run fails as if the program could
    // not start.
    if (outputs.empty())
        return fail(std::string("cannot start"));
    auto output = outputs.front();
    outputs.pop_front();
    return output;
}

}
