/*
 * Passes the window's calls to a TestCard picture while keeping the library, settings and input
 * state. Input calls update the held keys and input mode and go on to the card. Imports go through
 * the library and are reported on stderr. stop and suspend save the library, then the settings to
 * the library's directory.
 */
#include "app/interim_front_end.h"

#include <fmt/format.h>

namespace vorla::app {

// Members are initialized in declaration order, and m_library precedes m_settings, so the settings
// load from the moved-in library's directory.
InterimFrontEnd::InterimFrontEnd(Library library)
    : m_library(std::move(library))
    , m_settings(Settings::load(m_library.dir))
    , m_input(InputState::create())
{
}

void InterimFrontEnd::update(float dt)
{
    m_card.update(dt);
    // No emulated frame runs here, so mouse motion and wheel steps are spent every frame.
    m_input.mouse_dx = m_input.mouse_dy = 0;
    m_input.wheel = 0;
}

void InterimFrontEnd::draw(Renderer& renderer)
{
    m_card.draw(renderer);
}

void InterimFrontEnd::pointer_down(uint64_t pointer, float x, float y)
{
    set_input_mode(InputMode::Touch);
    m_card.pointer_down(pointer, x, y);
}

void InterimFrontEnd::tap(float x, float y)
{
    // A click shows where it landed, as a touch does.
    m_card.pointer_down(0, x, y);
    // A click reaches the card as pointer 0 but leaves the mode at Keyboard, not Touch.
    set_input_mode(InputMode::Keyboard);
}

void InterimFrontEnd::set_input_mode(InputMode mode)
{
    m_input.input_mode = mode;
    m_card.set_input_mode(mode);
}

void InterimFrontEnd::key(core::Key key, bool pressed, bool repeat, bool alt)
{
    // Alt+Enter or F11 toggles full screen. Repeats are dropped before anything else, so holding
    // the key toggles once.
    bool toggle = (key == core::Key::Enter && alt) || key == core::Key::F11;
    if (repeat)
        return;
    m_input.keys.set(key, pressed);
    m_card.key(key, pressed, repeat, alt);
    if (!pressed)
        return;
    set_input_mode(InputMode::Keyboard);
    if (toggle) {
        m_settings.fullscreen = !m_settings.fullscreen;
        // The new state waits for take_fullscreen_request, which hands it over once.
        m_fullscreen_request = m_settings.fullscreen;
    }
}

void InterimFrontEnd::report(std::vector<ImportResult> const& results)
{
    for (auto const& result : results) {
        switch (result.kind) {
        case ImportResult::Kind::Added: fmt::print(stderr, "Added {}\n", result.entry.title); break;
        case ImportResult::Kind::AlreadyOnShelf: fmt::print(stderr, "{} is already on the shelf\n", result.entry.title); break;
        case ImportResult::Kind::Failed: fmt::print(stderr, "{}\n", result.message); break;
        }
    }
}

void InterimFrontEnd::import_paths(std::vector<std::filesystem::path> const& paths)
{
    // The card sees the paths before the library imports them one by one.
    m_card.import_paths(paths);
    std::vector<ImportResult> results;
    for (auto const& path : paths)
        results.push_back(m_library.import_path(path));
    report(results);
}

void InterimFrontEnd::import_items(std::vector<InboxItem> items)
{
    report(m_library.import_many(std::move(items)));
}

void InterimFrontEnd::stop()
{
    m_library.save();
    m_settings.save(m_library.dir);
}

void InterimFrontEnd::suspend()
{
    stop();
}

void InterimFrontEnd::save_settings()
{
    m_settings.save(m_library.dir);
}

}
