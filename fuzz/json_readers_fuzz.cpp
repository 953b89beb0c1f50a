// Feeds arbitrary bytes to the readers of library.json, builtin-history.json and
// settings.json, and checks that what they accept writes back to something they accept.
#include "app/library.h"
#include "app/settings.h"

#include <cstdlib>

static std::span<uint8_t const> bytes_of(std::string const& text) { return { reinterpret_cast<uint8_t const*>(text.data()), text.size() }; }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace vorla::app;
    std::span<uint8_t const> bytes(data, size);
    if (auto entries = read_entries(bytes)) {
        if (read_entries(bytes_of(library_json(*entries))) != entries)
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
