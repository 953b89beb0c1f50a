#include "app/session.h"

#include "app/thumbnail.h"
#include "gamedb/text.h"

#include <algorithm>
#include <fmt/format.h>

namespace vorla::app {

using namespace vorla::core;

// Battery and state files are small; this only keeps a stray huge file from being read.
static constexpr uint64_t largest_save_file = 64ull << 20;

// The engine reads a WAD's directory only from a file whose name ends in "wad"; any other
// name would be taken as one lump. An IWAD kept under another name (an import of "doom2"
// is kept as .bin) is started as a .wad of the same stem.
static std::string wad_name_of(Entry const& entry)
{
    if (entry.file == shareware_file)
        return "doom1.wad";
    auto name = fs::path(entry.file).filename();
    auto text = gamedb::ascii_lowercase(path_text(name));
    if (!text.ends_with("wad"))
        name.replace_extension(".wad");
    return path_text(name);
}

// False when either time cannot be read.
static bool written_after(fs::path const& later, fs::path const& earlier)
{
    std::error_code error;
    auto later_time = fs::last_write_time(later, error);
    if (error)
        return false;
    auto earlier_time = fs::last_write_time(earlier, error);
    return !error && later_time > earlier_time;
}

// A file of the data folder as a message names it: "saves/<id>.sav".
static std::string shown(fs::path const& file) { return path_text(file.parent_path().filename() / file.filename()); }

// A file the start could not use, to be moved out of the way of the session's next write of it.
struct Unusable {
    fs::path path;
    std::string failure; // as the notice says it: "can't be read"
    std::string reason;
};

// Moves the files the start could not use aside and gives the notice of the first. One that
// stays in the way (a read-only folder) refuses the start, since the session's first write would
// take its place once the folder takes one; those already moved go back, since a refused start
// shows no notice of them.
static Result<std::optional<std::string>, std::string> keep_aside(std::span<Unusable const> files)
{
    std::vector<std::pair<fs::path, fs::path>> moved;
    for (auto const& file : files) {
        if (auto aside = set_aside(file.path, file.reason)) {
            moved.emplace_back(file.path, *aside);
            continue;
        }
        auto why = fmt::format("{} {} and can't be kept aside", shown(file.path), file.failure);
        for (auto back = moved.rbegin(); back != moved.rend(); ++back) {
            if (std::error_code error; fs::rename(back->second, back->first, error), error) {
                fmt::print(stderr, "vorla: can't put {} back as {}: {}\n", path_text(back->second), path_text(back->first), error.message());
                why += fmt::format("; {} is kept as {}", shown(back->first), shown(back->second));
            } else {
                fmt::print(stderr, "vorla: {} put back as {}: the game does not start\n", path_text(back->second), path_text(back->first.filename()));
            }
        }
        return fail(std::move(why));
    }
    if (moved.empty())
        return std::optional<std::string>();
    auto const& [path, aside] = moved.front();
    return std::optional(fmt::format("{} {}; kept as {}", shown(path), files.front().failure, shown(aside)));
}

// DOOM keeps every savegame in one blob and refuses a damaged one (restoring the files that
// come before the damage). The file stays as it was until the game saves again, and a copy
// that no save replaces keeps what could not be read: each different damaged blob its own
// ("{id}.sav.damaged", then "{id}.sav.damaged2", ...), the same bytes again the copy they have.
// Without room for a copy the blob's own bytes are linked under that name; when neither can be
// kept, the start fails rather than let the game's next save take the blob's place.
static Result<std::string, std::string> keep_damaged_saves(Library const& library, std::string const& id, std::span<uint8_t const> bytes)
{
    auto path = library.battery_path(id);
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        auto copy = path;
        copy += attempt == 1 ? std::string(".damaged") : fmt::format(".damaged{}", attempt);
        std::error_code error;
        auto status = fs::symlink_status(copy, error);
        if (fs::exists(status)) {
            if (!fs::is_regular_file(status) || fs::file_size(copy, error) != bytes.size() || error)
                continue;
            auto held = read_file(copy, largest_save_file);
            if (!held || !std::equal(held->begin(), held->end(), bytes.begin(), bytes.end()))
                continue;
        } else if (auto written = write_safely(copy, bytes); !written) {
            // Saves replace the blob by a rename, so the linked bytes stay as they are.
            if (fs::create_hard_link(path, copy, error); error) {
                fmt::print(stderr, "{} is damaged; can't keep a copy as {}: {}; nor link it: {}\n", path_text(path), path_text(copy), written.error(), error.message());
                return fail(fmt::format("{} is damaged and can't be kept aside", shown(path)));
            }
            sync_folder(copy.parent_path());
        }
        fmt::print(stderr, "{} is damaged; a copy is kept as {}\n", path_text(path), path_text(copy));
        return fmt::format("{} is damaged; a copy is kept as {}", shown(path), shown(copy));
    }
    fmt::print(stderr, "{} is damaged; no name is left for a copy of it\n", path_text(path));
    return fail(fmt::format("{} is damaged and can't be kept aside", shown(path)));
}

