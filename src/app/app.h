#pragma once

// The front end: the library on its shelf, the cursor, the settings, the input, the touch
// controls, the audio output, the toast, the pause menu and at most one running game. The
// window shell and the screenshot runner drive it. Input handlers only queue actions (a tap
// on the shelf aside); the next update carries them out according to the mode.

#include "app/audio_out.h"
#include "app/core_factory.h"
#include "app/front_end.h"
#include "app/input_state.h"
#include "app/library.h"
#include "app/scene_layout.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/touch_controls.h"
#include "app/ui_action.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorla::app {

enum class UiMode : uint32_t { Shelf = 0, Launching = 1, Playing = 2, MenuOpening = 3, MenuOpen = 4, MenuClosing = 5, Leaving = 6 };

// What is written over the game while it plays.
enum class Overlay : uint8_t { None = 0, Fast = 1, Rewind = 2, RewindEnd = 3 };

enum class MenuItem : uint8_t { Resume = 0, SaveState = 1, LoadState = 2, Screen = 3, RunAhead = 4, Reset = 5, PutBack = 6 };

inline constexpr float toast_seconds = 3.0f;
// The timed modes, in seconds.
inline constexpr float launch_seconds = 0.95f;
inline constexpr float menu_open_seconds = 0.32f;
inline constexpr float menu_close_seconds = 0.32f;
inline constexpr float leave_seconds = 0.45f;
// The game's first frames run while the launch animation is still on screen.
inline constexpr float launch_play_from = 0.35f;
// The pause menu's save and load items use this state slot.
inline constexpr uint32_t menu_state_slot = 1;

struct Toast {
    std::string text;
    float time_left { 0 };
};

struct PendingRemove {
    std::string id;
    float time_left { 0 };
};

// A touch on the shelf or in the menu, from its start until the finger lifts.
struct Press {
    uint64_t id { 0 };
    float x { 0 };
    float y { 0 };
};

struct ShelfRow {
    std::vector<std::string> ids; // display order
    std::string_view label;
};

struct TileSize {
    float width { 0 };
    float height { 0 };
    bool operator==(TileSize const&) const = default;
};

// One tile wholly on the shelf, in design units.
struct ShelfTile {
    size_t row { 0 };
    size_t col { 0 };
    float x { 0 };
    float y { 0 };
    float width { 0 };
    float height { 0 };
    bool operator==(ShelfTile const&) const = default;
};

// The pause menu's items for the running game; at most seven, so no list is allocated for it.
struct MenuItems {
    std::array<MenuItem, 7> items {};
    size_t count { 0 };

    void push(MenuItem item) { items[count++] = item; }
    size_t size() const { return count; }
    MenuItem operator[](size_t index) const { return items[index]; }
    MenuItem const* begin() const { return items.data(); }
    MenuItem const* end() const { return items.data() + count; }
};

// Where the pause menu stands on the television screen, in design units. Its measures are
// made for the wide room's screen and shrink with a smaller screen, so that every row and
// the hint stay on the glass of the compact room too.
struct MenuGeometry {
    DesignRect screen;
    float scale { 1 };

    // A length of the wide room's menu on this screen.
    float at(float length) const { return length * scale; }
    float label_left() const { return screen.x + at(54); }
    float row_top(size_t k) const { return screen.y + at(66 + 42 * float(k)); }
    // The row that reacts to a pointer.
    DesignRect row(size_t k) const { return { label_left(), row_top(k), screen.w - 2 * at(54), at(40) }; }
};
MenuGeometry menu_geometry(SceneLayout const&);

// The folders the game search looks through, in order: Downloads, Desktop, Documents (those
// the system can name).
using SearchFolders = std::function<std::vector<fs::path>()>;
std::vector<fs::path> game_search_folders();
// The toast for what a search did: the games it found and added, and those it could not add
// and why.
std::string search_report(SearchResult const&);

// What the App is built from besides the library; tests hand in a silent output, pads of
// their own, a core factory and search folders.
struct AppParts {
    AudioOut audio;
    InputState input;
    CoreFactory factory { create_core };
    SearchFolders search_folders { game_search_folders };
};

// The gain that reaches the device for a volume setting: the setting is kept as read, but a
// hand-edited value outside 0..1 (or not a number) must not turn the output into noise.
float audio_gain(float volume);

class App final : public FrontEnd {
public:
    // Reads settings.json, opens the default audio device and the gamepads.
    static std::unique_ptr<App> create(Library library);
    App(Library library, AppParts parts);
    App(App const&) = delete;
    App& operator=(App const&) = delete;

