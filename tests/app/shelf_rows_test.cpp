#include "app/app.h"
#include "app/text.h"
#include "app/text_case.h"
#include "app/wrap_text.h"
#include "support/app_harness.h"
#include "support/recording_backend.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unordered_map>

using namespace vorla::app;
using namespace vorla::core;
using namespace vorla::test;

namespace {

std::string id_of(int n)
{
    return fmt::format("{:016x}", 0x100 + n);
}

struct Game {
    char const* title;
    char const* system;
    uint64_t last_played { 0 };
};

// An App whose library holds `games` (ids by position) after the built-in DOOM entry.
struct ShelfOf : AppHarness {
    explicit ShelfOf(std::vector<Game> const& games)
    {
        for (size_t i = 0; i < games.size(); ++i)
            add_entry(id_of(int(i)), games[i].title, games[i].system, games[i].last_played);
        build();
        // The initial cursor is not what these tests look at.
        app->cursor_row = 0;
        app->cursor_col = 0;
    }

    std::vector<std::string> titles(size_t row) const
    {
        std::vector<std::string> out;
        for (auto const& id : app->rows[row].ids)
            out.push_back(app->game_library.find(id)->title);
        return out;
    }
    std::vector<std::string_view> labels() const
    {
        std::vector<std::string_view> out;
        for (auto const& row : app->rows)
            out.push_back(row.label);
        return out;
    }
};

using Titles = std::vector<std::string>;
using Labels = std::vector<std::string_view>;

}

TEST(ShelfRows, RowsBySystemInShelfOrder)
{
    ShelfOf only_doom({});
    EXPECT_EQ(only_doom.labels(), Labels { "PC" });
    EXPECT_EQ(only_doom.app->rows[0].ids, std::vector<std::string> { "doom-shareware" });
    EXPECT_EQ(only_doom.app->slot_count(0), 2u);

    ShelfOf mixed({ { "Handheld", "gb" }, { "Cart", "nes" }, { "Colour", "gbc" }, { "Odd", "snes" }, { "Blast", "md" } });
    EXPECT_EQ(mixed.labels(), (Labels { "PC", "MEGA DRIVE", "NES", "GAME BOY" }));
    EXPECT_EQ(mixed.titles(0), (Titles { "DOOM", "Odd" }));
    EXPECT_EQ(mixed.titles(3), (Titles { "Colour", "Handheld" }));
    EXPECT_EQ(mixed.app->row_scroll.size(), 4u);
    // An unknown system sits with DOOM and has its size.
    EXPECT_EQ(mixed.app->tile_size(0, 1), (TileSize { 100, 102 }));
    EXPECT_EQ(mixed.app->tile_size(1, 0), (TileSize { 94, 122 }));
    EXPECT_EQ(mixed.app->tile_size(2, 0), (TileSize { 104, 116 }));
    EXPECT_EQ(mixed.app->tile_size(3, 0), (TileSize { 78, 88 }));
    EXPECT_EQ(mixed.app->tile_size(3, 2), (TileSize { 96, 112 })); // the Add slot
}

