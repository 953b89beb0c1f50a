// A restless player of the whole front end on the real NES, Game Boy and Mega Drive cores,
// seeded: keys, pads and touches every few frames, games launched, paused, saved, loaded,
// reset, rewound, fast-forwarded and put back, games imported (damaged files among them) and
// removed, the player quit, killed and started again over the same data folder, and the
// folder's files damaged in between. Through it all no mode wedges, every file the player
// writes is whole, every game on the shelf has its copy, a start finds the shelf and the
// settings the last run left, a removed game stays gone, a play counts its time once and
// the heap stays flat.
//
// Every other seed keeps roms, saves and states on disks of their own, linked from the data
// folder, and takes one of those disks away now and then and brings it back later. While a
// disk is away nothing is made where its link leads, nothing that needs it is told as done,
// and once it is back every copy, battery file and state holds what the player last wrote.
//
// A run is paced by its own frames and nothing else. VORLA_RESTLESS_SEED gives the first
// seed, VORLA_RESTLESS_SEEDS how many runs follow from it, VORLA_RESTLESS_FRAMES the frames
// of each.

#include "app/app.h"
#include "app/thumbnail.h"
#include "gamedb/identify.h"
#include "gamedb/text.h"
#include "gamedb/zip.h"
#include "gb/rom_builder.h"
#include "md/rom_builder.h"
#include "support/app_harness.h"
#include "support/game_images.h"
#include "support/nes_program.h"
#include "support/play_time_window.h"
#include "support/recording_backend.h"
#include "support/seeded_random.h"
#include "support/shared_data.h"
#include "support/zip_builder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <regex>
#include <set>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RESTLESS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RESTLESS_ASAN 1
#endif
#if defined(RESTLESS_ASAN)
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vorla::app {

// Failures name the entries they compare.
void PrintTo(Entry const& entry, std::ostream* out) { *out << entry_line(entry); }

}

using namespace vorla::app;
using namespace vorla::core;
using namespace vorla::test;

namespace {

// The sanitizer build runs many times slower; it checks memory safety over a shorter run.
#if defined(VORLA_SANITIZE_BUILD)
constexpr uint64_t default_frames = 2000;
#else
constexpr uint64_t default_frames = 4000;
#endif

// The longest frame the run takes, in seconds.
constexpr float longest_frame = 0.1f;

// The heap in use, in bytes; 0 where it cannot be asked.
size_t heap_in_use()
{
#if defined(RESTLESS_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

struct Console {
    char const* name;
    char const* folder;    // under the test ROMs
    char const* extension; // of its games there
    uint64_t seed;
};

void PrintTo(Console const& console, std::ostream* out) { *out << console.name; }

constexpr Console consoles[] = {
    { "nes", "nes/homebrew", "nes", 1 },
    { "gb", "gb/homebrew", "gb", 2 },
    { "md", "md/homebrew", "bin", 3 },
};

std::vector<uint8_t> read_bytes(fs::path const& path)
{
    auto text = read_text(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

size_t text_hash(std::string const& text) { return std::hash<std::string> {}(text); }

// The games of a console in the shared test ROMs, in name order.
std::vector<fs::path> games_in(fs::path const& folder, std::string_view extension)
{
    std::vector<fs::path> games;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == fmt::format(".{}", extension))
            games.push_back(it->path());
    }
    std::sort(games.begin(), games.end());
    return games;
}

// The same game with a battery on its cartridge, so its saves folder gets a file too.
std::vector<uint8_t> with_battery(std::vector<uint8_t> bytes, std::string_view extension)
{
    if (extension == "nes" && bytes.size() > 16) {
        bytes[6] |= 0x02;
    } else if (extension == "gb" && bytes.size() > 0x150) {
        bytes[0x147] = 0x03; // MBC1 with RAM and battery
        bytes[0x149] = 0x02; // 8 KiB
        fix_header_checksum(bytes);
    } else if (bytes.size() > 0x1BC) {
        std::array<uint8_t, 12> sram { 'R', 'A', 0xF8, 0x20, 0x00, 0x20, 0x00, 0x01, 0x00, 0x20, 0x3F, 0xFF };
        std::copy(sram.begin(), sram.end(), bytes.begin() + 0x1B0);
    }
    return bytes;
}

// A game that adds one to its battery RAM all the time, so its battery file is written at
// every check.
std::vector<uint8_t> counting_game(std::string_view extension)
{
    if (extension == "nes") {
        // Turns the frame interrupt on; each one adds one at $6000.
        return program_image({ .reset = { 0xA9, 0x80, 0x8D, 0x00, 0x20, 0x4C, 0x05, 0xC0 }, .nmi = { 0xEE, 0x00, 0x60, 0x40 }, .battery = true });
    }
    if (extension == "gb") {
        // Cartridge RAM on, then INC (HL) at A000 over and over.
        static constexpr uint8_t program[] = { 0x3E, 0x0A, 0xEA, 0x00, 0x00, 0x21, 0x00, 0xA0, 0x34, 0x18, 0xFD };
        return build_image({ .type = 0x03, .ram_code = 0x02, .program = program });
    }
    MdRom rom;
    put_text(rom.bytes, 0x100, "SEGA MEGA DRIVE ");
    rom.sram(0xF8, 0x200001, 0x203FFF);
    rom.code(0x200, { 0x5239, 0x0020, 0x0001, 0x60F8 }); // addq.b #1,($200001); bra.s back
    return rom.bytes;
}

std::vector<uint8_t> noise(Random& random, size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = uint8_t(random.next());
    return bytes;
}

// What an import makes of a file, found the way the library finds it.
struct Game {
    std::string id;
    SystemKind system { SystemKind::Nes };
    std::vector<uint8_t> bytes;
};

std::optional<Game> game_of(std::string name, std::vector<uint8_t> bytes)
{
    if (auto inner = vorla::gamedb::unzip_game(bytes)) {
        name = inner->name;
        bytes = std::move(inner->bytes);
    }
    auto info = vorla::gamedb::identify(bytes, name);
    if (!info || bytes.size() > largest_game(info->system))
        return std::nullopt;
    return Game { info->short_id(), info->system, std::move(bytes) };
}

// A file the player may be handed.
struct Source {
    fs::path path;
    std::vector<uint8_t> bytes;
    std::optional<Game> game;
};

// The keys a player presses in a game: every console's buttons, the arrows and a few strays.
constexpr Key game_keys[] = { Key::Up, Key::Down, Key::Left, Key::Right, Key::Up, Key::Right, Key::Z, Key::X, Key::A,
    Key::S, Key::C, Key::J, Key::K, Key::L, Key::U, Key::I, Key::O, Key::Enter, Key::Space, Key::RShift, Key::Backspace,
    Key::Q, Key::W, Key::E, Key::D, Key::LShift };
constexpr Key shelf_keys[] = { Key::Up, Key::Down, Key::Left, Key::Right, Key::Left, Key::Right, Key::W, Key::A, Key::S,
    Key::D };
constexpr Key menu_keys[] = { Key::Up, Key::Down, Key::Down, Key::W, Key::S };

// The files of the data folder the player writes, by their path in it.
enum class FileKind : uint8_t { Library, History, Settings, Journal, Battery, Resume, Slot, Thumb, Copy, Other };

struct DataFile {
    FileKind kind { FileKind::Other };
    std::string id; // of the game it belongs to
};

DataFile data_file_of(std::string const& relative)
{
    static std::map<std::string, FileKind, std::less<>> const named {
        { "library.json", FileKind::Library },
        { "builtin-history.json", FileKind::History },
        { "settings.json", FileKind::Settings },
        { "library.journal", FileKind::Journal },
    };
    if (auto found = named.find(relative); found != named.end())
        return { found->second, {} };
    static std::regex const game_file("(saves|states|roms)/([0-9a-z-]+)\\.([0-9a-z]+)");
    std::smatch match;
    if (!std::regex_match(relative, match, game_file))
        return {};
    std::string folder = match[1], id = match[2], extension = match[3];
    if (folder == "roms")
        return { FileKind::Copy, id };
    if (folder == "saves" && extension == "sav")
        return { FileKind::Battery, id };
    if (folder == "states" && extension == "resume")
        return { FileKind::Resume, id };
    if (folder == "states" && extension == "thumb")
        return { FileKind::Thumb, id };
    if (folder == "states" && std::regex_match(extension, std::regex("state[0-9]+")))
        return { FileKind::Slot, id };
    return {};
}

// Stamps from the clock are above this (2001-09-09); the run's own count stays below it.
constexpr uint64_t clock_stamps = 1'000'000'000;
// The test moves each session's start this far back, so its end must count at least as much,
// and a session counted twice more than the session took.
constexpr auto session_shift = std::chrono::seconds(1000);

// The folders of the data folder that some seeds keep on disks of their own.
constexpr char const* linked_folders[] = { "roms", "saves", "states" };

size_t bytes_hash(std::span<uint8_t const> bytes) { return std::hash<std::string_view> {}(std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size())); }

struct Figures {
    uint64_t frames = 0;
    uint64_t launches = 0;
    uint64_t refused_launches = 0;
    std::map<std::string, uint64_t> played_frames; // by system name
    uint64_t rewound = 0;
    uint64_t fast = 0;
    uint64_t saves = 0;
    uint64_t loads = 0;
    uint64_t put_backs = 0;
    uint64_t imports = 0;
    uint64_t removals = 0;
    uint64_t restarts = 0;
    uint64_t kills = 0;
    uint64_t damages = 0;
    uint64_t disks_away = 0;
    size_t early_heap = 0; // the most in use on the shelf, early and late in the run
    size_t late_heap = 0;
};

class RestlessRun {
public:
    RestlessRun(Console const& console, fs::path const& roms, uint64_t seed)
        : m_console(console)
        , m_seed(seed)
        , m_random(seed)
        , m_linked(seed % 2 == 0)
    {
        auto own = games_in(roms / console.folder, console.extension);
        make_sources(roms, own);
        m_system = game_of(path_text(own.front().filename()), read_bytes(own.front()))->system;

        h.search_folders = { downloads() };
        // Games beside the executable join the shelf as built-in games.
        h.games_folder = h.data.path / "games";
        fs::create_directories(*h.games_folder);
        fs::copy_file(own.back(), *h.games_folder / own.back().filename());
        // The consoles are the real ones; DOOM is a stand-in that answers as the engine does,
        // which runs once per process.
        h.cores = [this](CoreSource source) {
            if (source.system != SystemKind::Doom)
                return create_core(std::move(source));
            auto built = h.consoles.build(std::move(source));
            // The stand-in keeps what it was asked for tests that look; this one does not,
            // and the heap is to stay flat.
            h.consoles.requests.clear();
            return built;
        };
        h.consoles.log = nullptr;
        if (m_linked) {
            for (auto const* folder : linked_folders) {
                fs::create_directories(disk_of(folder));
                fs::create_directories(h.dir());
                fs::create_directory_symlink(disk_of(folder), h.dir() / folder);
            }
        }
        // The player's own notes in the data folder are never touched.
        plant_own("notes.txt", "my notes");
        plant_own("roms/readme.txt", "where the games are");
        plant_own("states/mine.txt", "not a state");
        build();
    }