    // One frame: the queued actions, the mode's timers and one step of the running game.
    void update(float dt) override;
    // Draws the frame: the game while it plays, otherwise the room through the camera, with
    // the pause menu or the shelf's panel and hints, and the toast over everything. Copies
    // the game's picture and the selected game's thumbnail into their textures.
    void draw(Renderer&) override;
    // A paper card pinned at its top, in design units.
    static void draw_pinned_card(Renderer&, DesignRect);
    void draw_toast(Renderer&) const;

    // Opens the entry under the cursor, or asks for the add-games dialog on the Add slot.
    void launch();
    // The "--play" start: the cursor goes to the first tile holding the id and the game
    // starts; an id on no shelf does nothing.
    void start_entry(std::string const& id) override;
    // One frame of play: input, rewind or fast-forward, the session's frames, the battery.
    void step_game(float dt);
    // Ends the session (its files written, play time counted) and starts the leave animation.
    void to_shelf();
    void show_toast(std::string text) override;

    // Input (app_keys.cpp).
    void key(core::Key, bool pressed, bool repeat, bool alt) override;
    void wheel(int32_t steps) override;
    void tap(float x, float y) override;
    void pointer_down(uint64_t id, float x, float y) override;
    void pointer_move(uint64_t id, float x, float y) override;
    void pointer_up(uint64_t id, float x, float y) override;
    // The platform's back key.
    void back() override;
    InputState* input_state() override { return &input; }
    void poll_pads() override { input.poll_pads(); }
    void set_input_mode(InputMode mode) override { input.input_mode = mode; }

    // The name of the key or pad button bound to a core button, for hints.
    static std::string binding_label(ControlProfile const&, core::Button, bool pad);
    // One label per button; pad names unless the keyboard was used last.
    static std::vector<std::string> binding_labels(std::span<uint8_t const> buttons, ControlProfile const&, InputMode);

    // The pause menu (menu.cpp).
    MenuItems menu_items() const;
    void activate_menu_item(MenuItem);
    std::string menu_label(MenuItem) const;
    // The item whose row holds a design point, by list index.
    std::optional<size_t> menu_item_at(float x, float y) const;
    // The filter the Screen item steps and the game is drawn with: the handheld one while a
    // Game Boy game runs.
    uint8_t screen_filter() const;

    // Imports, removal and the game search (imports_ui.cpp).
    void import_paths(std::vector<fs::path> const& paths) override;
    void import_items(std::vector<InboxItem> items) override;
    // One toast for a batch: the additions and the games not kept, else the games not kept,
    // else the last failure, else the last file already on the shelf. The cursor goes to the
    // first game added.
    void report_imports(std::vector<ImportResult> const& results);

    // The shelf (shelf_rows.cpp).
    void rebuild_rows();
    TileSize tile_size(size_t row, size_t col) const;
    // The tiles wholly on the shelf, rows in order, columns in order within a row.
    std::vector<ShelfTile> tile_layout() const;
    // Where a slot's tile stands now: as laid out, or, when it is not wholly on the shelf
    // (the row still scrolling, or off view), at the nearest edge of the shelf.
    DesignRect tile_place(size_t row, size_t col) const;
    // Slots of a row: its ids, plus the Add slot on the last row.
    size_t slot_count(size_t row) const;
    // The left edge of a slot with the row unscrolled.
    float slot_left(size_t row, size_t col) const;
    // The slot of a row whose unscrolled left edge is nearest x; the lower one on a tie.
    size_t nearest_slot(size_t row, float x) const;
    // The library entry of a slot's id; none on the Add slot or for an id without an entry.
    Entry const* slot_entry(size_t row, size_t col) const;
    // The y of a row's board (the tiles' bottom edge) at the current shelf scroll.
    float row_board_y(size_t row) const;
    bool row_visible(size_t row) const;
    // The id under the cursor; none on the Add slot.
    std::optional<std::string_view> selected_id() const;
    // Puts the cursor on the first position holding the id; false when it is on no row.
    bool put_cursor_on(std::string_view id);

    // Lays the touch controls out over a target of w x h pixels for the running game.
    void lay_out_touch_controls(float w, float h);

    // The design-to-window fit of the room for a window of w x h pixels: chooses the layout
    // table, stores `view_scale` and `view_offset` for the pointer and returns the scale.
    float fit_view(float w, float h);

