#pragma once

// A data folder with a library, game files on disk and the fake console factory, from which
// session tests start real sessions over probe cores.

#include "app/session.h"
#include "support/fake_consoles.h"
#include "support/temp_folder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdexcept>

namespace vorla::test {

struct SessionFixture {
    TempFolder temp;
    app::Library library { app::Library::load(temp.path, std::nullopt) };
    FakeConsoles consoles;

    // An imported game: its bytes under roms and its entry in the library.
    app::Entry add_game(std::string system, std::vector<uint8_t> bytes, std::string title = "Test Game")
    {
        app::Entry entry;
        entry.id = fmt::format("{:016x}", 0xa0 + library.entries.size());
        entry.title = std::move(title);
        entry.system = std::move(system);
        entry.file = fmt::format("roms/{}.bin", entry.id);
        write_file(temp.path / entry.file, bytes);
        library.entries.push_back(entry);
        return entry;
    }
    app::Entry add_nes() { return add_game("nes", std::vector<uint8_t>(64, 0)); }

    Result<app::Session, std::string> try_start(app::Entry const& entry)
    {
        return app::Session::start(library, entry, consoles.factory());
    }
    // A start that must succeed (a failure ends the test with its message).
    app::Session start(app::Entry const& entry)
    {
        auto session = try_start(entry);
        if (!session)
            throw std::runtime_error("session did not start: " + session.error());
        return std::move(session.value());
    }

    std::vector<uint8_t> file(std::filesystem::path const& path)
    {
        auto text = read_text(path);
        return { text.begin(), text.end() };
    }
    bool exists(std::filesystem::path const& path) { return std::filesystem::exists(path); }
};

// Runs `frames` frames at exactly the core's rate, one per tick.
inline void run_frames(app::Session& session, app::AudioOut& audio, uint32_t frames, core::CoreInput const& input = {})
{
    for (uint32_t i = 0; i < frames; ++i)
        session.tick(1.0 / session.info.fps, input, audio, 1.0, false);
}

inline std::vector<uint8_t> bytes_of(std::span<uint8_t const> span) { return { span.begin(), span.end() }; }

}
