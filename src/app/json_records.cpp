/*
 * Reads JSON text into Records shaped by a RecordShape, either one record or a list of them, and
 * writes JSON strings and floats. RecordReader follows nlohmann's SAX events and tracks container
 * depth: the record depth is 1 for a lone record and 2 inside a list. A record is an array read by
 * position or, when the shape allows, an object read by key; the values of unknown keys are
 * skipped whatever their shape. A wrong type, a duplicate key, a missing required field or a stray
 * container makes a handler return false, which stops the parse, and read then returns nothing.
 */
#include "app/json_records.h"
#include "gamedb/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace vorla::app {

namespace {

// Follows the parser's events without building a document, so depth costs nothing and
// unknown values of any shape are skipped by counting.
class RecordReader {
public:
    // A list adds one array level around the records, so the records sit one level deeper.
    RecordReader(RecordShape const& shape, bool list)
        : m_shape(shape)
        , m_record_depth(list ? 2 : 1)
    {
    }

    std::vector<Record>& records() { return m_records; }

    bool null() { return scalar(std::monostate {}); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(int64_t value) { return scalar(Integer { value }); }
    bool number_unsigned(uint64_t value) { return scalar(value); }
    bool number_float(double value, std::string const& text) { return scalar(Fraction { value, &text }); }
    bool string(std::string& value) { return scalar(&value); }
    // JSON text carries no binary values; refusing one, as parse_error does, ends the parse.
    bool binary(nlohmann::json::binary_t&) { return false; }
    bool start_object(size_t) { return open(true); }
    bool start_array(size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& name);
    bool parse_error(size_t, std::string const&, nlohmann::detail::exception const&) { return false; }

private:
    struct Integer {
        int64_t value; // the parser gives only negative numbers (and -0) this way
    };
    struct Fraction {
        double value;
        std::string const* text;
    };
    using Scalar = std::variant<std::monostate, bool, Integer, uint64_t, Fraction, std::string*>;

    // Stands for a pending value whose key the shape lacks.
    static constexpr size_t unknown_field = SIZE_MAX;

    bool scalar(Scalar const& value);
    bool open(bool object);
    bool close();
    bool begin_record(bool object);
    bool finish_record();
    std::optional<FieldValue> convert(Scalar const& value, FieldType type) const;

    RecordShape const& m_shape;
    size_t m_record_depth;
    size_t m_depth { 0 };
    size_t m_skip_depth { 0 }; // inside a skipped value while non-zero
    std::vector<Record> m_records;

    Record m_record;
    bool m_record_is_object { false };
    size_t m_position { 0 };                     // array form: the next value's field
    std::optional<size_t> m_field;               // object form: the field of the pending value
    std::vector<bool> m_known_keys;              // object form: the fields whose keys were seen
    std::unordered_set<std::string> m_unknown_keys; // object form: the other keys seen
};

bool RecordReader::key(std::string& name)
{
    if (m_skip_depth)
        return true;
    // A key is valid only directly inside an object record, and not while the previous key still
    // waits for its value.
    if (!m_record_is_object || m_depth != m_record_depth || m_field)
        return false;
    m_field = unknown_field;
    // Linear search over the shape's fields; a key that matches none becomes unknown_field.
    for (size_t i = 0; i < m_shape.fields.size(); ++i)
        if (m_shape.fields[i].key == name)
            m_field = i;
    // A key given twice rejects the record. Unknown keys are looked up by hash: a record of
    // many keys must not cost their square.
    if (*m_field == unknown_field)
        return m_unknown_keys.insert(name).second;
    // A known field given twice rejects the record.
    if (m_known_keys[*m_field])
        return false;
    m_known_keys[*m_field] = true;
    return true;
}

bool RecordReader::scalar(Scalar const& value)
{
    if (m_skip_depth)
        return true;
    if (m_depth != m_record_depth)
        return false; // a bare value where a list or a record belongs
    size_t field;
    if (m_record_is_object) {
        if (!m_field)
            return false;
        // The key's value is consumed, so the next event must be another key or the end of the
        // record.
        field = *std::exchange(m_field, std::nullopt);
        if (field == unknown_field)
            return true;
    } else {
        // The array form fills fields in order, and a value past the last field rejects the
        // record. Example: with three fields, [1, 2, 3, 4] fails on the fourth value.
        field = m_position++;
        if (field >= m_shape.fields.size())
            return false;
    }
    auto converted = convert(value, m_shape.fields[field].type);
    if (!converted)
        return false;
    // A converted value replaces the monostate that begin_record set.
    m_record[field] = std::move(*converted);
    return true;
}

bool RecordReader::open(bool object)
{
    if (m_skip_depth) {
        ++m_depth;
        return true;
    }
    // Only the outer list lies above record depth, so an object there is rejected.
    if (m_depth + 1 < m_record_depth) {
        // The list around the records.
        if (object)
            return false;
        ++m_depth;
        return true;
    }
    if (m_depth + 1 == m_record_depth)
        return begin_record(object);
    // A container inside a record: only the value of an unknown key, which is skipped.
    if (!m_record_is_object || m_field != unknown_field)
        return false;
    m_field.reset();
    ++m_depth;
    // Skipping starts at the new depth. Inner keys, scalars and containers are accepted and
    // ignored until the matching close brings the depth back.
    m_skip_depth = m_depth;
    return true;
}

bool RecordReader::close()
{
    if (m_skip_depth) {
        // Leaving the container where skipping began ends it.
        if (m_depth == m_skip_depth)
            m_skip_depth = 0;
        --m_depth;
        return true;
    }
    // Closing a record's container checks and stores the record; closing the outer list needs
    // nothing.
    if (m_depth == m_record_depth && !finish_record())
        return false;
    --m_depth;
    return true;
}

bool RecordReader::begin_record(bool object)
{
    // Object records are accepted only if the shape allows the object form.
    if (object && !m_shape.object_form)
        return false;
    ++m_depth;
    // Every field starts as monostate, which finish_record reads as absent.
    m_record.assign(m_shape.fields.size(), std::monostate {});
    m_record_is_object = object;
    m_position = 0;
    m_field.reset();
    m_known_keys.assign(m_shape.fields.size(), false);
    m_unknown_keys.clear();
    return true;
}

bool RecordReader::finish_record()
{
    // The object form needs every required field present, and the array form needs at least
    // least_values values; neither form checks the other's rule.
    if (m_record_is_object) {
        if (m_field)
            return false;
        for (size_t i = 0; i < m_shape.fields.size(); ++i)
            if (m_shape.fields[i].required && std::holds_alternative<std::monostate>(m_record[i]))
                return false;
    } else if (m_position < m_shape.least_values) {
        return false;
    }
    m_records.push_back(std::move(m_record));
    return true;
}

// The float nearest the number's decimal text; past the float range, the largest finite one.
static float nearest_float(double value, std::string const& text)
{
    float result = 0;
    // Parsing the decimal text straight to float rounds once; narrowing the parsed double would
    // round twice.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error == std::errc::result_out_of_range) {
        // When the text is out of range, magnitudes of 1 or more clamp to the largest float and
        // smaller ones go to zero, keeping the sign. Example: 1e39 gives the largest float, and
        // -1e-50 gives -0.
        float magnitude = std::fabs(value) >= 1 ? std::numeric_limits<float>::max() : 0.0f;
        return std::signbit(value) ? -magnitude : magnitude;
    }
    // Any other parse failure falls back to narrowing the double.
    if (error != std::errc())
        return float(value);
    return result;
}

std::optional<FieldValue> RecordReader::convert(Scalar const& value, FieldType type) const
{
    switch (type) {
    case FieldType::Text:
        // Only a JSON string is accepted as text, and it is moved out of the parser's string.
        if (auto text = std::get_if<std::string*>(&value))
            return FieldValue(std::move(**text));
        return std::nullopt;
    case FieldType::Flag:
        if (auto flag = std::get_if<bool>(&value))
            return FieldValue(*flag);
        return std::nullopt;
    case FieldType::Count:
    case FieldType::Byte: {
        // Counts take non-negative integers only: the parser reports those as unsigned, and -0
        // arrives as a zero Integer. Fractions such as 2.0 are rejected.
        uint64_t count;
        if (auto positive = std::get_if<uint64_t>(&value))
            count = *positive;
        else if (auto integer = std::get_if<Integer>(&value); integer && integer->value == 0)
            count = 0; // "-0"
        else
            return std::nullopt;
        // A Byte holds 0..255: 255 passes, and 256 is rejected.
        if (type == FieldType::Byte && count > 255)
            return std::nullopt;
        return FieldValue(count);
    }
    case FieldType::Number:
        // Any JSON number converts to a float, and large integers round to the nearest float.
        if (auto positive = std::get_if<uint64_t>(&value))
            return FieldValue(float(*positive));
        if (auto integer = std::get_if<Integer>(&value))
            return FieldValue(float(integer->value));
        if (auto fraction = std::get_if<Fraction>(&value))
            return FieldValue(nearest_float(fraction->value, *fraction->text));
        return std::nullopt;
    }
    return std::nullopt;
}

// Rejects only input that begins with a UTF-8 byte-order mark; any other white space is left to
// the parser.
bool only_json_white_space_around(std::span<uint8_t const> json)
{
    // The parser would skip a byte-order mark; the files allow nothing but white space there.
    return !(json.size() >= 3 && json[0] == 0xEF && json[1] == 0xBB && json[2] == 0xBF);
}

std::optional<std::vector<Record>> read(std::span<uint8_t const> json, RecordShape const& shape, bool list)
{
    if (!only_json_white_space_around(json))
        return std::nullopt;
    try {
        RecordReader reader(shape, list);
        // Strict mode rejects anything after the top-level value, and comments are not allowed.
        bool ok = nlohmann::json::sax_parse(json.begin(), json.end(), &reader, nlohmann::json::input_format_t::json, true, false);
        if (!ok)
            return std::nullopt;
        return std::move(reader.records());
    } catch (...) {
        return std::nullopt;
    }
}

}

std::optional<Record> read_record(std::span<uint8_t const> json, RecordShape const& shape)
{
    auto records = read(json, shape, false);
    // A lone record must produce exactly one record.
    if (!records || records->size() != 1)
        return std::nullopt;
    return std::move(records->front());
}

std::optional<std::vector<Record>> read_record_list(std::span<uint8_t const> json, RecordShape const& shape)
{
    return read(json, shape, true);
}

void append_json_string(std::string& out, std::string_view text)
{
    constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : gamedb::utf8_lossy(text)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (uint8_t(c) < 0x20) {
                out += "\\u00";
                out += hex[uint8_t(c) >> 4];
                out += hex[uint8_t(c) & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void append_json_float(std::string& out, float value)
{
    // JSON has no infinities or NaN; keep the file readable.
    if (std::isnan(value))
        value = 0;
    else if (std::isinf(value))
        value = value > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    char buffer[64];
    // to_chars without a format writes the shortest text that reads back as the same float.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, size_t(end - buffer));
    out += text;
    // A whole value gets .0 so it reads back as a fraction, not an integer: 3 becomes 3.0, while
    // 1e+20 keeps its exponent.
    if (text.find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

}
