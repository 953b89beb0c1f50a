#pragma once

// Strict reading and exact writing of the front end's small JSON files. Each file holds one
// record or a list of records; a record is an object whose keys come in any order (unknown
// ones skipped, none twice) or an array of its values in field order. Only blank, tab, CR
// and LF may surround the value. Any fault rejects the whole file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorla::app {

enum class FieldType : uint8_t {
    Text,    // a JSON string
    Flag,    // true or false
    Count,   // a non-negative integer that fits in 64 bits
    Byte,    // an integer from 0 to 255
    Number,  // any number, rounded to the nearest finite 32-bit float
};

struct FieldSpec {
    std::string_view key;
    FieldType type;
    bool required; // in the object form
};

struct RecordShape {
    std::span<FieldSpec const> fields;
    bool object_form;    // objects accepted besides arrays
    size_t least_values; // the array form's shortest length; the longest is the field count
};

// One slot per field, in field order; monostate where the file left the field out.
using FieldValue = std::variant<std::monostate, std::string, bool, uint64_t, float>;
using Record = std::vector<FieldValue>;

std::optional<Record> read_record(std::span<uint8_t const> json, RecordShape const& shape);
std::optional<std::vector<Record>> read_record_list(std::span<uint8_t const> json, RecordShape const& shape);

// Writers: a JSON string with the standard escapes (ill-formed UTF-8 written as U+FFFD), and
// the shortest decimal that reads back as the same float, always with a fraction digit.
void append_json_string(std::string& out, std::string_view text);
void append_json_float(std::string& out, float value);

}
