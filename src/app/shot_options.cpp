/*
 * Turns the screenshot mode's arguments and script text into a ShotOptions and a list of
 * ScriptCommands, or into the message that refuses them. parse_shot_options walks the arguments
 * once from left to right and passes option values to parse_u32 and parse_float. parse_script
 * splits the script into pieces, reads each piece's first word and hands its argument to
 * script_key, parse_float or parse_u32. Both number parsers check the whole text against their
 * grammar themselves, so trailing text, spaces and other forms are refused rather than passed
 * over.
 */
#include "app/shot_options.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

namespace vorla::app {

using core::Key;

// Accumulates in 64 bits and checks after every digit, so an overflow is caught before it could
// wrap: "4294967295" gives UINT32_MAX, while "4294967296" fails at its last digit. Leading zeros
// pass ("007" is 7); "-1", " 1" and "1 " fail on their first non-digit, and "+" alone is refused
// like "".
std::optional<uint32_t> parse_u32(std::string_view text)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return uint32_t(value);
}

// Each char goes through uint8_t because std::tolower of a negative value other than EOF is
// undefined.
static bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i])))
            return false;
    return true;
}

// The grammar is checked by hand before std::strtof converts, since strtof alone would skip
// leading spaces, stop quietly at trailing text and take hexadecimal forms. "1." and ".5" pass;
// ".", ".e5", "1e", "1e+" and "1.5x" fail. A value beyond float's range, such as "1e99", comes
// back as infinity, so callers that need a finite number test std::isfinite.
std::optional<float> parse_float(std::string_view text)
{
    std::string_view rest = text;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-'))
        rest.remove_prefix(1);
    bool special = equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity") || equals_ignoring_case(rest, "nan");
    if (!special) {
        // digits [. digits] [e [sign] digits], with at least one digit in the mantissa
        size_t i = 0;
        size_t mantissa_digits = 0;
        while (i < rest.size() && std::isdigit(uint8_t(rest[i])))
            ++i, ++mantissa_digits;
        if (i < rest.size() && rest[i] == '.') {
            ++i;
            while (i < rest.size() && std::isdigit(uint8_t(rest[i])))
                ++i, ++mantissa_digits;
        }
        if (mantissa_digits == 0)
            return std::nullopt;
        if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
            ++i;
            if (i < rest.size() && (rest[i] == '+' || rest[i] == '-'))
                ++i;
            size_t exponent_digits = 0;
            while (i < rest.size() && std::isdigit(uint8_t(rest[i])))
                ++i, ++exponent_digits;
            if (exponent_digits == 0)
                return std::nullopt;
        }
        if (i != rest.size())
            return std::nullopt;
    }
    // The copy gives strtof the terminating NUL that a string_view need not have.
    std::string copy(text);
    return std::strtof(copy.c_str(), nullptr);
}

// Shared by unknown_option and is_unknown_option so that the message and the test for it stay in
// step; parse_command_line uses the test to decide whether the usage follows an error.
static constexpr std::string_view unknown_option_prefix = "unknown option ";

std::string unknown_option(std::string_view argument)
{
    return fmt::format("{}{}", unknown_option_prefix, argument);
}

bool is_unknown_option(std::string_view error) { return error.starts_with(unknown_option_prefix); }

// "-" alone is not an option, so it can be given as the output name.
bool looks_like_option(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

// The first argument that is not an option becomes the output, and any second one is refused as an
// unknown option. A value option takes the next argument whatever it looks like, so "--data -d"
// uses "-d" as the folder. "--help" returns at once, leaving later arguments unread.
Result<ShotOptions, std::string> parse_shot_options(std::vector<std::string> const& arguments)
{
    ShotOptions options;
    bool have_output = false;
    bool options_ended = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        auto const& option = arguments[i];
        bool has_value = i + 1 < arguments.size();
        if (options_ended || !looks_like_option(option)) {
            if (have_output)
                return fail(unknown_option(option));
            options.output = option;
            have_output = true;
        } else if (option == "--") {
            options_ended = true;
        } else if (option == "--help" || option == "-h") {
            options.help = true;
            return options;
        } else if (option == "--size") {
            if (!has_value)
                return fail(std::string("--size WxH"));
            std::string_view value = arguments[++i];
            auto x = value.find('x');
            if (x == std::string_view::npos)
                return fail(std::string("--size WxH"));
            auto width = parse_u32(value.substr(0, x));
            if (!width || *width == 0 || *width > max_shot_side)
                return fail(std::string("bad width"));
            auto height = parse_u32(value.substr(x + 1));
            if (!height || *height == 0 || *height > max_shot_side)
                return fail(std::string("bad height"));
            options.width = *width;
            options.height = *height;
        } else if (option == "--data") {
            if (!has_value)
                return fail(std::string("--data DIR"));
            options.data_folder = arguments[++i];
        } else if (option == "--dpi") {
            if (!has_value)
                return fail(std::string("--dpi N"));
            auto scale = parse_float(arguments[++i]);
            // A scale outside this range cannot lay out the room and only makes huge buffers.
            if (!scale || !std::isfinite(*scale) || *scale < 0.25f || *scale > 16.0f)
                return fail(std::string("--dpi N"));
            options.display_scale = *scale;
        } else if (option == "--touch") {
            options.touch = true;
        } else if (option == "--script") {
            if (!has_value)
                return fail(std::string("--script ..."));
            options.script = arguments[++i];
        } else {
            return fail(unknown_option(option));
        }
    }
    if (!have_output)
        return fail(std::string(shot_usage));
    return options;
}

