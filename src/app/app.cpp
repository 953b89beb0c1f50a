#include "app/app.h"

#include "app/folders.h"
#include "app/play_controls.h"
#include "app/renderer.h"
#include "app/resampler.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace vorla::app {

using namespace vorla::core;

// The touch look area turns the view this much faster than the same motion of a mouse.
static constexpr float touch_look_factor = 1.6f;
static constexpr double fast_forward_speed = 4.0;

std::vector<fs::path> game_search_folders()
{
    std::vector<fs::path> folders;
    for (auto folder : { downloads_folder(), desktop_folder(), documents_folder() }) {
        if (folder)
            folders.push_back(std::move(*folder));
    }
    return folders;
}

float audio_gain(float volume)
{
    if (std::isnan(volume))
        return 0.0f;
    return std::clamp(volume, 0.0f, 1.0f);
}

std::unique_ptr<App> App::create(Library library)
{
    auto audio = AudioOut::start();
    if (audio.sound_status)
        fmt::print(stderr, "{}\n", *audio.sound_status);
    return std::make_unique<App>(std::move(library), AppParts { std::move(audio), InputState::create() });
}

FrontEndFactory app_factory()
{
    return [](fs::path const& data_folder) -> Result<std::unique_ptr<FrontEnd>, std::string> {
        return std::unique_ptr<FrontEnd>(App::create(Library::load(data_folder)));
    };
}

App::App(Library library, AppParts parts)
    : audio_out(std::move(parts.audio))
    , input(std::move(parts.input))
    , settings(Settings::load(library.dir))
    , game_library(std::move(library))
    , m_factory(std::move(parts.factory))
    , m_search_folders(std::move(parts.search_folders))
{
    audio_out.shared_ring->set_gain(audio_gain(settings.volume));
    rebuild_rows();

    // The game played last; on equal times the later entry in the library wins.
    Entry const* latest = nullptr;
    for (auto const& entry : game_library.entries) {
        if (entry.last_played != 0 && (!latest || entry.last_played >= latest->last_played))
            latest = &entry;
    }
    if (latest)
        put_cursor_on(latest->id);
}

void App::start_entry(std::string const& id)
{
    if (put_cursor_on(id))
        launch();
    else
        show_toast(fmt::format("no game on the shelf has the id {}", id));
}

void App::show_toast(std::string text)
{
    toast = Toast { std::move(text), toast_seconds };
}

void App::show_message(std::optional<std::string> message)
{
    if (message)
        show_toast(std::move(*message));
}

static bool holds(std::span<UiAction const> actions, UiAction wanted)
{
    return std::ranges::find(actions, wanted) != actions.end();
}

void App::update(float dt)
{
    m_frame_actions.clear();
    std::swap(m_frame_actions, actions);
    bool in_game = mode == UiMode::Launching || mode == UiMode::Playing;
    input.menu_actions(dt, m_frame_actions, in_game);
    // Outside the game every pad press is the front end's until it is let go.
    if (!in_game)
        input.take_pad_presses();
    bool pause_combo = input.pause_combo();
    std::span<UiAction const> queue = m_frame_actions;
    bool stepped = false;

    if (toast) {
        toast->time_left -= dt;
        if (toast->time_left <= 0)
            toast.reset();
    }
    if (pending_remove) {
        pending_remove->time_left -= dt;
        if (pending_remove->time_left <= 0)
            pending_remove.reset();
    }

    switch (mode) {
    case UiMode::Shelf:
        update_shelf(queue);
        break;
    case UiMode::Launching: {
        float progress = mode_progress + dt / launch_seconds;
        bool skipped = holds(queue, UiAction::Accept) || holds(queue, UiAction::Back);
        if (skipped || progress >= 1)
            mode = UiMode::Playing;
        mode_progress = progress;
        // The press that skips the animation is the front end's, not the game's.
        if (skipped) {
            input.take_pad_presses();
            input.clear_presses();
        }
        if (progress > launch_play_from) {
            step_game(dt);
            stepped = true;
        }
        break;
    }
    case UiMode::Playing:
        if (holds(queue, UiAction::Menu) || pause_combo || std::exchange(touch_controls.menu_requested, false)) {
            input.take_pad_presses();
            menu_cursor = 0;
            mode = UiMode::MenuOpening;
            mode_progress = 0;
            break;
        }
        step_game(dt);
        stepped = true;
        if (session && session->game_core->take_quit_request())
            to_shelf();
        break;
    case UiMode::MenuOpening:
        mode_progress += dt / menu_open_seconds;
        if (mode_progress >= 1)
            mode = UiMode::MenuOpen;
        break;
    case UiMode::MenuOpen:
        update_menu(queue);
        break;
    case UiMode::MenuClosing: {
        float progress = mode_progress + dt / menu_close_seconds;
        if (progress >= 1) {
            // The sound queued before the pause no longer follows the game.
            restart_audio(audio_out);
            mode = UiMode::Playing;
        } else {
            mode_progress = progress;
        }
        break;
    }
    case UiMode::Leaving: {
        float progress = mode_progress + dt / leave_seconds;
        if (progress >= 1) {
            session.reset();
            mode = UiMode::Shelf;
        } else {
            mode_progress = progress;
        }
        break;
    }
    }
    // Presses, mouse motion and wheel steps made while no game frame runs are the front end's
    // (the shelf, the menus, the launch): the game never sees them. A mouse button clicked on
    // Resume or on a game stays the front end's until it is let go.
    if (!stepped) {
        input.take_mouse_presses();
        input.clear_presses();
        input.clear_motion();
        // A finger sliding on the look area is motion too.
        (void)touch_controls.state();
    }

    animate(dt);
}

