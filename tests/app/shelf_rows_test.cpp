#include "app/app.h"
#include "app/text.h"
#include "app/text_case.h"
#include "app/wrap_text.h"
#include "support/app_harness.h"
#include "support/recording_backend.h"

#include <algorithm>
#include <fmt/format.h>
#include <gtest/gtest.h>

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

TEST(ShelfRows, LaunchFromATileOutOfViewStartsFromAZeroRectangle)
{
    std::vector<Game> games(8, Game { "Cart", "nes" });
    ShelfOf h(games);
    auto& app = *h.app;
    app.cursor_row = 1;
    app.cursor_col = 6;
    app.launch();
    EXPECT_EQ(app.mode, UiMode::Launching);
    EXPECT_EQ(app.launch_rect, DesignRect {});

    ShelfOf shown(games);
    shown.app->cursor_row = 1;
    shown.app->cursor_col = 2;
    shown.app->launch();
    EXPECT_EQ(shown.app->launch_rect, (DesignRect { 1477, 658 - 116, 104, 116 }));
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
