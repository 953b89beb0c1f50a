/*
 * Reads and writes the five user settings as a small JSON record. from_json hands the bytes to
 * read_record with a five-field shape and copies the typed values into a Settings; to_json writes
 * the same five keys back in the same order. load and save tie both to settings.json in a given
 * folder. If that file is missing or rejected, load falls back to the defaults.
 */
#include "app/settings.h"
#include "app/json_records.h"

#include <fmt/format.h>

namespace vorla::app {

static constexpr FieldSpec settings_fields[] {
    { "filter", FieldType::Byte, true },
    { "handheld_filter", FieldType::Byte, false },
    { "volume", FieldType::Number, true },
    { "fullscreen", FieldType::Flag, true },
    { "run_ahead", FieldType::Flag, false },
};
static constexpr RecordShape settings_shape { settings_fields, true, 4 };

std::optional<Settings> Settings::from_json(std::span<uint8_t const> json)
{
    auto record = read_record(json, settings_shape);
    if (!record)
        return std::nullopt;
    auto& fields = *record;
    Settings settings;
    // std::get on fields 0, 2 and 3 assumes read_record filled each one with the matching
    // alternative; any other alternative would throw std::bad_variant_access.
    settings.filter = uint8_t(std::get<uint64_t>(fields[0]));
    // When fields 1 or 4 hold nothing of their type, the members keep their defaults (0 and true).
    if (auto handheld = std::get_if<uint64_t>(&fields[1]))
        settings.handheld_filter = uint8_t(*handheld);
    settings.volume = std::get<float>(fields[2]);
    settings.fullscreen = std::get<bool>(fields[3]);
    if (auto run_ahead = std::get_if<bool>(&fields[4]))
        settings.run_ahead = *run_ahead;
    return settings;
}

std::string Settings::to_json() const
{
    // The braces are doubled because fmt reads single braces as placeholders; the uint8_t fields
    // print as numbers.
    std::string out = fmt::format("{{\n  \"filter\": {},\n  \"handheld_filter\": {},\n  \"volume\": ", filter, handheld_filter);
    append_json_float(out, volume);
    out += fmt::format(",\n  \"fullscreen\": {},\n  \"run_ahead\": {}\n}}", fullscreen, run_ahead);
    return out;
}

Settings Settings::load(fs::path const& dir)
{
    auto path = dir / "settings.json";
    auto bytes = read_data_file(path);
    // An unreadable or absent file gives the defaults and leaves the file untouched.
    if (!bytes)
        return {};
    auto settings = from_json(*bytes);
    if (!settings) {
        set_aside(path, "not valid settings");
        return {};
    }
    return *settings;
}

bool Settings::save(fs::path const& dir) const
{
    auto path = dir / "settings.json";
    if (auto status = write_safely(path, to_json()); !status) {
        fmt::print(stderr, "vorla: can't write {}: {}\n", path_text(path), status.error());
        return false;
    }
    return true;
}

}