    void run()
    {
        m_length = from_environment("VORLA_RESTLESS_FRAMES", default_frames);
        uint64_t next_beat = 0;
        while (m_figures.frames < m_length) {
            if (m_figures.frames >= next_beat) {
                beat();
                if (::testing::Test::HasFatalFailure())
                    return report_failure();
                next_beat = m_figures.frames + 1 + uint64_t(m_random.below(8));
            }
            // What was asked this beat is carried out by the next update.
            auto launch = std::exchange(m_expect_launch, std::nullopt);
            auto removal = std::exchange(m_expect_delete, std::nullopt);
            auto item = std::exchange(m_expect_item, std::nullopt);
            advance();
            if (launch)
                after_launch(*launch);
            if (removal)
                after_delete(*removal);
            if (item)
                after_menu_item(*item);
            check_frame();
            if (m_figures.frames % 1000 == 0)
                check_files();
            if (::testing::Test::HasFailure())
                return report_failure();
        }
        restart(true);
        // Every disk comes back at the end, and holds what the player left on it.
        while (!m_away.empty())
            bring_back(*m_away.begin());
        check_files();
        check_copies();
        // Nothing held on the shelf grows with the length of the run.
        if (m_figures.early_heap && m_figures.late_heap) {
            EXPECT_LE(m_figures.late_heap, m_figures.early_heap + (2u << 20));
        }
        if (::testing::Test::HasFailure())
            return report_failure();
        print_figures();
    }

private:
    // The test's side ------------------------------------------------------------------

    fs::path downloads() const { return h.data.path / "Downloads"; }
    App& app() { return *h.app; }

    void make_sources(fs::path const& roms, std::vector<fs::path> const& own)
    {
        auto add = [&](fs::path path, std::vector<uint8_t> bytes) {
            auto game = game_of(path_text(path.filename()), bytes);
            if (game)
                m_games.try_emplace(game->id, *game);
            m_sources.push_back({ std::move(path), std::move(bytes), std::move(game) });
        };
        auto place = [&](std::string const& name, std::vector<uint8_t> bytes) {
            auto path = downloads() / name;
            write_file(path, bytes);
            add(path, std::move(bytes));
        };
        // The console's own games, read where they lie.
        for (auto const& path : own)
            add(path, read_bytes(path));
        // The first game of each other console, so the shelf has rows to move between.
        for (auto const& other : consoles) {
            if (std::string_view(other.name) == m_console.name)
                continue;
            auto theirs = games_in(roms / other.folder, other.extension);
            if (!theirs.empty())
                add(theirs.front(), read_bytes(theirs.front()));
        }

        std::string extension = m_console.extension;
        auto first = read_bytes(own.front());
        auto head = [&](size_t size) { return std::vector<uint8_t>(first.begin(), first.begin() + ptrdiff_t(std::min(first.size(), size))); };
        Random random(m_console.seed);
        place("Battery." + extension, with_battery(first, extension));
        place("Counter." + extension, counting_game(extension));
        place("Cut." + extension, head(first.size() * 2 / 5));
        place("Header only." + extension, head(0x200));
        place("Noise." + extension, noise(random, 0x8000));
        auto zipped = build_zip({ ZipMember("readme.txt", std::vector<uint8_t>(40, 'r')), ZipMember("inner/Zipped." + extension, with_battery(first, "none")) }).bytes;
        place("Zipped.zip", zipped);
        auto broken = zipped;
        for (size_t i = 120; i < broken.size() && i < 400; i += 7)
            broken[i] ^= 0x5A;
        place("Broken.zip", broken);
        place("Half.zip", std::vector<uint8_t>(zipped.begin(), zipped.begin() + ptrdiff_t(zipped.size() / 2)));
        auto junk = noise(random, 3000);
        std::copy_n("PK\x03\x04", 4, junk.begin());
        place("Junk.zip", junk);
        place("notes.txt", std::vector<uint8_t>(100, 'n'));
        // A name that is not UTF-8, for a game named after its file.
        auto odd = head(0x200);
        odd.back() ^= 0x55;
        place("Odd \xFF\xFE n\xC3\xA4me \xE2\x98\x83." + extension, odd);
        // The search finds what lies in folders below; never in a hidden one.
        place("deep/er/Found." + extension, first);
        auto hidden = first;
        hidden.back() ^= 0xFF;
        write_file(downloads() / ".hidden" / ("Hidden." + extension), hidden);
        m_hidden_id = game_of("Hidden." + extension, hidden).value().id;
    }

    void plant_own(std::string const& relative, std::string const& text)
    {
        write_file(h.dir() / relative, text);
        m_own_files[relative] = text;
    }

    void build()
    {
        h.build();
        m_renderer = std::make_unique<RecordingRenderer>();
        m_pads.clear();
        m_held.clear();
        m_mode_since = m_time;
        m_last_mode = app().mode;
    }

