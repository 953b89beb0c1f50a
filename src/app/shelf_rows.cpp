#include "app/app.h"

#include "app/text_case.h"

#include <algorithm>

namespace vorla::app {

using namespace vorla::core;

static constexpr SystemKind pc_systems[] = { SystemKind::Doom };
static constexpr SystemKind mega_drive_systems[] = { SystemKind::MegaDrive };
static constexpr SystemKind nes_systems[] = { SystemKind::Nes };
static constexpr SystemKind game_boy_systems[] = { SystemKind::GameBoy, SystemKind::GameBoyColor };

static constexpr RowKind row_kinds[] = {
    { "PC", pc_systems },
    { "MEGA DRIVE", mega_drive_systems },
    { "NES", nes_systems },
    { "GAME BOY", game_boy_systems },
};

// Tiles stand this far in from the shelf's left end and are this far apart.
static constexpr float shelf_inset = 22;
static constexpr float tile_gap = 16;
// Lifting a selected tile raises it this many units.
static constexpr float tile_lift_height = 16;
// Rows this far past the first or last board position still count as on view.
static constexpr float row_visible_margin = 10;
static constexpr TileSize add_slot_size { 96, 112 };

std::span<RowKind const> shelf_row_kinds()
{
    return row_kinds;
}

bool row_has_system(std::span<SystemKind const> systems, Entry const& entry)
{
    return std::ranges::find(systems, system_code(entry)) != systems.end();
}

void App::rebuild_rows()
{
    std::optional<std::string> remembered;
    if (auto id = selected_id())
        remembered = std::string(*id);

    rows.clear();
    for (auto const& kind : row_kinds) {
        auto members = game_library.matching([&](Entry const& entry) { return row_has_system(kind.systems, entry); });
        if (members.empty())
            continue;
        struct Keyed {
            Entry const* entry;
            std::string lowered;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(members.size());
        for (Entry const& entry : members)
            keyed.push_back({ &entry, lower_case(entry.title) });
        // Played last first; then by title, ignoring case; otherwise library order.
        std::ranges::stable_sort(keyed, [](Keyed const& a, Keyed const& b) {
            if (a.entry->last_played != b.entry->last_played)
                return a.entry->last_played > b.entry->last_played;
            return a.lowered < b.lowered;
        });
        ShelfRow row { {}, kind.label };
        for (auto const& member : keyed)
            row.ids.push_back(member.entry->id);
        rows.push_back(std::move(row));
    }
    row_scroll.resize(rows.size(), 0.0f);

    cursor_row = 0;
    cursor_col = 0;
    if (remembered)
        put_cursor_on(*remembered);
}

bool App::put_cursor_on(std::string_view id)
{
    for (size_t r = 0; r < rows.size(); ++r) {
        auto const& ids = rows[r].ids;
        auto found = std::ranges::find(ids, id);
        if (found != ids.end()) {
            cursor_row = r;
            cursor_col = size_t(found - ids.begin());
            return true;
        }
    }
    return false;
}

std::optional<std::string_view> App::selected_id() const
{
    if (cursor_row >= rows.size() || cursor_col >= rows[cursor_row].ids.size())
        return std::nullopt;
    return rows[cursor_row].ids[cursor_col];
}

size_t App::slot_count(size_t row) const
{
    if (row >= rows.size())
        return 0;
    return rows[row].ids.size() + (row + 1 == rows.size() ? 1 : 0);
}

TileSize system_tile_size(SystemKind kind)
{
    switch (kind) {
    case SystemKind::Nes: return { 104, 116 };
    case SystemKind::GameBoy:
    case SystemKind::GameBoyColor: return { 78, 88 };
    case SystemKind::MegaDrive: return { 94, 122 };
    case SystemKind::Doom: return { 100, 102 };
    }
    return { 100, 102 };
}

TileSize App::tile_size(size_t row, size_t col) const
{
    if (row >= rows.size() || col >= rows[row].ids.size())
        return add_slot_size;
    auto const* entry = game_library.find(rows[row].ids[col]);
    return entry ? system_tile_size(system_code(*entry)) : add_slot_size;
}

float App::slot_left(size_t row, size_t col) const
{
    float x = layout.shelf_left + shelf_inset;
    for (size_t c = 0; c < col; ++c)
        x += tile_size(row, c).width + tile_gap;
    return x;
}

float App::row_board_y(size_t row) const
{
    auto const& y = layout.row_y;
    return y[0] + (float(row) - shelf_scroll) * (y[1] - y[0]);
}

bool App::row_visible(size_t row) const
{
    float y = row_board_y(row);
    return layout.row_y[0] - row_visible_margin <= y && y <= layout.row_y[2] + row_visible_margin;
}

std::vector<ShelfTile> App::tile_layout() const
{
    std::vector<ShelfTile> tiles;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!row_visible(r))
            continue;
        float board = row_board_y(r);
        float scroll = r < row_scroll.size() ? row_scroll[r] : 0.0f;
        float x = layout.shelf_left + shelf_inset - scroll;
        size_t slots = slot_count(r);
        for (size_t c = 0; c < slots; ++c) {
            auto size = tile_size(r, c);
            float left = x;
            x += size.width + tile_gap;
            if (left < layout.shelf_left - 1 || left + size.width > layout.shelf_right + 1)
                continue;
            float lift = 0;
            if (c < rows[r].ids.size()) {
                auto found = tile_lift.find(rows[r].ids[c]);
                if (found != tile_lift.end())
                    lift = tile_lift_height * found->second;
            }
            tiles.push_back({ r, c, left, board - size.height - lift, size.width, size.height });
        }
    }
    return tiles;
}

std::vector<float> shelf_slots(App const& app, std::span<size_t const> rows)
{
    std::vector<float> targets;
    targets.reserve(rows.size());
    for (size_t r : rows) {
        float target = r < app.row_scroll.size() ? app.row_scroll[r] : 0.0f;
        if (r == app.cursor_row && r < app.rows.size()) {
            float left = app.layout.shelf_left + shelf_inset;
            float right = app.layout.shelf_right - shelf_inset;
            float g = app.slot_left(r, app.cursor_col);
            float w = app.tile_size(r, app.cursor_col).width;
            if (left > g - target)
                target = g - left;
            else if (right < g + w - target)
                target = g + w - right;
        }
        targets.push_back(target);
    }
    return targets;
}

}
