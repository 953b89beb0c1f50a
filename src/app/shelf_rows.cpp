/*
 * Builds the game shelf and maps its rows and columns to places on screen. Each row holds the
 * entry ids of one system group that has games. rebuild_rows regroups and sorts the library, then
 * measure_rows caches each row's tile sizes, running left edges and library indexes, which the
 * geometry functions read. Only the last row carries one extra slot past its ids, the Add slot.
 * tile_layout turns rows, per-row scroll and lifts into the tiles to draw, and shelf_slots gives
 * the scroll each row needs to keep the cursor's tile in view.
 */
#include "app/app.h"

#include "app/text_case.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <unordered_map>

namespace vorla::app {

using namespace vorla::core;

static constexpr SystemKind pc_systems[] = { SystemKind::Doom };
static constexpr SystemKind mega_drive_systems[] = { SystemKind::MegaDrive };
static constexpr SystemKind nes_systems[] = { SystemKind::Nes };
static constexpr SystemKind game_boy_systems[] = { SystemKind::GameBoy, SystemKind::GameBoyColor };

// Rows appear in this order; a system listed in no row gets no row.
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
// The Add slot's size, also used for any column past a row's measured ids and for ids no entry
// holds.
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
    // The id is copied before rows are cleared, because selected_id returns a view into the old
    // rows.
    std::optional<std::string> remembered;
    if (auto id = selected_id())
        remembered = std::string(*id);

    rows.clear();
    for (auto const& kind : row_kinds) {
        auto members = game_library.matching([&](Entry const& entry) { return row_has_system(kind.systems, entry); });
        // Empty groups are skipped, so a row's index need not match its index in row_kinds.
        if (members.empty())
            continue;
        struct Keyed {
            Entry const* entry;
            std::string lowered;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(members.size());
        // Titles are lowered once here rather than in every comparison.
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
    // row_scroll is indexed by row position: resize keeps the earlier offsets by index and gives
    // any added rows 0.
    row_scroll.resize(rows.size(), 0.0f);
    measure_rows();

    // The cursor goes to 0,0 and then onto the remembered id if some row still holds it.
    cursor_row = 0;
    cursor_col = 0;
    if (remembered)
        put_cursor_on(*remembered);
}

void App::measure_rows()
{
    // Each id's first entry, as a search of the library finds it, and how many entries share it.
    struct Holders {
        size_t first;
        uint32_t count;
    };
    auto const& entries = game_library.entries;
    std::unordered_map<std::string_view, Holders> holders;
    holders.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // try_emplace keeps the first index while every entry raises the count, so an id held by
        // entries 3 and 7 maps to {3, 2}.
        auto [found, inserted] = holders.try_emplace(entries[i].id, Holders { i, 0 });
        ++found->second.count;
    }

    m_row_geometry.clear();
    m_repeated_ids.clear();
    m_moving_lifts.clear();
    for (auto const& row : rows) {
        RowGeometry geometry;
        geometry.sizes.reserve(row.ids.size());
        geometry.starts.reserve(row.ids.size() + 1);
        geometry.entries.reserve(row.ids.size());
        float start = 0;
        for (auto const& id : row.ids) {
            auto found = holders.find(id);
            // An id no entry holds gets SIZE_MAX and is sized like the Add slot.
            size_t entry = found == holders.end() ? SIZE_MAX : found->second.first;
            auto size = entry == SIZE_MAX ? add_slot_size : system_tile_size(system_code(entries[entry]));
            geometry.sizes.push_back(size);
            geometry.starts.push_back(start);
            geometry.entries.push_back(entry);
            // Starts add width plus gap: tiles 104 and 78 wide give starts 0, 120 and then 214,
            // pushed after the loop.
            start += size.width + tile_gap;

            uint32_t slots = found == holders.end() ? 1 : found->second.count;
            // m_repeated_ids is cleared once for all rows, so a repeated id met again in any row
            // is skipped and its lift is listed once.
            if (slots > 1 && !m_repeated_ids.try_emplace(id, slots).second)
                continue; // its lift is already counted
            // Lifts of the ids still on the shelf go on moving until they come to rest at 0.
            if (auto lift = tile_lift.find(id); lift != tile_lift.end() && lift->second != 0)
                m_moving_lifts.push_back({ &lift->second, slots });
        }
        // This start, one past the last id, is where the Add slot begins, so starts always has one
        // more value than the row has ids.
        geometry.starts.push_back(start);
        m_row_geometry.push_back(std::move(geometry));
    }
}

uint32_t App::slots_holding(std::string const& id) const
{
    // Ids held by a single entry are never stored, so a missing id counts as 1.
    if (m_repeated_ids.empty())
        return 1;
    auto found = m_repeated_ids.find(id);
    return found == m_repeated_ids.end() ? 1 : found->second;
}

// Takes the first match from the top row down; on no match it returns false and leaves the cursor
// as it was.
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
    // Also empty when the cursor sits on the Add slot, one past the last id.
    if (cursor_row >= rows.size() || cursor_col >= rows[cursor_row].ids.size())
        return std::nullopt;
    return rows[cursor_row].ids[cursor_col];
}