TEST(ShelfRows, SortedByLastPlayedThenTitleIgnoringCase)
{
    struct Case {
        char const* what;
        std::vector<Game> games; // all NES, in library order
        Titles expected;
    };
    Case const cases[] = {
        { "played last first", { { "b", "nes", 5 }, { "a", "nes", 9 }, { "c", "nes", 0 } }, { "a", "b", "c" } },
        { "upper-case A before lower-case z", { { "zebra", "nes" }, { "Apple", "nes" } }, { "Apple", "zebra" } },
        { "titles equal but for case keep library order", { { "MARIO", "nes" }, { "mario", "nes" }, { "Mario", "nes" } }, { "MARIO", "mario", "Mario" } },
        { "a prefix first", { { "Mario 2", "nes" }, { "mario", "nes" } }, { "mario", "Mario 2" } },
        // A capital sigma at a word's end lowers to the final sigma: these two are equal.
        { "final sigma", { { "ΟΔΟΣ", "nes" }, { "οδος", "nes" } }, { "ΟΔΟΣ", "οδος" } },
        { "final sigma sorts before a medial one", { { "οδοσ", "nes" }, { "ΟΔΟΣ", "nes" } }, { "ΟΔΟΣ", "οδοσ" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        ShelfOf h(c.games);
        EXPECT_EQ(h.titles(1), c.expected);
    }
    EXPECT_EQ(lower_case("ΣΟΦΟΣ ΑΣ"), "σοφος ας");
    EXPECT_EQ(lower_case("İSTANBUL"), "i\u0307stanbul");
}

TEST(ShelfRows, RebuildKeepsTheCursorOnItsGame)
{
    ShelfOf h({ { "One", "nes" }, { "Two", "nes" } });
    auto& app = *h.app;
    app.put_cursor_on(id_of(1));
    EXPECT_EQ(app.cursor_col, 1u);
    app.game_library.entries[2].last_played = 99; // "Two" moves to the front
    app.rebuild_rows();
    EXPECT_EQ(app.selected_id(), id_of(1));
    EXPECT_EQ(app.cursor_col, 0u);

    app.game_library.entries.pop_back();
    app.rebuild_rows();
    EXPECT_EQ(app.cursor_row, 0u);
    EXPECT_EQ(app.cursor_col, 0u);
    EXPECT_EQ(app.rows.size(), 2u);
}

TEST(ShelfRows, LongRowScrollsOnlyAsFarAsTheSelectionNeeds)
{
    std::vector<Game> games(8, Game { "Cart", "nes" });
    ShelfOf h(games);
    auto& app = *h.app;
    auto visible_cols = [&] {
        std::vector<size_t> cols;
        for (auto const& tile : app.tile_layout())
            if (tile.row == 1)
                cols.push_back(tile.col);
        return cols;
    };
    // The shelf runs from 1215 to 1850; slots start at 1237, 120 apart: five fit wholly.
    EXPECT_EQ(visible_cols(), (std::vector<size_t> { 0, 1, 2, 3, 4 }));

    app.cursor_row = 1;
    app.cursor_col = 4;
    h.frames(60);
    EXPECT_EQ(app.row_scroll[1], 0.0f);
    // Slot 5 ends at 1941: the row scrolls until it ends 22 units inside the shelf.
    app.cursor_col = 5;
    h.frames(120);
    EXPECT_NEAR(app.row_scroll[1], 1941 - 1828, 0.01);
    EXPECT_EQ(visible_cols(), (std::vector<size_t> { 1, 2, 3, 4, 5 }));
    // Going back left scrolls back only when the tile would pass the left end.
    app.cursor_col = 1;
    h.frames(60);
    EXPECT_NEAR(app.row_scroll[1], 1941 - 1828, 0.01);
    app.cursor_col = 0;
    h.frames(120);
    EXPECT_NEAR(app.row_scroll[1], 0, 0.01);

    // The selected tile stands lifted by 16 on its board.
    auto tiles = app.tile_layout();
    auto selected = std::find_if(tiles.begin(), tiles.end(), [](ShelfTile const& t) { return t.row == 1 && t.col == 0; });
    ASSERT_NE(selected, tiles.end());
    EXPECT_NEAR(selected->y, 658 - 116 - 16, 0.01);
    EXPECT_NEAR(selected->x, 1237, 0.01);
}

// A launched cartridge flies from where its tile stands: from its tile when laid out, else
// from the nearest edge of the shelf (the row still scrolling to it, or not on view yet).
TEST(ShelfRows, LaunchStartsFromTheTilesPlaceOrTheShelfsEdge)
{
    std::vector<Game> games(8, Game { "Cart", "nes" });
    auto lift_of = [](App const& app) { return 16 * app.tile_lift.at(std::string(*app.selected_id())); };

    // Laid out: the tile's own rectangle, lift included.
    ShelfOf shown(games);
    shown.app->cursor_row = 1;
    shown.app->cursor_col = 2;
    shown.frames(5);
    // The launch comes before the frame's easing.
    float lift = lift_of(*shown.app);
    shown.press_key(Key::Enter);
    shown.frames(1);
    ASSERT_EQ(shown.app->mode, UiMode::Launching);
    EXPECT_EQ(shown.app->launch_rect, (DesignRect { 1477, 658 - 116 - lift, 104, 116 }));

    // Quick presses: slot 6 starts 1957 in while the row has hardly begun to scroll.
    ShelfOf quick(games);
    quick.app->cursor_row = 1;
    for (int i = 0; i < 6; ++i)
        quick.press_key(Key::Right);
    quick.frames(1);
    lift = lift_of(*quick.app);
    quick.press_key(Key::Enter);
    quick.frames(1);
    ASSERT_EQ(quick.app->mode, UiMode::Launching);
    EXPECT_GT(quick.app->row_scroll[1], 0.0f);
    EXPECT_EQ(quick.app->launch_rect, (DesignRect { 1850 - 104, 658 - 116 - lift, 104, 116 }));

    // Back to the first tile of a row scrolled to its end: the left edge.
    quick.app->mode = UiMode::Shelf;
    quick.app->session.reset();
    quick.frames(200);
    quick.app->cursor_col = 0;
    quick.app->launch();
    EXPECT_EQ(quick.app->launch_rect.x, 1215);

    // Started at once (as "--play" does) on a row below the three on view: the bottom board.
    ShelfOf rows({ { "Blast", "md" }, { "Cart", "nes" }, { "Pocket", "gb" } });
    rows.app->start_entry(id_of(2));
    ASSERT_EQ(rows.app->mode, UiMode::Launching);
    ASSERT_FALSE(rows.app->row_visible(3));
    EXPECT_EQ(rows.app->launch_rect, (DesignRect { 1237, 924 - 88, 78, 88 }));
}

TEST(ShelfRows, FourRowsShowThreeAtATime)
{
    ShelfOf h({ { "Blast", "md" }, { "Cart", "nes" }, { "Pocket", "gb" } });
    auto& app = *h.app;
    EXPECT_TRUE(app.row_visible(0));
    EXPECT_FALSE(app.row_visible(3));
    app.cursor_row = 3;
    h.frames(200);
    EXPECT_NEAR(app.shelf_scroll, 1.0f, 1e-4);
    EXPECT_FALSE(app.row_visible(0));
    EXPECT_TRUE(app.row_visible(1));
    EXPECT_TRUE(app.row_visible(3));
    EXPECT_NEAR(app.row_board_y(3), 924, 0.05);
}

TEST(ShelfRows, FitViewChoosesTheLayoutAndPlacesTheRoom)
{
    AppHarness h;
    h.build();
    auto& app = *h.app;
    struct Case {
        float w, h, display;
        bool compact;
        float scale;
        DesignPoint offset;
    };
    Case const cases[] = {
        { 1280, 720, 1.0f, false, 2.0f / 3.0f, { 0, 0 } },
        { 1280, 720, 1.5f, true, std::min(1280 / 1120.0f, 720 / 520.0f), { 0, (720 - 520 * (1280 / 1120.0f)) / 2 } },
        { 1920, 1200, 1.0f, false, 1.0f, { 0, 60 } },
    };
    for (auto const& c : cases) {
        app.display_scale = c.display;
        EXPECT_FLOAT_EQ(app.fit_view(c.w, c.h), c.scale);
        EXPECT_EQ(app.layout.compact, c.compact);
        EXPECT_FLOAT_EQ(app.view_scale, c.scale);
        EXPECT_FLOAT_EQ(app.view_offset.x, c.offset.x);
        EXPECT_FLOAT_EQ(app.view_offset.y, c.offset.y);
    }

    // Drawing a frame outside play fits the room to the renderer's screen; play leaves it.
    RecordingRenderer recording;
    app.display_scale = 1;
    recording.renderer.begin_frame(1920, 1200, 0);
    app.draw(recording.renderer);
    EXPECT_EQ(app.view_scale, 1.0f);
    EXPECT_EQ(app.view_offset, (DesignPoint { 0, 60 }));
    app.mode = UiMode::Playing;
    recording.renderer.begin_frame(640, 360, 0);
    app.draw(recording.renderer);
    EXPECT_EQ(app.view_scale, 1.0f);
}

namespace {

// A long shelf of every row kind, with an id on three slots (an imported game also twice in
// the games folder) and an unknown system; built directly, since no game is started.
struct LongShelf {
    TempFolder folder;
    std::optional<App> app;

    LongShelf()
    {
        Library library;
        library.dir = folder.path;
        library.entries.push_back(shareware_entry());
        constexpr char const* systems[] = { "nes", "gb", "md", "gbc", "nes", "snes" };
        for (int i = 0; i < 600; ++i) {
            auto id = id_of(i);
            library.entries.push_back({ id, fmt::format("Game {}", (i * 37) % 600), systems[i % 6], "", fmt::format("roms/{}.bin", id), false, 1, 0, 0 });
        }
        auto twice = library.entries[5];
        twice.builtin = true;
        twice.file = "/games/twice.nes";
        library.entries.push_back(twice);
        library.entries.push_back(twice);
        app.emplace(std::move(library), AppParts { AudioOut::silent("test"), InputState(nullptr), {}, [] { return std::vector<fs::path> {}; } });
    }
};

// The shelf as first defined: each tile's size found by searching the library, each slot's
// position summed from the row's start. The measured shelf must give exactly the same.
struct SearchedShelf {
    App const& app;
    std::vector<std::vector<TileSize>> sizes; // per row, per id

    explicit SearchedShelf(App const& shelf_app)
        : app(shelf_app)
    {
        for (auto const& row : app.rows) {
            sizes.emplace_back();
            for (auto const& id : row.ids) {
                auto const* entry = app.game_library.find(id);
                sizes.back().push_back(entry ? system_tile_size(system_code(*entry)) : TileSize { 96, 112 });
            }
        }
    }

    TileSize size(size_t row, size_t col) const
    {
        if (row >= sizes.size() || col >= sizes[row].size())
            return { 96, 112 };
        return sizes[row][col];
    }

    float left(size_t row, size_t col) const
    {
        float x = app.layout.shelf_left + 22;
        for (size_t c = 0; c < col; ++c)
            x += size(row, c).width + 16;
        return x;
    }

    size_t nearest(size_t row, float x) const
    {
        size_t best = 0;
        float best_distance = std::abs(left(row, 0) - x);
        float edge = left(row, 0);
        for (size_t c = 1; c < app.slot_count(row); ++c) {
            edge += size(row, c - 1).width + 16;
            if (std::abs(edge - x) < best_distance) {
                best = c;
                best_distance = std::abs(edge - x);
            }
        }
        return best;
    }

    std::vector<ShelfTile> layout() const
    {
        std::vector<ShelfTile> tiles;
        for (size_t r = 0; r < app.rows.size(); ++r) {
            if (!app.row_visible(r))
                continue;
            float board = app.row_board_y(r);
            float x = app.layout.shelf_left + 22 - app.row_scroll[r];
            for (size_t c = 0; c < app.slot_count(r); ++c) {
                auto box = size(r, c);
                float edge = x;
                x += box.width + 16;
                if (edge < app.layout.shelf_left - 1 || edge + box.width > app.layout.shelf_right + 1)
                    continue;
                float lift = 0;
                if (c < app.rows[r].ids.size()) {
                    auto found = app.tile_lift.find(app.rows[r].ids[c]);
                    lift = found == app.tile_lift.end() ? 0.0f : 16 * found->second;
                }
                tiles.push_back({ r, c, edge, board - box.height - lift, box.width, box.height });
            }
        }
        return tiles;
    }
};

}

TEST(ShelfGeometry, SizesPositionsAndRowMovesAreTheSearchedAndSummedOnes)
{
    LongShelf shelf;
    auto& app = *shelf.app;
    ASSERT_EQ(app.rows.size(), 4u);
    ASSERT_EQ(app.rows[2].ids.size(), 202u) << "the NES row holds the id of three slots";
    SearchedShelf searched(app);
    for (auto const& layout : { wide_layout, compact_layout }) {
        app.layout = layout;
        for (size_t r = 0; r < 5; ++r) {
            for (size_t c = 0; c < app.slot_count(r) + 3; ++c) {
                ASSERT_EQ(app.tile_size(r, c), searched.size(r, c)) << r << ", " << c;
                ASSERT_EQ(app.slot_left(r, c), searched.left(r, c)) << r << ", " << c;
            }
        }
    }

    // Up and Down from every slot land on the slot whose left edge is nearest, the lower on a tie.
    app.layout = wide_layout;
    for (size_t r = 0; r < app.rows.size(); ++r) {
        for (size_t c = 0; c < app.slot_count(r); ++c) {
            for (auto action : { UiAction::Up, UiAction::Down }) {
                app.cursor_row = r;
                app.cursor_col = c;
                size_t to = action == UiAction::Up ? (r == 0 ? 0 : r - 1) : std::min(r + 1, app.rows.size() - 1);
                size_t expected = to == r ? c : searched.nearest(to, searched.left(r, c));
                app.actions = { action };
                app.update(0);
                ASSERT_EQ(std::pair(app.cursor_row, app.cursor_col), std::pair(to, expected)) << r << ", " << c;
            }
        }
    }
}

TEST(ShelfGeometry, LaidOutTilesAreTheSteppedOnesAtAnyScroll)
{
    LongShelf shelf;
    auto& app = *shelf.app;
    app.cursor_row = 2;
    app.cursor_col = 7;
    for (int i = 0; i < 10; ++i)
        app.update(1.0f / 60);
    SearchedShelf searched(app);
    // Scrolls whose first slots fall far left of the shelf, just left of it and on it, whole
    // and with fractions that rounding must treat alike, and values past the rows' ends.
    std::vector<float> scrolls = { 0, 0.5f, 1, 22, 113, 113.37f, 236.877f, 250.3f, 1000.7f, 1236.999f, 1237.001f, 5000.25f,
        12345.678f, 24000, -3.3f, -700.1f, 1e6f + 0.5f, 3e7f };
    uint32_t seed = 12345;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1664525 + 1013904223;
        scrolls.push_back(float(seed % 2600000) / 100.0f);
    }
    for (auto const& layout : { wide_layout, compact_layout }) {
        app.layout = layout;
        for (float shelf_scroll : { 0.0f, 0.5f, 1.0f }) {
            app.shelf_scroll = shelf_scroll;
            for (float scroll : scrolls) {
                for (auto& value : app.row_scroll)
                    value = scroll;
                ASSERT_EQ(app.tile_layout(), searched.layout()) << "scroll " << scroll;
            }
        }
    }
}

// Lifts rise and fall as when every tile was eased on every frame, also after the rows are
// made anew and for the id on three slots, which eases once per slot.
TEST(ShelfGeometry, LiftsMoveAsWhenEveryTileIsEasedEveryFrame)
{
    LongShelf shelf;
    auto& app = *shelf.app;
    std::unordered_map<std::string, float> eased;
    auto twice = app.game_library.entries.back().id;
    Entry gone;
    uint32_t seed = 99;
    for (int frame = 0; frame < 1500; ++frame) {
        seed = seed * 1664525 + 1013904223;
        if (frame % 7 == 0)
            app.actions = { std::array { UiAction::Left, UiAction::Right, UiAction::Up, UiAction::Down, UiAction::Right }[seed % 5] };
        if (frame == 300)
            app.put_cursor_on(twice);
        // The selected game leaves the shelf, keeping its lift, and comes back.
        if (frame == 690)
            app.put_cursor_on(app.game_library.entries[3].id);
        if (frame == 700) {
            gone = app.game_library.entries[3];
            app.game_library.entries.erase(app.game_library.entries.begin() + 3);
            app.rebuild_rows();
        }
        if (frame == 800) {
            app.game_library.entries.push_back(gone);
            app.rebuild_rows();
        }
        if (frame == 900)
            app.mode = UiMode::Launching; // no tile is lifted outside the shelf
        if (frame == 1000)
            app.mode = UiMode::Shelf;
        // Large steps too: they move lifts that small ones leave where they are.
        float dt = frame % 50 == 0 ? 0.25f : 1.0f / 60;
        app.update(dt);
        float f = 1.0f - std::exp(-14.0f * dt);
        auto selected = app.mode == UiMode::Shelf ? app.selected_id() : std::nullopt;
        for (auto const& row : app.rows) {
            for (auto const& id : row.ids) {
                float& lift = eased[id];
                lift += ((selected && *selected == id ? 1.0f : 0.0f) - lift) * f;
            }
        }
        for (auto const& [id, lift] : eased) {
            auto found = app.tile_lift.find(id);
            ASSERT_EQ(found == app.tile_lift.end() ? 0.0f : found->second, lift) << "frame " << frame << ", " << id;
        }
    }
}

TEST(WrapText, GreedyLinesOfMeasuredWords)
{
    // Ten pixels per byte.
    MeasureText measure = [](std::string_view text) { return float(text.size()) * 10; };
    struct Case {
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    Case const cases[] = {
        { "", 100, {} },
        { " \t\n ", 100, {} },
        { "one two three", 70, { "one two", "three" } },
        { "one two three", 69, { "one", "two", "three" } },
        { "  lead  and   trail  ", 1000, { "lead and trail" } },
        { "a enormousword b", 50, { "a", "enormousword", "b" } },
        // No-break and ideographic spaces are white space too.
        { "x\u00A0y\u3000z", 30, { "x y", "z" } },
        { "caf\xC3\xA9 \xFF\xFE", 1000, { "caf\xC3\xA9 \xFF\xFE" } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(wrap_text(measure, c.text, c.width), c.lines) << c.text;

    // With the renderer's fonts: the width of two words decides.
    Text fonts;
    float both = fonts.measure(FONT_MEDIUM, 20, "wide words");
    EXPECT_EQ(wrap_text(fonts, FONT_MEDIUM, 20, "wide words", both), (std::vector<std::string> { "wide words" }));
    EXPECT_EQ(wrap_text(fonts, FONT_MEDIUM, 20, "wide words", both - 1), (std::vector<std::string> { "wide", "words" }));
}

TEST(WrapText, LongWordsBreakAndLinesStayWithinTheWidth)
{
    // Ten pixels per byte; the ellipsis is three bytes, thirty pixels.
    MeasureText measure = [](std::string_view text) { return float(text.size()) * 10; };
    struct Case {
        std::string text;
        float width;
        size_t max_lines;
        std::vector<std::string> lines;
    };
    Case const cases[] = {
        { "Supercalifragilistic", 50, 99, { "Super", "calif", "ragil", "istic" } },
        // A long word starts its own line; its last piece takes the next words as usual.
        { "to supercalifragilistic be", 60, 99, { "to", "superc", "alifra", "gilist", "ic be" } },
        // After a dash or underscore when that keeps at least half the piece.
        { "the-quick-brown-fox", 100, 99, { "the-quick-", "brown-fox" } },
        { "ab-cdefghijkl", 60, 99, { "ab-", "cdefgh", "ijkl" } },
        { "a-bcdefghijkl", 60, 99, { "a-bcde", "fghijk", "l" } },
        { "snake_case_file_name", 110, 99, { "snake_case_", "file_name" } },
        // Two-byte characters stay whole; one wider than the line stands alone.
        { "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 45, 99, { "\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9", "\xC3\xA9" } },
        { "abc", 5, 99, { "a", "b", "c" } },
        { "", 50, 99, {} },
        // At most so many lines: what is left over ends the last line in an ellipsis.
        { "Supercalifragilistic", 50, 2, { "Super", "ca\u2026" } },
        { "one two three four", 70, 1, { "one\u2026" } },
        { "one two three four", 100, 1, { "one two\u2026" } },
        { "one two three", 70, 2, { "one two", "three" } },
        { "one two three four", 70, 2, { "one two", "thre\u2026" } },
        { "one two", 20, 1, { "" } },
        { "one two", 1000, 3, { "one two" } },
    };
    for (auto const& c : cases) {
        auto lines = wrap_within(measure, c.text, c.width, c.max_lines);
        EXPECT_EQ(lines, c.lines) << c.text << " in " << c.width;
        for (auto const& line : lines)
            EXPECT_LE(measure(line), std::max(c.width, 10.0f)) << line;
    }
    EXPECT_TRUE(wrap_within(measure, "anything", 100, 0).empty());
    // Plain wrapping keeps whole words whole.
    EXPECT_EQ(wrap_text(measure, "Supercalifragilistic", 50), (std::vector<std::string> { "Supercalifragilistic" }));

    // A title of a million letters is cut after the lines kept, in few measurements.
    std::string huge(1'000'000, 'x');
    size_t measured = 0;
    MeasureText counting = [&](std::string_view text) {
        ++measured;
        return float(text.size()) * 10;
    };
    EXPECT_EQ(wrap_within(counting, huge, 100, 3), (std::vector<std::string> { "xxxxxxxxxx", "xxxxxxxxxx", "xxxxxxx\u2026" }));
    EXPECT_LT(measured, 200u);
}

TEST(WrapText, FitLineCutsBetweenCharactersWithAnEllipsis)
{
    // Ten pixels per byte; the ellipsis is three bytes, thirty pixels.
    MeasureText measure = [](std::string_view text) { return float(text.size()) * 10; };
    struct Case {
        std::string text;
        float width;
        std::string line;
    };
    Case const cases[] = {
        { "Hill Walk", 90, "Hill Walk" },
        { "Hill Walker", 100, "Hill Wa\u2026" },
        // White space before the cut goes.
        { "Hill Walk", 89, "Hill\u2026" },
        // A two-byte character is kept whole or not at all.
        { "caf\xC3\xA9 au lait", 80, "caf\xC3\xA9\u2026" },
        { "caf\xC3\xA9 au lait", 79, "caf\u2026" },
        { "Hill Walk", 30, "\u2026" },
        { "Hill Walk", 29, "" },
        { "", 0, "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(fit_line(measure, c.text, c.width), c.line) << c.text << " in " << c.width;
}
