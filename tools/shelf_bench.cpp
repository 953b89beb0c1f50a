// Speed of the shelf with many games. For each size it writes a library.json of that many
// games (NES, Game Boy and Mega Drive in turn, so three long rows; with --one-row all NES)
// and their copies in roms into a fresh data folder and prints, in microseconds of process time: the start-up
// (reading the library and building the front end), one frame (update and draw into a
// renderer without a GPU) with the cursor in the middle of a long row, one Up or Down
// between two long rows (the key and the update that carries it out), and one game imported
// in a batch of new games.
//
//   shelf-bench [--games N]... [--frames N] [--moves N] [--imports N] [--one-row]
//                                 defaults: games 10, 1000 and 10000; 300 frames, 200 moves, 20 imports

#include "bench_args.h"

#include "app/app.h"
#include "app/inbox.h"
#include "app/library.h"
#include "support/recording_backend.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <string_view>
#include <vector>

using namespace vorla;
using namespace vorla::app;

namespace {

// Process time, which a busy machine disturbs less than wall time; waits for the disk are
// not in it.
double microseconds_since(double start)
{
    return (tools::process_seconds() - start) * 1e6;
}

constexpr char const* words[] = { "Castle", "Quest", "Star", "River", "Night", "Robot", "Dragon", "Super", "Island", "Racer", "Moon", "Tower" };

// library.json with `count` games, their copies written into `dir`'s roms; titles from a
// small word list, so that many share words and their order takes the whole sort, and of one
// length at every size, so that the cartridges' labels cost the same to draw.
std::string library_of(fs::path const& dir, uint64_t count, bool one_row)
{
    std::vector<Entry> entries;
    entries.reserve(count);
    constexpr char const* systems[] = { "nes", "gb", "md" };
    for (uint64_t i = 0; i < count; ++i) {
        auto id = fmt::format("{:016x}", 0x1000 + i);
        uint64_t mix = i * 2654435761u;
        auto title = fmt::format("{} {} {:05}", words[mix % 12], words[(mix >> 8) % 12], i);
        char const* system = one_row ? "nes" : systems[i % 3];
        entries.push_back({ id, title, system, "", fmt::format("roms/{}.{}", id, system), false, 1, 0, 0 });
        test::write_file(dir / entries.back().file, id);
    }
    return library_json(entries);
}

std::unique_ptr<App> make_app(fs::path const& dir)
{
    AppParts parts { AudioOut::silent("bench"), InputState(nullptr), create_core, [] { return std::vector<fs::path> {}; } };
    return std::make_unique<App>(Library::load(dir, std::nullopt), std::move(parts));
}

void frame(App& app, Renderer& renderer, float& time)
{
    constexpr float dt = 1.0f / 60.0f;
    time += dt;
    app.update(dt);
    renderer.begin_frame(1920, 1080, time);
    app.draw(renderer);
}

// The smallest file identification calls NES, salted so each is another game.
std::vector<uint8_t> nes_image(uint64_t salt)
{
    std::vector<uint8_t> bytes(24, 0);
    std::copy_n("NES\x1A", 4, bytes.begin());
    for (size_t i = 0; i < 8; ++i)
        bytes[16 + i] = uint8_t(salt >> (8 * i));
    return bytes;
}

struct Figures {
    double start_up { 0 };
    double frame { 0 };
    double move { 0 };
    double import { 0 };
};

Figures measure(uint64_t games, bool one_row, uint64_t frames, uint64_t moves, uint64_t imports)
{
    test::TempFolder folder;
    test::write_file(folder.path / "library.json", library_of(folder.path, games, one_row));
    Figures figures;

    // The best of three: the first read warms the file cache.
    std::unique_ptr<App> app;
    figures.start_up = 1e30;
    for (int attempt = 0; attempt < 3; ++attempt) {
        app.reset();
        auto start = tools::process_seconds();
        app = make_app(folder.path);
        figures.start_up = std::min(figures.start_up, microseconds_since(start));
    }

    // The cursor in the middle of the NES row (the Game Boy row follows it), settled.
    size_t nes_row = one_row ? 1 : 2;
    app->cursor_row = nes_row;
    app->cursor_col = app->rows[nes_row].ids.size() / 2;
    test::RecordingRenderer recording;
    float time = 0;
    for (int i = 0; i < 240; ++i)
        frame(*app, recording.renderer, time);
    auto start = tools::process_seconds();
    for (uint64_t i = 0; i < frames; ++i)
        frame(*app, recording.renderer, time);
    figures.frame = microseconds_since(start) / double(std::max<uint64_t>(frames, 1));

    // Between the NES row and its neighbour (Game Boy, or the PC row of one game).
    size_t other_row = one_row ? 0 : 3;
    bool down = other_row > nes_row;
    double moving = 0;
    for (uint64_t i = 0; i < moves; ++i) {
        auto key = (i % 2 == 0) == down ? core::Key::Down : core::Key::Up;
        start = tools::process_seconds();
        app->key(key, true, false, false);
        app->key(key, false, false, false);
        app->update(1.0f / 60.0f);
        moving += microseconds_since(start);
        if (app->cursor_row != ((i % 2 == 0) ? other_row : nes_row)) {
            std::fprintf(stderr, "the cursor did not move between rows\n");
            std::exit(1);
        }
    }
    figures.move = moving / double(std::max<uint64_t>(moves, 1));

    std::vector<InboxItem> items;
    for (uint64_t i = 0; i < imports; ++i)
        items.push_back({ fmt::format("new {}.nes", i), nes_image(0xABC000 + i) });
    start = tools::process_seconds();
    app->import_items(std::move(items));
    figures.import = microseconds_since(start) / double(std::max<uint64_t>(imports, 1));
    if (app->game_library.entries.size() != 1 + games + imports) {
        std::fprintf(stderr, "the imports were not all added: %s\n", app->toast ? app->toast->text.c_str() : "");
        std::exit(1);
    }
    return figures;
}

}

int main(int argc, char** argv)
{
    bool one_row = tools::take_flag(argc, argv, "--one-row");
    uint64_t frames = tools::take_number(argc, argv, "--frames", 300);
    uint64_t moves = tools::take_number(argc, argv, "--moves", 200);
    uint64_t imports = tools::take_number(argc, argv, "--imports", 20);
    std::vector<uint64_t> sizes;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--games" && i + 1 < argc)
            sizes.push_back(std::strtoull(argv[++i], nullptr, 10));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (argc > 1 || std::ranges::count(sizes, 0u) != 0) {
        std::fprintf(stderr, "usage: shelf-bench [--games N]... [--frames N] [--moves N] [--imports N] [--one-row]\n");
        return 2;
    }
    if (sizes.empty())
        sizes = { 10, 1000, 10000 };

    std::printf("%s shelf; microseconds of process time each (load average %s)\n", one_row ? "one-row" : "three-row", tools::load_average().c_str());
    std::printf("%8s %12s %10s %12s %12s\n", "games", "start-up", "frame", "row move", "import");
    for (auto games : sizes) {
        auto figures = measure(games, one_row, frames, moves, imports);
        std::printf("%8llu %12.0f %10.1f %12.1f %12.0f\n", static_cast<unsigned long long>(games), figures.start_up, figures.frame,
            figures.move, figures.import);
        std::fflush(stdout);
    }
    return 0;
}