void App::update_shelf(std::span<UiAction const> queue)
{
    if (rows.empty())
        return;
    for (auto action : queue) {
        // Once a game starts, the rest of the frame's actions no longer act on the shelf.
        if (mode != UiMode::Shelf)
            break;
        switch (action) {
        case UiAction::Remove:
            remove_selected();
            break;
        case UiAction::FindGames:
            find_games();
            break;
        default:
            shelf_action(action);
            break;
        }
    }
}

void App::update_menu(std::span<UiAction const> queue)
{
    auto items = menu_items();
    size_t count = items.size();
    for (auto action : queue) {
        switch (action) {
        case UiAction::Up:
            menu_cursor = (menu_cursor + count - 1) % count;
            break;
        case UiAction::Down:
            menu_cursor = (menu_cursor + 1) % count;
            break;
        case UiAction::Left:
        case UiAction::Right:
            if (menu_cursor < count && (items[menu_cursor] == MenuItem::Screen || items[menu_cursor] == MenuItem::RunAhead))
                activate_menu_item(items[menu_cursor]);
            break;
        case UiAction::Accept:
            activate_menu_item(items[std::min(menu_cursor, count - 1)]);
            return;
        case UiAction::Back:
        case UiAction::Menu:
            mode = UiMode::MenuClosing;
            mode_progress = 0;
            return;
        case UiAction::Remove:
        case UiAction::FindGames:
            break;
        }
    }
}

// Moves `value` toward `target` by the frame's share of the gap.
static void ease(float& value, float target, float f)
{
    value += (target - value) * f;
}

void App::animate(float dt)
{
    float f = 1.0f - std::exp(-14.0f * dt);
    // A lift at 0 that is not to rise stays 0: only the selected tile's and the moving ones
    // are eased, so a frame costs the same on a shelf of any size.
    float* selected = nullptr;
    if (mode == UiMode::Shelf && cursor_row < rows.size() && cursor_col < rows[cursor_row].ids.size()) {
        auto const& id = rows[cursor_row].ids[cursor_col];
        selected = &tile_lift.try_emplace(id, 0.0f).first->second;
        if (*selected == 0)
            m_moving_lifts.push_back({ selected, slots_holding(id) });
    }
    for (auto [value, slots] : m_moving_lifts) {
        for (uint32_t i = 0; i < slots; ++i)
            ease(*value, value == selected ? 1.0f : 0.0f, f);
    }
    std::erase_if(m_moving_lifts, [](MovingLift const& lift) { return *lift.value == 0; });

    std::array<size_t, 4> all_rows {};
    size_t count = std::min(rows.size(), all_rows.size());
    for (size_t r = 0; r < count; ++r)
        all_rows[r] = r;
    auto targets = shelf_slots(*this, std::span(all_rows.data(), count));
    for (size_t r = 0; r < count && r < row_scroll.size(); ++r)
        ease(row_scroll[r], targets[r], f);

    // Keeps the cursor's row among the three rows on view.
    auto cursor = int64_t(cursor_row);
    auto row_count = int64_t(rows.size());
    float target = float(std::min(std::max<int64_t>(cursor - 2, 0), std::max<int64_t>(row_count - 3, 0)));
    ease(shelf_scroll, target, f);
}

void App::launch()
{
    if (cursor_row >= rows.size())
        return;
    auto const& row = rows[cursor_row];
    if (cursor_col >= row.ids.size()) {
        add_games_requested = true;
        return;
    }
    auto const* found = slot_entry(cursor_row, cursor_col);
    if (!found)
        return;
    Entry entry = *found;

    launch_rect = tile_place(cursor_row, cursor_col);

    auto started = Session::start(game_library, entry, m_factory);
    if (!started) {
        start_failed(entry, started.error());
        return;
    }
    session.reset();
    session.emplace(std::move(started.value()));
    input.pack_pads();
    show_message(std::exchange(session->notice, std::nullopt));
    restart_audio(audio_out);
    overlay = Overlay::None;
    mode = UiMode::Launching;
    mode_progress = 0;
}