    void step(std::string text)
    {
        m_course = m_course * 31 + text_hash(text);
        m_steps.push_back(fmt::format("{}: {}", m_figures.frames, std::move(text)));
        if (m_steps.size() > 40)
            m_steps.pop_front();
    }

    void report_failure()
    {
        fmt::print(stderr, "restless front end: {} seed {} failed at frame {}; last steps:\n", m_console.name, m_seed, m_figures.frames);
        for (auto const& step : m_steps)
            fmt::print(stderr, "  {}\n", step);
    }

    void print_figures() const
    {
        auto const& f = m_figures;
        std::string played;
        for (auto const& [system, frames] : f.played_frames)
            played += fmt::format(" {} {}", system, frames);
        fmt::print("{} seed {} (course {:016x}): {} frames (played:{}; {} rewound, {} fast), {} launches ({} refused), {} saves, {} loads, {} put back, "
                   "{} imports, {} removals, {} restarts, {} kills, {} damaged files, {} disks taken away; heap on the shelf {} KiB early, {} KiB late\n",
            m_console.name, m_seed, m_course, f.frames, played, f.rewound, f.fast, f.launches, f.refused_launches, f.saves, f.loads, f.put_backs,
            f.imports, f.removals, f.restarts, f.kills, f.damages, f.disks_away, f.early_heap / 1024, f.late_heap / 1024);
    }

    Entry const* selected_entry()
    {
        auto id = app().selected_id();
        return id ? app().game_library.find(*id) : nullptr;
    }

    bool has_user_entry(std::string const& id)
    {
        return std::ranges::any_of(app().game_library.entries, [&](Entry const& entry) { return !entry.builtin && entry.id == id; });
    }

    // The toast set since the last update counted it down.
    std::optional<std::string> new_toast()
    {
        if (!app().toast || app().toast->time_left != toast_seconds)
            return std::nullopt;
        return app().toast->text;
    }

    // Input ------------------------------------------------------------------------------

    void press(Key key)
    {
        app().key(key, true, false, false);
        app().key(key, false, false, false);
    }

    void hold(Key key)
    {
        app().key(key, true, false, false);
        m_held.insert(key);
    }

    void release(Key key)
    {
        app().key(key, false, false, false);
        m_held.erase(key);
    }

    void release_keys()
    {
        for (auto key : std::vector<Key>(m_held.begin(), m_held.end()))
            release(key);
    }

    // `pressed`: a button went down, which makes the pads the input in use.
    void set_pads(bool pressed = false)
    {
        h.gamepads->connected = m_pads;
        h.gamepads->press_event = pressed;
    }

    void neutral_pads()
    {
        for (auto& pad : m_pads)
            pad = pad_reading(pad.id);
        set_pads();
    }

    void random_pad()
    {
        if (m_pads.empty() || m_random.one_in(8)) {
            if (m_pads.size() < 2 && !m_random.one_in(4))
                m_pads.push_back(pad_reading(int32_t(10 + m_random.below(90))));
            else if (!m_pads.empty())
                m_pads.erase(m_pads.begin() + m_random.below(int32_t(m_pads.size())));
        }
        if (m_pads.empty())
            return set_pads();
        auto& pad = m_pads[size_t(m_random.below(int32_t(m_pads.size())))];
        pad = pad_reading(pad.id);
        auto coin = [&] { return m_random.one_in(4); };
        pad.south = coin(), pad.east = coin(), pad.west = m_random.one_in(8), pad.north = m_random.one_in(8);
        pad.left_shoulder = coin(), pad.right_shoulder = coin();
        pad.start = m_random.one_in(8), pad.back = m_random.one_in(10), pad.guide = m_random.one_in(30);
        pad.dpad_up = coin(), pad.dpad_down = coin(), pad.dpad_left = coin(), pad.dpad_right = coin();
        auto axis = [&] { return m_random.one_in(2) ? 0.0f : float(m_random.below(201) - 100) / 100.0f; };
        pad.left_x = axis(), pad.left_y = axis(), pad.right_x = axis(), pad.right_y = axis();
        pad.left_trigger = m_random.one_in(3) ? 1.0f : 0.0f;
        pad.right_trigger = m_random.one_in(3) ? 1.0f : 0.0f;
        set_pads(true);
        step("pad");
    }

    // A design point of the room as a window position.
    std::pair<float, float> window_point(float x, float y) { return { x * app().view_scale + app().view_offset.x, y * app().view_scale + app().view_offset.y }; }

    // Anywhere in the window, or on a menu row, a tile or the television.
    void random_tap()
    {
        auto [x, y] = std::pair { float(m_random.below(int32_t(m_width))), float(m_random.below(int32_t(m_height))) };
        auto tiles = app().tile_layout();
        if (m_random.one_in(3)) {
        } else if (app().mode == UiMode::MenuOpen) {
            auto row = menu_geometry(app().layout).row(size_t(m_random.below(8)));
            std::tie(x, y) = window_point(row.x + 10, row.y + row.h / 2);
        } else if (tiles.empty() || m_random.one_in(5)) {
            auto screen = app().layout.tv_screen;
            std::tie(x, y) = window_point(screen.x + screen.w / 2, screen.y + screen.h / 2);
        } else {
            auto const& tile = tiles[size_t(m_random.below(int32_t(tiles.size())))];
            std::tie(x, y) = window_point(tile.x + tile.width / 2, tile.y + tile.height / 2);
        }
        step(fmt::format("tap {} {}", x, y));
        app().tap(x, y);
    }

    void random_swipe()
    {
        float x = float(m_random.below(int32_t(m_width)));
        float y = float(m_random.below(int32_t(m_height)));
        float dx = float(m_random.below(1601) - 800);
        float dy = float(m_random.below(801) - 400);
        step(fmt::format("swipe {} {} by {} {}", x, y, dx, dy));
        app().pointer_down(7, x, y);
        app().pointer_move(7, x + dx / 2, y + dy / 2);
        app().pointer_up(7, x + dx, y + dy);
    }

    // Actions with an expected outcome ---------------------------------------------------

    // Enter on the shelf: the game under the cursor starts, or says why it cannot.
    void accept_on_shelf()
    {
        neutral_pads();
        // Mostly a game of the case's own console, as a player would choose.
        if (!m_random.one_in(4)) {
            std::vector<std::string> own;
            for (auto const& entry : app().game_library.entries) {
                auto game = m_games.find(entry.id);
                if (game != m_games.end() && game->second.system == m_system && !m_tainted.contains(entry.id))
                    own.push_back(entry.id);
            }
            if (!own.empty())
                app().put_cursor_on(own[size_t(m_random.below(int32_t(own.size())))]);
        }
        auto const* entry = selected_entry();
        step(fmt::format("Enter on {}", entry ? entry->title : "the Add slot"));
        if (entry)
            m_expect_launch = entry->id;
        press(m_random.one_in(4) ? Key::Space : Key::Enter);
    }

    void after_launch(std::string const& id)
    {
        if (app().mode == UiMode::Launching) {
            ASSERT_TRUE(app().session);
            EXPECT_EQ(app().session->entry.id, id);
            ++m_figures.launches;
            return;
        }
        // A game that cannot start stays on the shelf and says why.
        EXPECT_EQ(app().mode, UiMode::Shelf) << "launch of " << id;
        auto toast = new_toast();
        ASSERT_TRUE(toast) << "a launch of " << id << " that did not start said nothing";
        ++m_figures.refused_launches;
        step(fmt::format("refused: {}", *toast));
    }

    struct DeleteExpect {
        Entry entry;
        bool armed; // by a Delete that does not run out before this one is carried out
        bool roms_there;
    };

    void delete_on_shelf()
    {
        neutral_pads();
        auto const* entry = selected_entry();
        if (entry) {
            auto const& pending = app().pending_remove;
            m_expect_delete = DeleteExpect { *entry, pending && pending->id == entry->id && pending->time_left > longest_frame, reachable("roms") };
        }
        step(fmt::format("Delete on {}", entry ? entry->title : "the Add slot"));
        press(Key::Delete);
        // Often the second press comes soon after.
        m_second_delete = m_random.one_in(2);
    }