// A linear search of a small table, exact and case-sensitive, so "enter" is unknown. "Esc" and
// "Escape" give the same key, and "Ctrl" is the left one.
std::optional<Key> script_key(std::string_view name)
{
    struct Name {
        std::string_view name;
        Key key;
    };
    static constexpr Name names[] = {
        { "A", Key::A }, { "D", Key::D }, { "R", Key::R }, { "S", Key::S }, { "W", Key::W }, { "X", Key::X },
        { "Z", Key::Z }, { "Up", Key::Up }, { "Down", Key::Down }, { "Left", Key::Left }, { "Right", Key::Right },
        { "Enter", Key::Enter }, { "Esc", Key::Escape }, { "Escape", Key::Escape }, { "Space", Key::Space },
        { "Tab", Key::Tab }, { "Delete", Key::Delete }, { "Ctrl", Key::LCtrl }, { "F12", Key::F12 },
    };
    for (auto const& entry : names)
        if (entry.name == name)
            return entry.key;
    return std::nullopt;
}

static std::string_view trim(std::string_view text)
{
    auto is_space = [](char c) { return std::isspace(uint8_t(c)) != 0; };
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// The loop runs while start <= size, so the piece after the last separator is read; that piece
// sets start to size + 1, which ends the loop. Empty pieces are skipped: "" gives no commands, and
// "frames 2;;key A" gives two.
Result<std::vector<ScriptCommand>, std::string> parse_script(std::string_view script)
{
    std::vector<ScriptCommand> commands;
    size_t start = 0;
    while (start <= script.size()) {
        auto end = script.find_first_of(";,", start);
        if (end == std::string_view::npos)
            end = script.size();
        auto piece = trim(script.substr(start, end - start));
        start = end + 1;
        if (piece.empty())
            continue;

        // The word ends at the first space or '=', so "frames=5" reads like "frames 5". The
        // argument is not trimmed again, so "frames  5" leaves " 5", which parse_u32 refuses.
        auto separator = piece.find_first_of(" =");
        auto word = piece.substr(0, separator);
        std::string_view argument = separator == std::string_view::npos ? std::string_view {} : piece.substr(separator + 1);

        ScriptCommand command;
        if (word == "key" || word == "down" || word == "up") {
            auto key = script_key(argument);
            if (!key)
                return fail(fmt::format("unknown key {}", argument));
            command.kind = word == "key" ? ScriptCommand::Kind::Key : word == "down" ? ScriptCommand::Kind::Down : ScriptCommand::Kind::Up;
            command.key = *key;
        } else if (word == "tap") {
            // "tap 10:20" gives x 10 and y 20. The split is at the first ':', and both sides must
            // be finite, so "tap inf:0" is refused.
            auto colon = argument.find(':');
            if (colon == std::string_view::npos)
                return fail(std::string("tap x:y"));
            auto x = parse_float(argument.substr(0, colon));
            if (!x || !std::isfinite(*x))
                return fail(std::string("tap x"));
            auto y = parse_float(argument.substr(colon + 1));
            if (!y || !std::isfinite(*y))
                return fail(std::string("tap y"));
            command.kind = ScriptCommand::Kind::Tap;
            command.x = *x;
            command.y = *y;
        } else if (word == "frames") {
            // "frames 0" is accepted and steps no frame. "frames" with no argument fails, since
            // parse_u32 refuses an empty text.
            auto count = parse_u32(argument);
            if (!count)
                return fail(fmt::format("bad frame count in {}", piece));
            command.kind = ScriptCommand::Kind::Frames;
            command.count = *count;
        } else if (word == "import") {
            // The path is taken as it stands and may be empty. It cannot contain ';' or ',',
            // because those split the pieces.
            command.kind = ScriptCommand::Kind::Import;
            command.path = std::string(argument);
        } else {
            return fail(fmt::format("unknown script command {}", word));
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

}