void App::start_failed(Entry const& entry, std::string const& message)
{
    // The DOOM engine runs once per process: another IWAD needs a fresh process.
    if (system_code(entry) == SystemKind::Doom && message.find("already running") != std::string::npos) {
        relaunch_id = entry.id;
        show_toast(fmt::format("Opening {}\u2026", entry.title));
        return;
    }
    show_toast(message);
}

void App::step_game(float dt)
{
    if (!session)
        return;
    auto touch = touch_controls.state();
    CoreInput frame_input;
    double speed = 1.0;
    bool run_ahead = false;
    bool rewinding = false;

    if (session->info.system_kind == SystemKind::Doom) {
        for (size_t i = 0; i < frame_input.pads.size(); ++i)
            frame_input.pads[i].raw = input.frame_pad(i);
        if (touch.pad.connected && !input.pads[0].connected) {
            frame_input.pads[0].raw = touch.pad;
            frame_input.pads[0].raw.connected = true;
        }
        frame_input.keys = input.frame_keys();
        // Touch look joins the mouse's motion, so a display update that runs no frame keeps
        // it for the next frame as it keeps the mouse's.
        input.mouse_dx += touch_look_factor * touch.look;
        frame_input.mouse_dx = input.mouse_dx;
        frame_input.mouse_dy = input.mouse_dy;
        frame_input.wheel = input.wheel;
        frame_input.mouse_buttons = input.frame_mouse_buttons();
        overlay = Overlay::None;
    } else {
        auto const& profile = *session->profile;
        frame_input = input.core_input(profile);
        frame_input.pads[0].button_bits |= touch.core_bits;
        auto controls = play_controls(input, profile);
        if (controls.rewind) {
            rewinding = true;
            overlay = session->rewind_step(frame_input) ? Overlay::Rewind : Overlay::RewindEnd;
            restart_audio(audio_out);
        } else {
            overlay = controls.fast_forward ? Overlay::Fast : Overlay::None;
            speed = controls.fast_forward ? fast_forward_speed : 1.0;
            run_ahead = settings.run_ahead;
        }
    }

    bool ran = rewinding || session->tick(dt, frame_input, audio_out, speed, run_ahead);
    show_message(session->autosave_battery(game_library, dt));

    // Each emulated frame sees only new motion. A display faster than the game (DOOM runs at
    // 35 frames per second) keeps the motion of frames that ran nothing for the next one.
    if (ran) {
        input.clear_motion();
        input.clear_presses();
    }
}

void App::to_shelf()
{
    if (session) {
        show_message(end_session(game_library, *session));
        rebuild_rows();
        put_cursor_on(session->entry.id);
        // The thumbnail just written is read again.
        preview_id.reset();
    }
    restart_audio(audio_out);
    mode = UiMode::Leaving;
    mode_progress = 0;
}

void App::back()
{
    switch (mode) {
    case UiMode::Launching:
        actions.push_back(UiAction::Accept);
        break;
    case UiMode::Playing:
        actions.push_back(UiAction::Menu);
        break;
    default:
        actions.push_back(UiAction::Back);
        break;
    }
}

void App::stop()
{
    if (session) {
        // The leave animation has already ended the session.
        if (mode != UiMode::Leaving)
            end_session(game_library, *session);
        session.reset();
    }
    game_library.save();
    settings.save(game_library.dir);
}

void App::suspend()
{
    save_all();
    if (mode == UiMode::Playing) {
        menu_cursor = 0;
        mode = UiMode::MenuOpen;
        mode_progress = 0;
    }
}

void App::save_all()
{
    if (session)
        show_message(session->leave(game_library));
    game_library.save();
    settings.save(game_library.dir);
}

void App::save_settings()
{
    // The setting stays in use; quitting tries the file again.
    if (!settings.save(game_library.dir))
        show_toast("can't save the settings");
}

bool App::wants_mouse_capture() const
{
    return mode == UiMode::Playing && is_doom_running();
}

float App::fit_view(float w, float h)
{
    layout = h / std::max(display_scale, 0.5f) < 600 ? compact_layout : wide_layout;
    float scale = std::min(w / layout.size.x, h / layout.size.y);
    if (std::isnan(scale))
        scale = w / layout.size.x;
    view_scale = scale;
    view_offset = { (w - layout.size.x * scale) / 2, (h - layout.size.y * scale) / 2 };
    return scale;
}

}