Result<Session, std::string> Session::start(Library const& library, Entry const& entry, CoreFactory const& factory)
{
    auto bytes = library.read_game(entry);
    if (!bytes)
        return fail(bytes.error());
    // A game started without its saves would write its fresh ones over them once the folder
    // is back.
    auto refused = [&](std::string const& why) { return fmt::format("can't start {}: {}", entry.title, why); };
    auto reachable = [&](fs::path const& folder) -> Status<std::string> {
        if (auto status = folder_reachable(folder); !status)
            return refused(status.error());
        return {};
    };
    if (auto status = reachable(library.saves_folder()); !status)
        return fail(status.error());
    auto system = system_code(entry);
    auto build = [&](std::vector<uint8_t> image) { return factory(CoreSource { system, std::move(image), wad_name_of(entry) }); };

    Session session;
    auto core = build(std::move(bytes.value()));
    if (!core)
        return fail(core.error().text());
    session.game_core = std::move(core.value());

    auto battery_path = library.battery_path(entry.id);
    auto battery_file = read_file(battery_path, largest_save_file);
    if (battery_file)
        session.game_core->load_battery(battery_file.value());

    session.info = session.game_core->info();
    session.profile = &control_profile(system, entry.title);
    session.entry = entry;
    session.samples.reserve(session_sample_capacity);
    session.side_samples.reserve(session_sample_capacity);
    session.start_time = std::chrono::steady_clock::now();
    session.m_save_states = session.game_core->supports_save_states();
    if (auto battery = session.game_core->battery())
        session.saved_battery.assign(battery->begin(), battery->end());
    // Before any file is kept aside: a refused start would move it without a word.
    if (session.m_save_states) {
        if (auto status = reachable(library.states_folder()); !status)
            return fail(status.error());
    }

    // Moved only once the start can go on, so that a refused start moves nothing.
    std::vector<Unusable> unusable;
    if (battery_file) {
        if (system == SystemKind::Doom && !session.game_core->battery()) {
            auto kept = keep_damaged_saves(library, entry.id, battery_file.value());
            if (!kept)
                return fail(refused(kept.error()));
            session.notice = std::move(kept.value());
        }
    } else if (std::error_code error; fs::exists(fs::symlink_status(battery_path, error))) {
        // The game starts without it, and its first save would take the place of what it held.
        unusable.push_back({ battery_path, "can't be read", battery_file.error() });
    }

    if (session.m_save_states) {
        auto resume_path = library.resume_path(entry.id);
        auto resume = read_file(resume_path, largest_save_file);
        // Leaving writes where the game is now over one that could not be taken up.
        if (std::error_code error; !resume && fs::exists(fs::symlink_status(resume_path, error))) {
            unusable.push_back({ resume_path, "can't be read", resume.error() });
        } else if (resume && battery_file && written_after(battery_path, resume_path)) {
            // The game ended without leaving (a crash) after a battery save: its resume state
            // holds older battery RAM, which the next save would write over the newer file.
            fmt::print(stderr, "resume state of {} is older than its battery file; starting from power-on\n", entry.id);
        } else if (resume) {
            // A core refuses a bad state whole; the machine just built is kept all the same, so
            // that a core that broke that rule cannot leave a battery the next save would write.
            auto& before = session.scratch;
            before.clear();
            session.game_core->save_state(before);
            StateReader reader(resume.value());
            if (auto loaded = session.game_core->load_resume_state(reader); !loaded) {
                fmt::print(stderr, "resume state of {} not loaded ({}); starting from power-on\n", entry.id, loaded.error().text());
                unusable.push_back({ resume_path, "can't be loaded", loaded.error().text() });
                StateReader restore(before);
                if (!session.game_core->load_state(restore)) {
                    // Not even the fresh machine loads again: build it anew from the game.
                    auto again = library.read_game(entry);
                    if (!again)
                        return fail(again.error());
                    auto rebuilt = build(std::move(again.value()));
                    if (!rebuilt)
                        return fail(rebuilt.error().text());
                    session.game_core = std::move(rebuilt.value());
                    if (battery_file)
                        session.game_core->load_battery(battery_file.value());
                }
                session.game_core->reset(ResetKind::Hard);
            }
        }
    }
    auto kept = keep_aside(unusable);
    if (!kept)
        return fail(refused(kept.error()));
    if (!session.notice)
        session.notice = std::move(kept.value());
    return session;
}