size_t App::slot_count(size_t row) const
{
    if (row >= rows.size())
        return 0;
    // A row with 5 ids has 6 slots when it is the last row, otherwise 5.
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
    // Reached only for a value outside the listed enumerators, which then gets the Doom size.
    return { 100, 102 };
}

TileSize App::tile_size(size_t row, size_t col) const
{
    if (row >= m_row_geometry.size() || col >= m_row_geometry[row].sizes.size())
        return add_slot_size;
    return m_row_geometry[row].sizes[col];
}

float App::slot_left(size_t row, size_t col) const
{
    float x = layout.shelf_left + shelf_inset;
    // Unmeasured rows space every slot as Add slots: column 2 lies at x + 2 * 112.
    if (row >= m_row_geometry.size())
        return x + float(col) * (add_slot_size.width + tile_gap);
    // Past the ids every slot is as wide as the Add slot.
    auto const& starts = m_row_geometry[row].starts;
    size_t ids = starts.size() - 1;
    // With starts 0, 120, 214 there are 2 ids; column 2 gives x + 214 and column 4 gives x + 214 +
    // 2 * 112.
    if (col <= ids)
        return x + starts[col];
    return x + starts[ids] + float(col - ids) * (add_slot_size.width + tile_gap);
}

size_t App::nearest_slot(size_t row, float x) const
{
    size_t slots = slot_count(row);
    if (slots < 2)
        return 0;
    // Left edges rise from slot to slot: the nearest is one of the two around x.
    size_t above = 0;
    // Binary search for the first slot whose left edge is not below x, so above counts the edges
    // lying left of x.
    for (size_t count = slots; count > 0;) {
        size_t half = count / 2;
        if (slot_left(row, above + half) < x) {
            above += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    if (above == 0)
        return 0;
    if (above == slots)
        return slots - 1;
    // Ties go to the left slot: edges 0 and 112 with x at 56 give above - 1.
    return std::abs(slot_left(row, above - 1) - x) <= std::abs(slot_left(row, above) - x) ? above - 1 : above;
}

Entry const* App::slot_entry(size_t row, size_t col) const
{
    if (row >= rows.size() || col >= rows[row].ids.size())
        return nullptr;
    auto const& id = rows[row].ids[col];
    auto const& entries = game_library.entries;
    // The cached index is used only while it still points at an entry with this id; otherwise the
    // library is searched.
    size_t entry = row < m_row_geometry.size() && col < m_row_geometry[row].entries.size() ? m_row_geometry[row].entries[col] : SIZE_MAX;
    if (entry < entries.size() && entries[entry].id == id)
        return &entries[entry];
    return game_library.find(id);
}

float App::row_board_y(size_t row) const
{
    auto const& y = layout.row_y;
    // Rows sit one row_y[0]-to-row_y[1] step apart, shifted by shelf_scroll: with row_y 100, 250
    // and a scroll of 1, row 1 lies at 100.
    return y[0] + (float(row) - shelf_scroll) * (y[1] - y[0]);
}

bool App::row_visible(size_t row) const
{
    float y = row_board_y(row);
    // The visible band runs from row_y[0] to row_y[2], widened by the margin at both ends.
    return layout.row_y[0] - row_visible_margin <= y && y <= layout.row_y[2] + row_visible_margin;
}

// How far a slot's tile stands raised; the Add slot never is.
static float lift_height(App const& app, size_t row, size_t col)
{
    if (col >= app.rows[row].ids.size())
        return 0;
    auto found = app.tile_lift.find(app.rows[row].ids[col]);
    // A lift value scales tile_lift_height, so 0.5 raises a tile 8 units.
    return found == app.tile_lift.end() ? 0.0f : tile_lift_height * found->second;
}

// The slot from which a row is stepped through, its left edge found by adding whole
// widths one slot at a time from `x`: the last slot whose edge lies below `bound` (at most 0,
// so left of the shelf). Up to there every sum is exact, so jumping to it gives the edges
// that stepping from the first slot gives.
static size_t first_slot_to_step(std::span<float const> starts, float x, float bound)
{
    // Beyond 2^24 whole numbers are no longer exact in a float.
    if (!(x < 0 && x > -16777216.0f))
        return 0;
    // The trailing start (the Add slot) is left out, so the result is always an id slot.
    auto ids = starts.first(starts.size() - 1);
    // Rising starts make x + start < bound hold for a prefix, as partition_point requires.
    auto past = std::partition_point(ids.begin(), ids.end(), [&](float start) { return x + start < bound; });
    // With x at -300 and starts 0, 120, 214, the edges are -300, -180 and -86; all lie below a
    // bound of 0, so slot 2 is returned.
    return past == ids.begin() ? 0 : size_t(past - ids.begin()) - 1;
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
        size_t c = 0;
        if (r < m_row_geometry.size()) {
            auto const& starts = m_row_geometry[r].starts;
            // The bound is at most 0 and left of the shelf, so the jumped-to slot itself falls
            // outside and is skipped below.
            c = first_slot_to_step(starts, x, std::min(0.0f, layout.shelf_left - 1));
            if (c > 0)
                x += starts[c];
        }
        for (; c < slots; ++c) {
            auto size = tile_size(r, c);
            float left = x;
            // Every later slot lies further right.
            if (left > layout.shelf_right + 1)
                break;
            // x advances before the fit test, so a skipped tile still moves the next edge.
            x += size.width + tile_gap;
            // A tile only partly on the shelf, beyond one unit of slack at either end, is not
            // drawn.
            if (left < layout.shelf_left - 1 || left + size.width > layout.shelf_right + 1)
                continue;
            // y is the tile's top: the board line minus the height minus the lift.
            tiles.push_back({ r, c, left, board - size.height - lift_height(*this, r, c), size.width, size.height });
        }
    }
    return tiles;
}

DesignRect App::tile_place(size_t row, size_t col) const
{
    for (auto const& tile : tile_layout()) {
        if (tile.row == row && tile.col == col)
            return { tile.x, tile.y, tile.width, tile.height };
    }
    auto size = tile_size(row, col);
    float scroll = row < row_scroll.size() ? row_scroll[row] : 0.0f;
    // An undrawn tile is clamped onto the shelf horizontally and between the first and third row
    // lines vertically.
    float x = std::max(std::min(slot_left(row, col) - scroll, layout.shelf_right - size.width), layout.shelf_left);
    float board = std::max(std::min(row_board_y(row), layout.row_y[2]), layout.row_y[0]);
    return { x, board - size.height - lift_height(*this, row, col), size.width, size.height };
}

std::vector<float> shelf_slots(App const& app, std::span<size_t const> rows)
{
    std::vector<float> targets;
    targets.reserve(rows.size());
    for (size_t r : rows) {
        float target = r < app.row_scroll.size() ? app.row_scroll[r] : 0.0f;
        // Only the cursor's row moves; every other row keeps its current scroll.
        if (r == app.cursor_row && r < app.rows.size()) {
            float left = app.layout.shelf_left + shelf_inset;
            float right = app.layout.shelf_right - shelf_inset;
            float g = app.slot_left(r, app.cursor_col);
            float w = app.tile_size(r, app.cursor_col).width;
            // With insets giving left 22 and right 500, a 104-wide slot at 600 and a target of 0:
            // 704 exceeds 500, so the target becomes 204.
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