    // A built-in game stays; a user's game is removed with its copy by a second press in
    // time, and is otherwise waiting for one.
    void after_delete(DeleteExpect const& expect)
    {
        auto toast = new_toast();
        EXPECT_TRUE(toast) << "Delete on " << expect.entry.title << " said nothing";
        if (expect.entry.builtin) {
            EXPECT_TRUE(app().game_library.find(expect.entry.id));
            return;
        }
        // While roms leads nowhere its copy would come back with the disk: the removal is
        // refused (where a press in time carried one out) and the game stays.
        if (!expect.roms_there && is_own_rom_file(expect.entry.id, expect.entry.file) && (expect.armed || !app().pending_remove)) {
            EXPECT_TRUE(has_user_entry(expect.entry.id)) << expect.entry.title << " removed while roms leads nowhere";
            EXPECT_TRUE(toast && toast->starts_with("can't remove ") && toast->find("can't be reached") != std::string::npos) << toast.value_or("");
            step(fmt::format("removal refused: {}", toast.value_or("")));
            return;
        }
        if (!has_user_entry(expect.entry.id)) {
            EXPECT_FALSE(fs::exists(h.dir() / expect.entry.file)) << expect.entry.file;
            m_removed.insert(expect.entry.id);
            ++m_figures.removals;
            step(fmt::format("removed {}", expect.entry.title));
            return;
        }
        EXPECT_FALSE(expect.armed) << expect.entry.title << " was not removed";
        ASSERT_TRUE(app().pending_remove);
        EXPECT_EQ(app().pending_remove->id, expect.entry.id);
    }

    // Imports by choice (a drop, the file dialog, the inbox): every game chosen is on the
    // shelf after, and the batch says what came of it.
    void import_some(bool as_items)
    {
        std::vector<Source const*> chosen;
        std::string names;
        for (int32_t i = 0, count = 1 + m_random.below(3); i < count; ++i) {
            chosen.push_back(&m_sources[size_t(m_random.below(int32_t(m_sources.size())))]);
            names += path_text(chosen.back()->path.filename()) + ", ";
        }
        step(fmt::format("import {}{}", as_items ? "items " : "", names));
        // While roms leads nowhere no copy can be made: only what is on the shelf is.
        std::set<std::string> shelved;
        for (auto const& entry : app().game_library.entries)
            shelved.insert(entry.id);
        if (as_items) {
            // Items come with their names as another program gave them, UTF-8 or not.
            std::vector<InboxItem> items;
            for (auto const* source : chosen)
                items.push_back({ source->path.filename().string(), source->bytes });
            app().import_items(std::move(items));
        } else {
            std::vector<fs::path> paths;
            for (auto const* source : chosen)
                paths.push_back(source->path);
            app().import_paths(paths);
        }
        ++m_figures.imports;
        settle_stamps();
        auto toast = new_toast();
        EXPECT_TRUE(toast) << "an import said nothing";
        if (toast)
            check_claims(*toast);
        for (auto const* source : chosen) {
            if (!source->game)
                continue;
            if (reachable("roms")) {
                EXPECT_TRUE(app().game_library.find(source->game->id)) << path_text(source->path) << " is not on the shelf";
            } else {
                EXPECT_EQ(bool(app().game_library.find(source->game->id)), shelved.contains(source->game->id)) << path_text(source->path);
            }
        }
    }

    void search_from_add_slot()
    {
        neutral_pads();
        // To the Add slot: the last row's end.
        app().cursor_row = app().rows.size() - 1;
        app().cursor_col = app().slot_count(app().cursor_row) - 1;
        step("F on the Add slot");
        press(Key::F);
        // The search is carried out and seen now: what it brings back is not removed any more.
        advance();
        EXPECT_TRUE(new_toast()) << "a search said nothing";
        check_frame();
    }

    struct MenuExpect {
        MenuItem item;
        std::string id;
        bool own_slot; // the game has a slot the player saved and the test has not touched
        bool states_there;
    };

    void choose_menu_item()
    {
        neutral_pads();
        auto items = app().menu_items();
        // Down to the item, then Enter: the same update carries out both.
        size_t downs = size_t(m_random.below(int32_t(items.size())));
        for (size_t i = 0; i < downs; ++i)
            press(Key::Down);
        auto item = items[(app().menu_cursor + downs) % items.size()];
        auto id = app().session->entry.id;
        auto slot = app().game_library.slot_path(id, menu_state_slot);
        m_expect_item = MenuExpect { item, id, fs::exists(slot) && !m_planted.contains(relative(slot)), reachable("states") };
        step(fmt::format("menu: {}", app().menu_label(item)));
        press(Key::Enter);
    }

    void after_menu_item(MenuExpect const& expect)
    {
        auto slot = app().game_library.slot_path(expect.id, menu_state_slot);
        switch (expect.item) {
        case MenuItem::SaveState:
            if (!expect.states_there) {
                EXPECT_EQ(new_toast(), "can't save the state");
                break;
            }
            EXPECT_TRUE(fs::exists(slot));
            m_planted.erase(relative(slot));
            note_written(relative(slot));
            ++m_figures.saves;
            break;
        case MenuItem::LoadState:
            // A state on a disk taken away is not missing, and nothing is loaded.
            if (!expect.states_there) {
                EXPECT_EQ(app().mode, UiMode::MenuOpen);
                auto toast = new_toast();
                EXPECT_TRUE(toast && toast->find("can't be reached") != std::string::npos) << toast.value_or("");
                break;
            }
            // A state the player saved loads, and the menu closes on the game.
            if (expect.own_slot) {
                EXPECT_EQ(app().mode, UiMode::MenuClosing) << new_toast().value_or("");
                ++m_figures.loads;
            }
            break;
        case MenuItem::PutBack:
            EXPECT_EQ(app().mode, UiMode::Leaving);
            ++m_figures.put_backs;
            break;
        default: break;
        }
    }

    // Damage ------------------------------------------------------------------------------

    // Lexically: roms, saves and states may be links to disks elsewhere.
    std::string relative(fs::path const& path) const { return path.lexically_relative(h.dir()).generic_string(); }

    // The file holds what the test last wrote over it.
    bool is_planted(std::string const& relative_path)
    {
        auto found = m_planted.find(relative_path);
        return found != m_planted.end() && fs::exists(h.dir() / relative_path) && text_hash(read_text(h.dir() / relative_path)) == found->second;
    }

    // Damages one of the data folder's files: the player's own, or a game's (on the shelf,
    // or one that was).
    void damage_a_file()
    {
        std::vector<std::string> targets { "library.json", "settings.json", "builtin-history.json", "library.journal" };
        // Any game's: a file of a game not on the shelf waits for its import.
        for (auto const& [id, game] : m_games) {
            for (auto const& name : { "saves/{}.sav", "states/{}.resume", "states/{}.state1", "states/{}.thumb" })
                targets.push_back(fmt::format(fmt::runtime(name), id));
        }
        // Nothing can be written where a link leads nowhere.
        std::erase_if(targets, [&](std::string const& target) { return !reachable_file(target); });
        auto const& target = targets[size_t(m_random.below(int32_t(targets.size())))];
        auto path = h.dir() / target;
        auto before = fs::exists(path) ? read_text(path) : std::string();
        std::string bytes;
        switch (before.empty() ? 3 : m_random.below(6)) {
        case 0: // cut short
            bytes = before.substr(0, size_t(m_random.below(int32_t(before.size()))));
            break;
        case 1: // a few bytes changed
            bytes = before;
            for (int32_t i = 0, n = 1 + m_random.below(8); i < n; ++i)
                bytes[size_t(m_random.below(int32_t(bytes.size())))] ^= char(1 + m_random.below(255));
            break;
        case 2: // something after it
            bytes = before + std::string(size_t(1 + m_random.below(64)), 'x');
            break;
        case 3: { // junk
            auto junk = noise(m_random, size_t(m_random.below(2048)));
            bytes.assign(junk.begin(), junk.end());
            break;
        }
        case 4: // empty
            break;
        default: // the same file of another game, where there is one
            bytes = before + '\0';
            for (auto const& [id, game] : m_games) {
                auto other = h.dir() / std::regex_replace(target, std::regex("[0-9a-f]{16}"), id);
                if (other != path && fs::exists(other) && m_random.one_in(2)) {
                    bytes = read_text(other);
                    break;
                }
            }
            break;
        }
        if (target == "library.json" && m_random.one_in(4))
            bytes = R"([{"id":"../../outside","title":"Out","system":"nes","file":"../outside.nes"}])";
        write_file(path, bytes);
        settle_file_times(data_file_of(target).id);
        m_planted[target] = text_hash(bytes);
        m_written.erase(target);
        m_ever_planted[target].insert(text_hash(bytes));
        ++m_figures.damages;
        step(fmt::format("damaged {} ({} bytes)", target, bytes.size()));
    }

