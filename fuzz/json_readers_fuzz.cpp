// Feeds arbitrary bytes to the readers of library.json, library.journal, builtin-history.json
// and settings.json, and checks that what they accept writes back to something they accept.
#include "app/import_journal.h"
#include "app/library.h"
#include "app/settings.h"
#include "fuzz/seeds.h"

#include <cstdlib>

static std::span<uint8_t const> bytes_of(std::string const& text) { return { reinterpret_cast<uint8_t const*>(text.data()), text.size() }; }

// The four files as the player writes them.
static vorla::fuzz::Seeds seeds()
{
    using namespace vorla::app;
    auto seed = [](char const* name, std::string const& text) { return vorla::fuzz::Seed { name, { text.begin(), text.end() } }; };
    std::vector<Entry> entries {
        { "0123456789abcdef", "Quote \" caf\xC3\xA9", "nes", "", "roms/0123456789abcdef.nes", false, 1700000000, 0, 0 },
        { "fedcba9876543210", "Hand", "gbc", "rpg", "/games/hand.gbc", false, 1700000001, 1700000100, 75 },
    };
    std::vector<HistoryRecord> history { { std::string(shareware_id), 1700000200, 3600 } };
    Settings settings;
    settings.volume = 0.25f;
    settings.fullscreen = true;
    // A journal as a batch cut short leaves it: the last record torn.
    auto journal = entry_line(entries[0]) + "\n" + entry_line(entries[1]) + "\n" + entry_line(entries[1]).substr(0, 20);
    return { seed("library.json", library_json(entries)), seed("library.journal", journal),
        seed("builtin-history.json", history_json(history)), seed("settings.json", settings.to_json()) };
}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace vorla::app;
    std::span<uint8_t const> bytes(data, size);
    if (auto entries = read_entries(bytes)) {
        if (read_entries(bytes_of(library_json(*entries))) != entries)
            std::abort();
    }
    // Every record the journal gives is one line that reads back the same.
    for (auto const& entry : read_import_journal(bytes).entries) {
        auto again = read_import_journal(bytes_of(entry_line(entry) + "\n"));
        if (!again.whole || again.entries.size() != 1 || again.entries.front() != entry)
            std::abort();
    }
    if (auto history = read_history(bytes)) {
        if (read_history(bytes_of(history_json(*history))) != history)
            std::abort();
    }
    if (auto settings = Settings::from_json(bytes)) {
        if (Settings::from_json(bytes_of(settings->to_json())) != settings)
            std::abort();
    }
    return 0;
}