// DOOM has said "game saved." by the time its blob fails to reach the disk: the toast names
// what the player just saved.
static std::string battery_failure(SystemKind system)
{
    return system == SystemKind::Doom ? "can't save the savegames to disk" : "can't save the game's battery RAM";
}

Status<std::string> Session::write_battery_if_changed(Library const& library)
{
    auto battery = game_core->battery();
    if (!battery || std::ranges::equal(*battery, saved_battery)) {
        m_battery_failing = false;
        return {};
    }
    auto path = library.battery_path(entry.id);
    if (auto written = write_safely(path, *battery); !written) {
        // The snapshot keeps the bytes that are really on disk, so the next check tries again.
        return fmt::format("can't write {}: {}", path_text(path), written.error());
    }
    saved_battery.assign(battery->begin(), battery->end());
    m_battery_failing = false;
    return {};
}

std::optional<std::string> Session::autosave_battery(Library const& library, float dt)
{
    battery_timer += dt;
    if (battery_timer < battery_check_seconds)
        return std::nullopt;
    battery_timer = 0;
    auto written = write_battery_if_changed(library);
    if (written || std::exchange(m_battery_failing, true))
        return std::nullopt;
    // Told once per run of failures, not every two seconds.
    fmt::print(stderr, "{}\n", written.error());
    return fmt::format("{}; will retry", battery_failure(info.system_kind));
}

std::optional<std::string> Session::leave(Library const& library)
{
    battery_timer = 0;
    std::optional<std::string> message;
    if (auto written = write_battery_if_changed(library); !written) {
        fmt::print(stderr, "{}\n", written.error());
        message = battery_failure(info.system_kind);
    }

    if (m_save_states) {
        scratch.clear();
        game_core->save_state(scratch);
        auto path = library.resume_path(entry.id);
        if (auto written = write_safely(path, scratch); !written) {
            fmt::print(stderr, "can't write {}: {}\n", path_text(path), written.error());
            if (!message)
                message = "can't save where the game was left";
        }
    }

    // Before any frame the picture is blank: keep the thumbnail of the last real session.
    std::vector<uint8_t> thumb;
    if (m_ran_frame && thumbnail_bytes(game_core->frame_view(), thumb)) {
        auto path = library.thumb_path(entry.id);
        if (auto written = write_safely(path, thumb); !written)
            fmt::print(stderr, "can't write {}: {}\n", path_text(path), written.error());
    }
    return message;
}

Status<std::string> Session::save_slot(Library const& library, uint32_t slot)
{
    if (!m_save_states)
        return std::string("this game has no save states");
    scratch.clear();
    game_core->save_state(scratch);
    auto path = library.slot_path(entry.id, slot);
    if (auto written = write_safely(path, scratch); !written) {
        fmt::print(stderr, "can't write {}: {}\n", path_text(path), written.error());
        return std::string("can't save the state");
    }
    return {};
}

Status<std::string> Session::load_slot(Library const& library, uint32_t slot)
{
    auto path = library.slot_path(entry.id, slot);
    auto state = read_file(path, largest_save_file);
    if (!state) {
        // A disk taken away still holds the state: it is not missing.
        if (auto reachable = folder_reachable(library.states_folder()); !reachable)
            return fmt::format("can't read the saved state: {}", reachable.error());
        if (std::error_code error; fs::exists(fs::symlink_status(path, error)))
            return fmt::format("can't read the saved state: {}", state.error());
        return std::string("no saved state yet");
    }
    if (auto loaded = load_guarded(state.value()); !loaded)
        return loaded.error().text();
    return {};
}

StateStatus Session::load_guarded(std::span<uint8_t const> state)
{
    scratch.clear();
    game_core->save_state(scratch);
    StateReader reader(state);
    auto loaded = game_core->load_state(reader);
    if (!loaded) {
        StateReader restore(scratch);
        if (!game_core->load_state(restore))
            recover_machine();
    }
    return loaded;
}

void Session::recover_machine()
{
    fmt::print(stderr, "{}: the machine could not be restored; power-cycling it with its saved battery RAM\n", entry.id);
    game_core->reset(ResetKind::Hard);
    if (!saved_battery.empty())
        game_core->load_battery(saved_battery);
}

std::optional<std::string> end_session(Library& library, Session& session)
{
    auto message = session.leave(library);
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - session.start_time);
    if (!library.record_play(session.entry.id, uint64_t(std::max<int64_t>(elapsed.count(), 0))) && !message)
        message = "can't save the play time";
    return message;
}

std::optional<Thumbnail> read_thumb(Library const& library, std::string_view id)
{
    return read_thumbnail_file(library.thumb_path(id));
}

}