    // Damage made while no player runs: a file, or a stray companion of a writer that was killed.
    void damage_stopped()
    {
        if (!m_random.one_in(4))
            return damage_a_file();
        auto name = fmt::format("{}.999999999.tmp", m_random.one_in(2) ? "library.json" : "settings.json");
        write_file(h.dir() / name, std::string("half"));
        step("planted " + name);
    }

    // Disks taken away ----------------------------------------------------------------------

    fs::path disk_of(std::string_view folder) const { return h.data.path / "disks" / folder; }
    fs::path aside_of(std::string_view folder) const { return h.data.path / "disks" / fmt::format("{}-away", folder); }
    bool reachable(std::string_view folder) const { return !m_away.contains(std::string(folder)); }
    // The file, given by its path in the data folder, is on a disk that is there.
    bool reachable_file(std::string_view relative_path) const { return reachable(relative_path.substr(0, relative_path.find('/'))); }

    // Takes one of the disks away, or mostly brings one back: a disk is away for a few hundred
    // frames.
    void move_a_disk()
    {
        // A tap may have started a game at once, before the disk went.
        if (h.app) {
            track_session();
            see_session();
        }
        std::vector<std::string> there;
        for (auto const* folder : linked_folders)
            if (reachable(folder))
                there.push_back(folder);
        if (!m_away.empty() && (there.empty() || !m_random.one_in(4))) {
            std::vector<std::string> away(m_away.begin(), m_away.end());
            return bring_back(away[size_t(m_random.below(int32_t(away.size())))]);
        }
        auto const& folder = there[size_t(m_random.below(int32_t(there.size())))];
        fs::rename(disk_of(folder), aside_of(folder));
        m_away.insert(folder);
        ++m_figures.disks_away;
        step(fmt::format("took away the disk of {}", folder));
    }

    void bring_back(std::string folder)
    {
        check_links();
        std::error_code error;
        fs::rename(aside_of(folder), disk_of(folder), error);
        ASSERT_FALSE(error) << "the disk of " << folder << " can't come back: " << error.message();
        m_away.erase(folder);
        step(fmt::format("brought back the disk of {}", folder));
        check_written();
        if (folder == "roms" && h.app)
            check_copies();
    }

    // Nothing is made where a link leads nowhere, and the link stays a link.
    void check_links()
    {
        for (auto const& folder : m_away) {
            EXPECT_TRUE(fs::is_symlink(h.dir() / folder)) << folder << " is no longer a link";
            std::error_code error;
            EXPECT_FALSE(fs::exists(fs::symlink_status(disk_of(folder), error))) << "made where " << folder << " leads nowhere";
        }
    }

    // What the player wrote last, it wrote over a file of the test's knowledge.
    void note_written(std::string const& relative_path)
    {
        auto path = h.dir() / relative_path;
        if (!reachable_file(relative_path) || !m_games.contains(data_file_of(relative_path).id) || !fs::exists(path) || is_planted(relative_path))
            return;
        m_written[relative_path] = text_hash(read_text(path));
    }

    // Every battery file and state the player wrote and the test has not damaged since holds
    // what was written last: none lost, none replaced by older or emptier bytes.
    void check_written()
    {
        for (auto const& [rel, hash] : m_written) {
            if (!reachable_file(rel))
                continue;
            auto path = h.dir() / rel;
            EXPECT_TRUE(fs::exists(path) && text_hash(read_text(path)) == hash) << rel << " is not what the player last wrote";
        }
    }

    // A session seen for the first time started with every folder it needs there; a battery
    // it wrote since is noted.
    void see_session()
    {
        auto& a = app();
        if (!a.session)
            return;
        auto const& session = *a.session;
        auto battery = bytes_hash(session.saved_battery);
        if (m_seen && m_seen->start == session.start_time) {
            if (std::exchange(m_seen->battery, battery) != battery && m_games.contains(session.entry.id))
                m_written[fmt::format("saves/{}.sav", session.entry.id)] = battery;
            return;
        }
        m_seen = SeenSession { session.start_time, battery };
        auto needs = [&](std::string_view folder) { EXPECT_TRUE(reachable(folder)) << session.entry.title << " started while " << folder << " leads nowhere"; };
        needs("saves");
        if (session.entry.file.starts_with("roms/"))
            needs("roms");
        if (session.supports_save_states())
            needs("states");
    }

    // A toast that tells of something done needs the folder it was done in.
    void check_claims(std::string const& toast)
    {
        static constexpr std::pair<std::string_view, std::string_view> claims[] = { { "Added ", "roms" }, { "Found ", "roms" },
            { "Removed ", "roms" }, { "State saved", "states" }, { "State loaded", "states" } };
        for (auto const& [claim, folder] : claims) {
            if (toast.starts_with(claim)) {
                EXPECT_TRUE(reachable(folder)) << "told \"" << toast << "\" while " << folder << " leads nowhere";
            }
        }
    }

    // Quitting and starting again -----------------------------------------------------------

    void restart(bool clean)
    {
        settle_stamps();
        release_keys();
        neutral_pads();
        step(clean ? "quit and start again" : "killed and started again");
        if (clean) {
            track_session();
            bool playing = app().session && app().mode != UiMode::Leaving;
            auto ended = app().mode == UiMode::Leaving ? m_ended : std::nullopt;
            auto id = app().session ? app().session->entry.id : std::string();
            app().stop();
            settle_file_times(id);
            if (!id.empty()) {
                note_written(fmt::format("saves/{}.sav", id));
                note_written(fmt::format("states/{}.resume", id));
            }
            // Closing the window ends the game once: during the leave it has been ended.
            if (playing)
                session_ended();
            if (ended) {
                if (auto const* entry = app().game_library.find(ended->first)) {
                    EXPECT_EQ(entry->play_seconds, ended->second) << "ended twice";
                }
            }
            settle_stamps();
            ++m_figures.restarts;
        } else {
            ++m_figures.kills;
        }
        m_session.reset();
        m_ended.reset();
        m_seen.reset();
        auto entries = app().game_library.user_entries();
        auto settings = app().settings;
        auto builtins = app().game_library.history();
        h.app.reset();
        check_links();
        if (m_linked && m_random.one_in(3))
            move_a_disk();
        for (int32_t i = 0, n = m_random.below(3); i < n; ++i)
            damage_stopped();
        // Now and then the player puts a game beside the executable, or takes one away.
        bool games_changed = m_random.one_in(5);
        if (games_changed)
            change_games_folder();
        check_files();
        if (::testing::Test::HasFatalFailure())
            return;
        std::optional<std::vector<Entry>> damaged_library;
        if (is_planted("library.json"))
            damaged_library = read_entries(read_bytes(h.dir() / "library.json")).value_or(std::vector<Entry> {});
        std::optional<Settings> damaged_settings;
        if (is_planted("settings.json"))
            damaged_settings = Settings::from_json(read_bytes(h.dir() / "settings.json")).value_or(Settings {});
        bool history_damaged = is_planted("builtin-history.json");
        // A start that can't reach roms keeps the journal it finds, and the run after it, for a
        // start that can.
        std::error_code ignored;
        m_journal_kept = !reachable("roms") && fs::exists(fs::symlink_status(h.dir() / "library.journal", ignored));
        build();

        // The start finds what the player had, but where the test damaged its file: what a
        // damaged file still says is taken as it stands.
        auto now = app().game_library.user_entries();
        if (damaged_library) {
            // What the damaged file still says comes first; every whole copy in roms that it
            // does not name goes back on the shelf after it.
            ASSERT_GE(now.size(), damaged_library->size());
            EXPECT_TRUE(std::equal(damaged_library->begin(), damaged_library->end(), now.begin()));
            for (auto const& entry : *damaged_library)
                m_tainted.insert(entry.id);
            EXPECT_EQ(put_back(now, damaged_library->size()), unnamed_copies(*damaged_library));
            settle_stamps();
        } else {
            // A start that found roms leading nowhere left its copies to a later one, which
            // puts back those that nothing names after the shelf as it was.
            ASSERT_GE(now.size(), entries.size());
            EXPECT_TRUE(std::equal(entries.begin(), entries.end(), now.begin()));
            EXPECT_EQ(put_back(now, entries.size()), unnamed_copies(entries));
            settle_stamps();
        }
        check_links();
        check_copies();
        EXPECT_EQ(app().settings, damaged_settings.value_or(settings));
        if (!history_damaged && !games_changed) {
            EXPECT_EQ(app().game_library.history(), builtins);
        }
        for (auto const& id : m_removed)
            EXPECT_FALSE(has_user_entry(id)) << "removed game " << id << " came back";
        sample_heap();
        // Sometimes the player is started to play a game at once, as the shelf's relaunch does.
        if (m_random.one_in(6)) {
            std::vector<std::string> ids { "0123456789abcdef" };
            for (auto const& entry : now)
                ids.push_back(entry.id);
            auto const& id = ids[size_t(m_random.below(int32_t(ids.size())))];
            step(fmt::format("start {}", id));
            app().start_entry(id);
            track_session();
            see_session();
        }
    }