    // Ends the running game and saves library and settings: the window closes.
    void stop() override;
    // The window goes away for now: the game is saved without counting play time and comes
    // back paused in the pause menu.
    void suspend() override;
    void save_all() override;
    void set_display_scale(float scale) override { display_scale = scale; }
    bool fullscreen_setting() const override { return settings.fullscreen; }
    void save_settings() override;
    bool wants_mouse_capture() const override;
    std::optional<bool> take_fullscreen_request() override { return std::exchange(fullscreen_request, std::nullopt); }
    std::optional<std::string> take_relaunch_id() override { return std::exchange(relaunch_id, std::nullopt); }
    bool take_add_games_request() override { return std::exchange(add_games_requested, false); }

    bool is_doom_running() const { return session && session->info.system_kind == core::SystemKind::Doom; }

    AudioOut audio_out;
    std::optional<Toast> toast;
    std::optional<PendingRemove> pending_remove;
    size_t cursor_row { 0 };
    // On the last row the value equal to its id count is the Add slot.
    size_t cursor_col { 0 };
    // Where the launched tile stood, where the launch animation starts: at the shelf's edge
    // when the tile was not wholly on view.
    DesignRect launch_rect;
    // Selection lift of each tile, 0 to 1; ids that left the shelf keep their value. Never
    // erased from: the lifts still moving are kept by address.
    std::unordered_map<std::string, float> tile_lift;
    InputState input;
    size_t menu_cursor { 0 };
    Settings settings;
    UiMode mode { UiMode::Shelf };
    float mode_progress { 0 };
    SceneLayout layout { wide_layout };
    // Lives from a successful launch until the leave animation ends.
    std::optional<Session> session;
    std::optional<std::string> preview_id;
    std::optional<std::string> relaunch_id;
    TouchControls touch_controls;
    Library game_library;
    std::vector<ShelfRow> rows;
    std::vector<float> row_scroll; // one per row, design units
    std::vector<UiAction> actions;
    std::optional<Press> press;
    float shelf_scroll { 0 }; // in rows
    float view_scale { 1 };
    DesignPoint view_offset;
    // The render target of the last frame drawn, in pixels: a touch is matched against the
    // controls laid out for it.
    std::array<float, 2> target_size {};
    float display_scale { 1 };
    Overlay overlay { Overlay::None };
    std::optional<bool> fullscreen_request;
    bool preview_ready { false };
    bool add_games_requested { false };

private:
    void update_shelf(std::span<UiAction const>);
    void update_menu(std::span<UiAction const>);
    void animate(float dt);
    void shelf_action(UiAction);
    void move_row(size_t to_row);
    void remove_selected();
    void find_games();
    void start_failed(Entry const&, std::string const& message);
    void show_message(std::optional<std::string> message);

    // A row's slots measured when the rows are made, so that no frame or key walks the
    // library or sums a row: each id's tile size, where each slot starts counted from the
    // row's first, and the id's first library entry.
    struct RowGeometry {
        std::vector<TileSize> sizes;  // one per id
        std::vector<float> starts;    // one per id, then the end of the last id's slot
        std::vector<size_t> entries;  // one per id
    };
    // A lift that is not 0, or is to rise: the only ones that move. An id on several slots
    // eases once per slot.
    struct MovingLift {
        float* value;
        uint32_t slots;
    };
    void measure_rows();
    uint32_t slots_holding(std::string const& id) const;

    std::vector<RowGeometry> m_row_geometry; // one per row
    std::unordered_map<std::string, uint32_t> m_repeated_ids; // ids on more than one slot
    std::vector<MovingLift> m_moving_lifts;
    CoreFactory m_factory;
    SearchFolders m_search_folders;
    std::vector<UiAction> m_frame_actions; // the queue being carried out, kept for its capacity
    // The mode each key last went down in; its repeats act only there.
    std::array<UiMode, core::key_count> m_key_modes {};
};

// Library::load over a data folder, then the App over it: what the window and the screenshot
// mode build.
FrontEndFactory app_factory();

// The fixed rows of the shelf, top to bottom, with the systems each takes.
struct RowKind {
    std::string_view label;
    std::span<core::SystemKind const> systems;
};
std::span<RowKind const> shelf_row_kinds();

bool row_has_system(std::span<core::SystemKind const> systems, Entry const&);

// The box of a system's cartridge on the shelf, in design units.
TileSize system_tile_size(core::SystemKind);

// The scroll each row eases toward: the cursor's row scrolls just far enough to keep the
// selected tile 22 units inside each end of the shelf; the others keep their scroll.
std::vector<float> shelf_slots(App const&, std::span<size_t const> rows);

}
