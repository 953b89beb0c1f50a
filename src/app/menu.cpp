/*
 * Builds the pause menu's item list, labels and actions, and maps screen points back to menu rows.
 * menu_items decides which entries exist and in what order. menu_label, activate_menu_item and
 * menu_item_at all work from that same list, so a row index only means the same item while the
 * session, its save-state support and the DOOM check stay unchanged. Screen filter choices are
 * stored separately for GameBoy and GameBoyColor sessions and for every other system.
 */
#include "app/app.h"

#include <fmt/format.h>

namespace vorla::app {

using namespace vorla::core;

// Row order here is the index order used by menu_item_at and by menu_cursor in drawing. Screen is
// pushed in both branches so it always follows the save-state entries when they exist.
MenuItems App::menu_items() const
{
    MenuItems items;
    items.push(MenuItem::Resume);
    if (session && session->supports_save_states()) {
        items.push(MenuItem::SaveState);
        items.push(MenuItem::LoadState);
        items.push(MenuItem::Screen);
        items.push(MenuItem::RunAhead);
    } else {
        items.push(MenuItem::Screen);
    }
    // DOOM's own reset would only open its menu.
    if (!is_doom_running())
        items.push(MenuItem::Reset);
    // PutBack is always the last row.
    items.push(MenuItem::PutBack);
    return items;
}

static bool is_handheld(SystemKind kind)
{
    return kind == SystemKind::GameBoy || kind == SystemKind::GameBoyColor;
}

uint8_t App::screen_filter() const
{
    // Without a session the general filter is used, so the label matches what activate_menu_item
    // toggles.
    return session && is_handheld(session->info.system_kind) ? settings.handheld_filter : settings.filter;
}

static std::string_view filter_name(uint8_t filter)
{
    // Any value above 1 reads as CRT.
    switch (filter) {
    case 0: return "Sharp";
    case 1: return "Scanlines";
    default: return "CRT";
    }
}

std::string App::menu_label(MenuItem item) const
{
    switch (item) {
    case MenuItem::Resume: return "Resume";
    case MenuItem::SaveState: return "Save state";
    case MenuItem::LoadState: return "Load state";
    case MenuItem::Screen: return fmt::format("Screen: {}", filter_name(screen_filter()));
    case MenuItem::RunAhead: return fmt::format("Run-ahead: {}", settings.run_ahead ? "on (less lag)" : "off");
    case MenuItem::Reset: return "Reset";
    case MenuItem::PutBack: return "Put it back on the shelf";
    }
    // Reached only if item holds a value outside the listed cases.
    return {};
}

void App::activate_menu_item(MenuItem item)
{
    // Closing starts a transition with progress reset to zero, which menu_opacity fades out.
    auto close_menu = [this] {
        mode = UiMode::MenuClosing;
        mode_progress = 0;
    };
    switch (item) {
    case MenuItem::Resume:
        close_menu();
        break;
    case MenuItem::SaveState:
        if (session) {
            // A save that did not reach the disk says so rather than claiming success.
            auto saved = session->save_slot(game_library, menu_state_slot);
            show_toast(saved ? std::string("State saved") : saved.error());
        }
        break;
    // A failed load shows its error and leaves the menu open; only a successful load closes it.
    case MenuItem::LoadState:
        if (session) {
            auto loaded = session->load_slot(game_library, menu_state_slot);
            if (!loaded) {
                show_toast(loaded.error());
                break;
            }
            show_toast("State loaded");
            close_menu();
        }
        break;
    case MenuItem::Screen: {
        // CRT, Scanlines, Sharp, CRT again.
        uint8_t& filter = session && is_handheld(session->info.system_kind) ? settings.handheld_filter : settings.filter;
        // Adding 2 mod 3 steps downward: 2 (CRT) becomes 1 (Scanlines), 1 becomes 0 (Sharp), and 0
        // wraps to 2 (CRT).
        filter = uint8_t((unsigned(filter) + 2) % 3);
        save_settings();
        break;
    }
    case MenuItem::RunAhead:
        settings.run_ahead = !settings.run_ahead;
        save_settings();
        break;
    case MenuItem::Reset:
        if (session)
            session->reset(ResetKind::Soft);
        // The menu closes even when there is no session to reset.
        close_menu();
        break;
    case MenuItem::PutBack:
        to_shelf();
        break;
    }
}

MenuGeometry menu_geometry(SceneLayout const& layout)
{
    // The scale is the current screen height over the wide layout's, so a screen half as tall
    // gives 0.5.
    return { layout.tv_screen, layout.tv_screen.h / wide_layout.tv_screen.h };
}

std::optional<size_t> App::menu_item_at(float x, float y) const
{
    auto geometry = menu_geometry(layout);
    auto items = menu_items();
    // The returned value is an index into menu_items, not a MenuItem value.
    for (size_t k = 0; k < items.size(); ++k) {
        if (geometry.row(k).contains(x, y))
            return k;
    }
    return std::nullopt;
}

}