    void change_games_folder()
    {
        std::vector<fs::path> there;
        for (auto const& item : fs::directory_iterator(*h.games_folder))
            there.push_back(item.path());
        std::sort(there.begin(), there.end());
        if (!there.empty() && m_random.one_in(2)) {
            auto const& gone = there[size_t(m_random.below(int32_t(there.size())))];
            step("took from the games folder: " + path_text(gone.filename()));
            fs::remove(gone);
            return;
        }
        auto const& source = m_sources[size_t(m_random.below(int32_t(m_sources.size())))];
        step("put in the games folder: " + path_text(source.path.filename()));
        write_file(*h.games_folder / source.path.filename(), source.bytes);
    }

    // The data folder at rest ------------------------------------------------------------

    // Every file in the data folder is the player's own (untouched), one the test damaged, or
    // one the player wrote and that reads back whole.
    void check_files()
    {
        std::error_code error;
        for (fs::recursive_directory_iterator it(h.dir(), fs::directory_options::follow_directory_symlink, error), end; !error && it != end; it.increment(error)) {
            if (!it->is_regular_file())
                continue;
            auto rel = relative(it->path());
            auto name = it->path().filename().string();
            if (name.ends_with(".999999999.tmp"))
                continue; // the test's stray companion, which the next write of its file clears
            EXPECT_FALSE(name.ends_with(".tmp")) << "a companion was left: " << rel;
            if (m_own_files.contains(rel) || is_planted(rel))
                continue;
            if (auto bad = rel.find(".bad"); bad != std::string::npos) {
                // Only a file the test damaged is ever set aside.
                auto ever = m_ever_planted.find(rel.substr(0, bad));
                EXPECT_TRUE(ever != m_ever_planted.end() && ever->second.contains(text_hash(read_text(it->path())))) << "set aside its own file: " << rel;
                continue;
            }
            check_file(rel, read_bytes(it->path()));
        }
        for (auto const& [rel, text] : m_own_files) {
            if (reachable_file(rel)) {
                EXPECT_EQ(read_text(h.dir() / rel), text) << rel;
            }
        }
        check_written();
    }

    void check_file(std::string const& rel, std::vector<uint8_t> const& bytes)
    {
        auto file = data_file_of(rel);
        auto text = [&] { return std::string(bytes.begin(), bytes.end()); };
        switch (file.kind) {
        case FileKind::Library:
            EXPECT_TRUE(read_entries(bytes)) << "library.json: " << text();
            break;
        case FileKind::History:
            EXPECT_TRUE(read_history(bytes)) << "builtin-history.json: " << text();
            break;
        case FileKind::Settings:
            EXPECT_TRUE(Settings::from_json(bytes)) << "settings.json: " << text();
            break;
        case FileKind::Journal:
            if (!m_journal_kept)
                ADD_FAILURE() << "the import journal outlived its batch: " << text();
            break;
        case FileKind::Copy: {
            auto game = m_games.find(file.id);
            ASSERT_TRUE(game != m_games.end()) << "a copy of no game the test knows: " << rel;
            EXPECT_EQ(bytes, game->second.bytes) << rel;
            break;
        }
        case FileKind::Battery:
        case FileKind::Resume:
        case FileKind::Slot:
            check_game_file(rel, file, bytes);
            break;
        case FileKind::Thumb:
            EXPECT_TRUE(read_thumbnail_file(h.dir() / rel)) << rel << " (" << bytes.size() << " bytes)";
            break;
        case FileKind::Other:
            ADD_FAILURE() << "a file the player does not make: " << rel;
            break;
        }
    }

    // A battery file or state the player wrote loads into a machine of its game.
    void check_game_file(std::string const& rel, DataFile const& file, std::vector<uint8_t> const& bytes)
    {
        if (file.id == shareware_id)
            return;
        auto game = m_games.find(file.id);
        ASSERT_TRUE(game != m_games.end()) << "a file of no game the test knows: " << rel;
        auto core = create_core(CoreSource { game->second.system, game->second.bytes, {} });
        ASSERT_TRUE(core) << rel;
        auto& machine = *core.value();
        if (file.kind == FileKind::Battery) {
            machine.load_battery(bytes);
            auto battery = machine.battery();
            ASSERT_TRUE(battery) << rel << ": the game has no battery";
            EXPECT_EQ(battery->size(), bytes.size()) << rel;
            return;
        }
        StateReader reader(bytes);
        auto loaded = file.kind == FileKind::Resume ? machine.load_resume_state(reader) : machine.load_state(reader);
        EXPECT_TRUE(loaded) << rel << ": " << (loaded ? "" : loaded.error().text());
    }

    // Every game on the shelf has its copy, and the copy is the game.
    // The copies of games the test knows whose games no entry of `entries` names, as
    // "roms/{name}".
    std::set<std::string> unnamed_copies(std::vector<Entry> const& entries) const
    {
        // A second copy of a game on the shelf stays where it is.
        std::set<std::string> named;
        for (auto const& entry : entries) {
            named.insert(entry.file);
            named.insert(entry.id);
        }
        std::set<std::string> copies;
        // Nothing is put back while roms leads nowhere.
        if (!reachable("roms"))
            return copies;
        for (auto const& item : fs::directory_iterator(h.dir() / "roms")) {
            auto name = item.path().filename().string();
            auto file = "roms/" + name;
            if (is_copy_name(name) && item.is_regular_file() && !named.contains(file) && !named.contains(name.substr(0, 16)) && m_games.contains(name.substr(0, 16)))
                copies.insert(file);
        }
        return copies;
    }

    // The files of the entries from `first` on, each of them the game its copy's name gives.
    static std::set<std::string> put_back(std::vector<Entry> const& entries, size_t first)
    {
        std::set<std::string> files;
        for (size_t i = first; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].id, entries[i].file.substr(5, 16));
            files.insert(entries[i].file);
        }
        return files;
    }

    void check_copies()
    {
        if (!reachable("roms"))
            return;
        for (auto const& entry : app().game_library.entries) {
            if (entry.builtin || m_tainted.contains(entry.id))
                continue;
            auto game = m_games.find(entry.id);
            ASSERT_TRUE(game != m_games.end()) << entry.title << " is no game the test knows";
            auto path = h.dir() / entry.file;
            ASSERT_TRUE(fs::exists(path)) << entry.title << " has no copy at " << entry.file;
            EXPECT_EQ(read_bytes(path), game->second.bytes) << entry.file;
        }
    }

    // Clock stamps -------------------------------------------------------------------------

    // A session is made to have begun `session_shift` earlier as soon as it is seen, so its
    // end must count that much, once.
    void track_session()
    {
        auto& a = app();
        if (!a.session || a.mode == UiMode::Leaving || (m_session && m_session->start == a.session->start_time))
            return;
        auto const* entry = a.game_library.find(a.session->entry.id);
        a.session->start_time -= session_shift;
        m_session = TrackedSession { a.session->entry.id, entry ? entry->play_seconds : 0, a.session->start_time, {} };
        m_session->play_time.open(a.session->start_time);
    }

    void session_ended()
    {
        if (!m_session)
            return;
        auto session = *std::exchange(m_session, std::nullopt);
        session.play_time.close();
        auto found = std::ranges::find(app().game_library.entries, session.id, &Entry::id);
        if (found == app().game_library.entries.end())
            return;
        if (found->play_seconds < session.before)
            ADD_FAILURE() << found->title << " lost play time";
        else
            EXPECT_TRUE(session.play_time.holds(found->play_seconds - session.before)) << found->title << ": counted twice, or not at all";
        // The seconds the session really took are the clock's.
        found->play_seconds = session.before + uint64_t(session_shift.count());
        m_stamped = true;
        m_ended = { session.id, found->play_seconds };
    }

    // The player stamps games with the clock (when each was added and last played, and how
    // long a session took), and the shelf's order follows the stamps: two plays within one
    // second would tie or not as the machine's speed has it. Each stamp is replaced at once
    // by one of the run's own count, so a seed takes the same course on any machine.
    void settle_stamps()
    {
        bool changed = std::exchange(m_stamped, false);
        for (auto& entry : app().game_library.entries) {
            for (auto* stamp : { &entry.added, &entry.last_played }) {
                if (*stamp >= clock_stamps) {
                    *stamp = ++m_stamp;
                    changed = true;
                }
            }
        }
        if (!changed)
            return;
        app().game_library.save();
        app().rebuild_rows();
    }

    // A start trusts a game's resume state only when its battery file was not written later,
    // and two writes a few frames apart may share a time or not as the machine's speed has it.
    // Each new write of the two is given a time of the run's own count, battery first, as
    // the player writes them.
    void settle_file_times(std::string const& id)
    {
        for (auto const& path : { h.dir() / "saves" / (id + ".sav"), h.dir() / "states" / (id + ".resume") }) {
            std::error_code error;
            auto time = fs::last_write_time(path, error);
            if (error || m_file_times[path] == time)
                continue;
            m_file_times[path] = m_file_epoch + std::chrono::microseconds(++m_stamp);
            fs::last_write_time(path, m_file_times[path], error);
        }
    }

    // On every frame ---------------------------------------------------------------------

    void check_frame()
    {
        auto& a = app();
        // Only an import brings a removed game back while the player runs.
        std::erase_if(m_removed, [&](std::string const& id) { return has_user_entry(id); });
        // Only a game a damaged library.json calls DOOM asks for another process.
        if (auto relaunch = a.take_relaunch_id()) {
            EXPECT_TRUE(m_tainted.contains(*relaunch)) << "relaunch of " << *relaunch;
        }
        EXPECT_EQ(bool(a.session), a.mode != UiMode::Shelf) << "mode " << int(a.mode);
        EXPECT_FALSE(a.game_library.find(m_hidden_id)) << "the search went into a hidden folder";
        // The shelf shows every game once, and the cursor stands on one of them or the Add slot.
        std::vector<std::string> shelved, entries;
        for (auto const& row : a.rows)
            shelved.insert(shelved.end(), row.ids.begin(), row.ids.end());
        for (auto const& entry : a.game_library.entries)
            entries.push_back(entry.id);
        std::ranges::sort(shelved);
        std::ranges::sort(entries);
        EXPECT_EQ(shelved, entries);
        EXPECT_EQ(a.row_scroll.size(), a.rows.size());
        if (!a.rows.empty()) {
            ASSERT_LT(a.cursor_row, a.rows.size());
            ASSERT_LT(a.cursor_col, a.slot_count(a.cursor_row));
        }
        if (a.mode == UiMode::MenuOpen) {
            EXPECT_LT(a.menu_cursor, a.menu_items().size());
        }

        // No mode but the shelf, play and the open menu lasts longer than its animation.
        if (a.mode != m_last_mode) {
            if (a.mode == UiMode::Leaving) {
                session_ended();
                if (a.session)
                    note_written(fmt::format("states/{}.resume", a.session->entry.id));
            }
            m_last_mode = a.mode;
            m_mode_since = m_time;
        }
        double longest = 1e30;
        switch (a.mode) {
        case UiMode::Launching: longest = launch_seconds; break;
        case UiMode::MenuOpening: longest = menu_open_seconds; break;
        case UiMode::MenuClosing: longest = menu_close_seconds; break;
        case UiMode::Leaving: longest = leave_seconds; break;
        default: break;
        }
        EXPECT_LE(m_time - m_mode_since, longest + longest_frame + 0.01) << "stuck in mode " << int(a.mode);
        track_session();
        see_session();
        settle_stamps();
        if (a.session)
            settle_file_times(a.session->entry.id);
        if (auto toast = new_toast()) {
            check_claims(*toast);
            // A tap or a pad saves a state as well as the test's own choice does.
            if (*toast == "State saved" && a.session)
                note_written(relative(a.game_library.slot_path(a.session->entry.id, menu_state_slot)));
        }
        if (!m_away.empty())
            check_links();

        if (a.mode == UiMode::Playing && a.session) {
            ++m_figures.played_frames[system_name(a.session->info.system_kind)];
            m_figures.rewound += a.overlay == Overlay::Rewind || a.overlay == Overlay::RewindEnd;
            m_figures.fast += a.overlay == Overlay::Fast;
        }
        if (a.mode == UiMode::Shelf && m_figures.frames % 50 == 0)
            sample_heap();
    }

    void sample_heap()
    {
        // The first quarter fills the caches and the shelf; the heap is compared between the
        // second and the last.
        auto quarter = m_figures.frames * 4 / m_length;
        if (quarter == 1)
            m_figures.early_heap = std::max(m_figures.early_heap, heap_in_use());
        else if (quarter >= 3)
            m_figures.late_heap = std::max(m_figures.late_heap, heap_in_use());
    }

    void advance()
    {
        float dt = m_random.one_in(10) ? float(1 + m_random.below(100)) / 1000.0f : frame_seconds;
        app().poll_pads();
        app().update(dt);
        m_time += dt;
        ++m_figures.frames;
        if (m_figures.frames % 2 == 0) {
            m_renderer->renderer.begin_frame(m_width, m_height, float(m_time));
            app().draw(m_renderer->renderer);
            // The log would grow with every frame; the renderer's own buffers must not.
            m_renderer->log->draws.clear();
            m_renderer->log->atlas_uploads.clear();
            m_renderer->log->buffer_replacements.clear();
        }
        // The file dialog: some files chosen, or none.
        if (app().take_add_games_request() && !m_random.one_in(3))
            import_some(false);
        // The window saves the setting it switched to.
        if (app().take_fullscreen_request())
            app().save_settings();
    }

    // The player --------------------------------------------------------------------------

    void beat()
    {
        switch (app().mode) {
        case UiMode::Shelf: shelf_beat(); break;
        case UiMode::Playing: play_beat(); break;
        case UiMode::MenuOpen: menu_beat(); break;
        default:
            if (m_random.one_in(4)) {
                auto key = m_random.one_in(2) ? Key::Enter : m_random.pick(shelf_keys);
                step(fmt::format("key {} between modes", key_name(key)));
                press(key);
            }
            break;
        }
        // What was asked is seen through the next update first.
        if (m_expect_launch || m_expect_delete || m_expect_item)
            return;
        // Whatever the mode.
        switch (m_random.below(360)) {
        case 0: case 1: case 2: import_some(false); break;
        case 3: import_some(true); break;
        case 4: case 5: restart(true); break;
        case 6: restart(false); break;
        case 7: {
            step("suspended");
            track_session();
            auto play_seconds = [&] {
                auto const* entry = m_session ? app().game_library.find(m_session->id) : nullptr;
                return entry ? entry->play_seconds : 0;
            };
            auto before = play_seconds();
            app().suspend();
            if (app().session) {
                settle_file_times(app().session->entry.id);
                note_written(fmt::format("states/{}.resume", app().session->entry.id));
            }
            // A suspension saves the game but does not end it.
            EXPECT_EQ(play_seconds(), before) << "a suspension counted play time";
            break;
        }
        case 8: case 9: case 12: damage_a_file(); break;
        case 14: case 15: case 16: case 17:
            if (m_linked)
                move_a_disk();
            break;
        case 10:
            step("full screen");
            if (m_random.one_in(2)) {
                press(Key::F11);
            } else {
                app().key(Key::Enter, true, false, true);
                app().key(Key::Enter, false, false, true);
            }
            break;
        case 11:
            step("back key");
            app().back();
            break;
        case 13: {
            static constexpr std::pair<float, float> sizes[] = { { 1920, 1080 }, { 1280, 720 }, { 800, 480 }, { 640, 360 },
                { 3840, 2160 }, { 480, 800 }, { 1, 1 } };
            std::tie(m_width, m_height) = m_random.pick(sizes);
            app().set_display_scale(m_random.one_in(3) ? 2.0f : 1.0f);
            step(fmt::format("window {}x{}", m_width, m_height));
            break;
        }
        default: break;
        }
    }

    void shelf_beat()
    {
        release_keys();
        if (std::exchange(m_second_delete, false))
            return delete_on_shelf();
        switch (m_random.below(40)) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: {
            auto key = m_random.pick(shelf_keys);
            step(fmt::format("shelf key {}", key_name(key)));
            app().key(key, true, false, false);
            for (int32_t i = 0, n = m_random.one_in(4) ? m_random.below(5) : 0; i < n; ++i)
                app().key(key, true, true, false);
            app().key(key, false, false, false);
            break;
        }
        case 12: case 13: case 14: case 15: case 16: case 17: accept_on_shelf(); break;
        case 18: case 19: case 20: delete_on_shelf(); break;
        case 21: search_from_add_slot(); break;
        case 22:
            step("wheel");
            app().wheel(m_random.below(7) - 3);
            break;
        case 23: case 24: random_tap(); break;
        case 25: random_swipe(); break;
        case 26:
            step("Escape on the shelf");
            press(m_random.one_in(2) ? Key::Escape : Key::Backspace);
            break;
        case 27: case 28: case 29: random_pad(); break;
        default: break;
        }
    }

    void play_beat()
    {
        switch (m_random.below(30)) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: {
            // Some keys let go, others held down.
            for (auto key : std::vector<Key>(m_held.begin(), m_held.end()))
                if (m_random.one_in(2))
                    release(key);
            for (int32_t i = 0, n = m_random.below(3); i < n; ++i)
                hold(m_random.pick(game_keys));
            step("game keys");
            break;
        }
        case 8: case 9:
            step("fast-forward");
            m_held.contains(Key::Tab) ? release(Key::Tab) : hold(Key::Tab);
            break;
        case 10: case 11:
            step("rewind");
            m_held.contains(Key::R) ? release(Key::R) : hold(Key::R);
            break;
        case 12: case 13: case 14: case 15: random_pad(); break;
        case 16: {
            release_keys();
            auto key = m_random.one_in(3) ? Key::F12 : m_random.one_in(4) ? Key::Grave : Key::Escape;
            step(fmt::format("pause with {}", key_name(key)));
            press(key);
            break;
        }
        case 17: {
            float x = float(m_random.below(int32_t(m_width)));
            float y = float(m_random.below(int32_t(m_height)));
            step("touch");
            app().pointer_down(3, x, y);
            if (m_random.one_in(2))
                app().pointer_up(3, x, y);
            break;
        }
        case 18:
            app().pointer_up(3, 0, 0);
            break;
        default: break;
        }
    }

    void menu_beat()
    {
        switch (m_random.below(20)) {
        case 0: case 1: case 2: case 3: case 4: case 5: {
            auto key = m_random.pick(menu_keys);
            step(fmt::format("menu key {}", key_name(key)));
            press(key);
            break;
        }
        case 6: case 7: case 8: case 9: case 10: choose_menu_item(); break;
        case 11: case 12:
            step("menu Left/Right");
            press(m_random.one_in(2) ? Key::Left : Key::Right);
            break;
        case 13:
            step("menu closed");
            press(m_random.one_in(2) ? Key::Escape : Key::Backspace);
            break;
        case 14: random_tap(); break;
        case 15: random_pad(); break;
        default: break;
        }
    }

    Console m_console;
    uint64_t m_seed;
    Random m_random;
    AppHarness h;
    uint64_t m_length { 1 };
    SystemKind m_system { SystemKind::Nes }; // the case's console
    Figures m_figures;
    std::unique_ptr<RecordingRenderer> m_renderer;
    float m_width { 1920 };
    float m_height { 1080 };
    double m_time { 0 };
    double m_mode_since { 0 };
    UiMode m_last_mode { UiMode::Shelf };
    std::vector<Source> m_sources;
    std::map<std::string, Game> m_games; // every game the sources hold, by id
    std::string m_hidden_id;
    std::map<std::string, std::string> m_own_files;
    // What the test last wrote over each data file, and everything it ever wrote there, as
    // hashes: the heap is to stay flat.
    std::map<std::string, size_t> m_planted;
    std::map<std::string, std::set<size_t>> m_ever_planted;
    std::set<std::string> m_removed; // removed by the player and not imported since
    std::set<std::string> m_tainted; // entries read from a library.json the test damaged
    std::vector<GamepadReading> m_pads;
    std::set<Key> m_held;
    std::deque<std::string> m_steps;
    std::optional<std::string> m_expect_launch;
    std::optional<DeleteExpect> m_expect_delete;
    std::optional<MenuExpect> m_expect_item;
    bool m_second_delete { false };
    struct TrackedSession {
        std::string id;
        uint64_t before { 0 }; // the game's play time when it started
        std::chrono::steady_clock::time_point start; // as the session has it
        PlayTimeWindow play_time;
    };
    std::optional<TrackedSession> m_session;
    std::optional<std::pair<std::string, uint64_t>> m_ended; // the game last put back, its play time
    uint64_t m_stamp { 0 };
    bool m_stamped { false }; // a stamp the library has not saved
    fs::file_time_type m_file_epoch { fs::file_time_type::clock::now() };
    std::map<fs::path, fs::file_time_type> m_file_times; // as the test last set them
    size_t m_course { 0 }; // of the steps taken, to tell that a seed takes the same course again
    bool m_linked { false }; // roms, saves and states are links to disks of their own
    std::set<std::string> m_away; // the linked folders whose disk is taken away
    bool m_journal_kept { false }; // this run's start found a journal and could not reach roms
    std::map<std::string, size_t> m_written; // battery files and states the player last wrote, as hashes
    struct SeenSession {
        std::chrono::steady_clock::time_point start;
        size_t battery { 0 }; // what the session holds as written
    };
    std::optional<SeenSession> m_seen;
};

class RestlessFront : public ::testing::TestWithParam<Console> { };

TEST_P(RestlessFront, KeepsEveryFileWholeAndNeverWedges)
{
    auto roms = testroms_dir();
    if (!roms || games_in(*roms / GetParam().folder, GetParam().extension).empty())
        GTEST_SKIP() << "no homebrew test ROMs for " << GetParam().name;
    auto first = from_environment("VORLA_RESTLESS_SEED", GetParam().seed);
    auto count = from_environment("VORLA_RESTLESS_SEEDS", 1);
    for (uint64_t seed = first; seed < first + count && !HasFailure(); ++seed)
        RestlessRun(GetParam(), *roms, seed).run();
}

INSTANTIATE_TEST_SUITE_P(Consoles, RestlessFront, ::testing::ValuesIn(consoles),
    [](::testing::TestParamInfo<Console> const& info) { return std::string(info.param.name); });

}
