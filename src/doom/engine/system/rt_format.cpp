/*
 * Formats printf-style into a bounded buffer and parses a small scanf-style subset from a string.
 * vsnprintf reads each directive into a Spec (flags, width, precision, 64-bit length), takes the
 * matching argument and hands it to put_integer, put_floating or put_text. Those build their
 * digits least significant first and leave sign, zero fill and padding to put_field. All output
 * passes through Output, which drops what does not fit but still counts it. vsscanf walks its
 * format against the input and stores every number through an int32_t pointer.
 */
#include "doom/engine/system/rt_format.h"

#include "doom/engine/system/rt_string.h"

namespace vorla::doom::engine {

namespace {

// Appends to a bounded buffer while counting the full length.
class Output {
public:
    // m_length counts every character offered, including those past the buffer, so finish can
    // report the untruncated length as vsnprintf promises.
    Output(char* buffer, size_t size) : m_buffer(buffer), m_size(size) {}

    void put(char c)
    {
        // The last slot is kept for the terminator: with size 4 and "abcdef", "abc" is stored and
        // m_length ends at 6. With size 0 nothing is ever stored.
        if (m_size > 0 && m_length < m_size - 1)
            m_buffer[m_length] = c;
        ++m_length;
    }
    void repeat(char c, int64_t count)
    {
        for (int64_t i = 0; i < count; ++i)
            put(c);
    }
    void write(char const* text, int64_t length)
    {
        for (int64_t i = 0; i < length; ++i)
            put(text[i]);
    }
    int finish()
    {
        // The terminator goes right after the text, or into the last slot when the text was cut
        // short.
        if (m_size > 0)
            m_buffer[m_length < m_size - 1 ? m_length : m_size - 1] = 0;
        return int(m_length);
    }

private:
    char* m_buffer;
    size_t m_size;
    size_t m_length { 0 };
};

// precision -1 means no precision was given; wide is set by "ll" or 'z' and selects a 64-bit
// argument.
struct Spec {
    bool left { false };
    bool zero { false };
    bool plus { false };
    bool space { false };
    bool alternate { false };
    int64_t width { 0 };
    int64_t precision { -1 };
    bool wide { false };
};

// Digits of `value` in `base`, least significant first.
int digits_of(uint64_t value, unsigned base, bool upper, char* out)
{
    char const* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int count = 0;
    // A value of zero yields no digits at all, so each caller decides how zero is printed. For
    // example 255 in base 16 gives "ff" stored as 'f','f'.
    while (value) {
        out[count++] = set[value % base];
        value /= base;
    }
    return count;
}

// Lays out sign or prefix, zero fill, digits and padding as one field.
void put_field(Output& out, Spec const& spec, char const* prefix, int prefix_length, char const* reversed_digits,
    int digit_count, int64_t zero_fill)
{
    // Padding is whatever the width leaves after the prefix, zero fill and digits; a width smaller
    // than the body adds nothing.
    int64_t body = prefix_length + zero_fill + digit_count;
    int64_t padding = spec.width > body ? spec.width - body : 0;
    // The '0' flag turns the padding into zeros placed after the sign or "0x", but only for
    // right-aligned output with no precision. "%05d" of -42: body 3, padding 2, output "-0042".
    if (spec.zero && !spec.left && spec.precision < 0) {
        zero_fill += padding;
        padding = 0;
    }
    if (!spec.left)
        out.repeat(' ', padding);
    out.write(prefix, prefix_length);
    out.repeat('0', zero_fill);
    // The digits arrive reversed, so they are written from the end back to the start.
    for (int i = digit_count - 1; i >= 0; --i)
        out.put(reversed_digits[i]);
    if (spec.left)
        out.repeat(' ', padding);
}

void put_integer(Output& out, Spec const& spec, uint64_t magnitude, bool negative, bool is_signed, unsigned base,
    bool upper)
{
    // 24 slots hold the longest case, a 64-bit value in octal, which has 22 digits.
    char digits[24];
    int count = digits_of(magnitude, base, upper, digits);
    // Without a precision at least one digit is shown, so zero prints as "0". With precision 0,
    // zero prints nothing but its padding.
    int64_t minimum = spec.precision < 0 ? 1 : spec.precision;
    int64_t zero_fill = minimum > count ? minimum - count : 0;
    char prefix[2];
    int prefix_length = 0;
    if (is_signed) {
        if (negative)
            prefix[prefix_length++] = '-';
        else if (spec.plus)
            prefix[prefix_length++] = '+';
        else if (spec.space)
            prefix[prefix_length++] = ' ';
    } else if (spec.alternate && base == 16 && magnitude != 0) {
        prefix[prefix_length++] = '0';
        prefix[prefix_length++] = upper ? 'X' : 'x';
    } else if (spec.alternate && base == 8 && zero_fill == 0 && (count == 0 || digits[count - 1] != '0')) {
        zero_fill = 1;
    }
    put_field(out, spec, prefix, prefix_length, digits, count, zero_fill);
}

void put_floating(Output& out, Spec const& spec, double value)
{
    // The precision is capped at 9 so that scale, a power of ten, stays small enough to multiply
    // the fraction safely.
    int64_t precision = spec.precision < 0 ? 6 : (spec.precision > 9 ? 9 : spec.precision);
    bool negative = value < 0;
    double magnitude = negative ? -value : value;
    uint64_t scale = 1;
    for (int64_t i = 0; i < precision; ++i)
        scale *= 10;
    auto whole = uint64_t(magnitude);
    // Adding 0.5 rounds the scaled fraction half up.
    auto fraction = uint64_t((magnitude - double(whole)) * double(scale) + 0.5);
    // Rounding can carry into the whole part. 0.9999999 at precision 6 scales to 1000000, which is
    // not below scale, so whole becomes 1 and the fraction 0, printing "1.000000".
    if (fraction >= scale) {
        ++whole;
        fraction -= scale;
    }
    // Fraction digits (zero-filled to the precision), the point, then the whole part.
    char digits[48];
    int count = 0;
    for (int64_t i = 0; i < precision; ++i) {
        digits[count++] = char('0' + fraction % 10);
        fraction /= 10;
    }
    if (precision > 0)
        digits[count++] = '.';
    int whole_digits = digits_of(whole, 10, false, digits + count);
    // A whole part of zero gives no digits, so the '0' before the point is added here.
    if (whole_digits == 0)
        digits[count + whole_digits++] = '0';
    count += whole_digits;
    char sign = negative ? '-' : (spec.plus ? '+' : (spec.space ? ' ' : 0));
    Spec field = spec;
    field.precision = -1; // zero padding applies to floating values whatever their precision
    // With no sign character the prefix length is 0, so the zero byte at &sign is never written.
    put_field(out, field, &sign, sign ? 1 : 0, digits, count, 0);
}

void put_text(Output& out, Spec const& spec, char const* text, int64_t length)
{
    // Text is padded with spaces only, and the '0' flag is ignored here.
    int64_t padding = spec.width > length ? spec.width - length : 0;
    if (!spec.left)
        out.repeat(' ', padding);
    out.write(text, length);
    if (spec.left)
        out.repeat(' ', padding);
}

int64_t read_number(char const*& format)
{
    int64_t value = 0;
    while (*format >= '0' && *format <= '9') {
        // Digits past the cap are still consumed but no longer added, so a very long width or
        // precision stops growing and cannot overflow.
        if (value < 100000000)
            value = value * 10 + (*format - '0');
        ++format;
    }
    return value;
}

}

int vsnprintf(char* buffer, size_t size, char const* format, va_list arguments)
{
    Output out(buffer, size);
    va_list args;
    // The arguments are read from a copy, so the caller's va_list is not advanced.
    va_copy(args, arguments);
    while (*format) {
        if (*format != '%') {
            out.put(*format++);
            continue;
        }
        ++format;
        Spec spec;
        for (;; ++format) {
            if (*format == '-')
                spec.left = true;
            else if (*format == '0')
                spec.zero = true;
            else if (*format == '+')
                spec.plus = true;
            else if (*format == ' ')
                spec.space = true;
            else if (*format == '#')
                spec.alternate = true;
            else
                break;
        }
        if (*format == '*') {
            ++format;
            int width = va_arg(args, int);
            // A negative '*' width means left alignment with its absolute value, as the standard
            // printf does.
            if (width < 0) {
                spec.left = true;
                spec.width = -int64_t(width);
            } else {
                spec.width = width;
            }
        } else {
            spec.width = read_number(format);
        }
        if (*format == '.') {
            ++format;
            if (*format == '*') {
                ++format;
                int precision = va_arg(args, int);
                // A negative '*' precision counts as no precision.
                spec.precision = precision < 0 ? -1 : precision;
            } else {
                spec.precision = read_number(format);
            }
        }
        // Each 'l' is counted, and 'z' forces 64-bit. Because of this a single 'l' stays 32-bit,
        // while 'h', 'j' and 't' are skipped.
        int longs = 0;
        for (;; ++format) {
            if (*format == 'l')
                ++longs;
            else if (*format == 'z')
                longs = 2;
            else if (*format != 'h' && *format != 'j' && *format != 't')
                break;
        }
        spec.wide = longs >= 2;
        char conversion = *format;
        // A format that ends right after '%' or its modifiers ends the output there.
        if (!conversion)
            break;
        ++format;
        switch (conversion) {
        case 'd':
        case 'i': {
            int64_t value = spec.wide ? va_arg(args, int64_t) : int64_t(va_arg(args, int));
            // Negating through uint64_t gives the correct magnitude even for the most negative
            // int64_t.
            uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
            put_integer(out, spec, magnitude, value < 0, true, 10, false);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            uint64_t value = spec.wide ? va_arg(args, uint64_t) : uint64_t(va_arg(args, unsigned));
            unsigned base = conversion == 'u' ? 10 : (conversion == 'o' ? 8 : 16);
            put_integer(out, spec, value, false, false, base, conversion == 'X');
            break;
        }
        case 'p': {
            Spec pointer = spec;
            pointer.alternate = true;
            auto value = uint64_t(reinterpret_cast<uintptr_t>(va_arg(args, void*)));
            char digits[24];
            int count = digits_of(value, 16, false, digits);
            // A null pointer has no digits, so one zero is forced and it prints "0x0". Every
            // pointer gets the "0x" prefix.
            int64_t zero_fill = count == 0 ? 1 : 0;
            put_field(out, pointer, "0x", 2, digits, count, zero_fill);
            break;
        }
        case 'c': {
            char c = char(va_arg(args, int));
            put_text(out, spec, &c, 1);
            break;
        }
        case 's': {
            char const* text = va_arg(args, char const*);
            // A null string argument prints as "(null)" instead of being read.
            if (!text)
                text = "(null)";
            int64_t length = 0;
            // With a precision, reading stops after that many characters, so the text does not
            // need a terminator within that range.
            while ((spec.precision < 0 || length < spec.precision) && text[length])
                ++length;
            put_text(out, spec, text, length);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'g':
            put_floating(out, spec, va_arg(args, double));
            break;
        case '%':
            out.put('%');
            break;
        // An unrecognised conversion is echoed, but its argument is not consumed.
        default:
            out.put('%');
            out.put(conversion);
            break;
        }
    }
    va_end(args);
    return out.finish();
}

int snprintf(char* buffer, size_t size, char const* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

namespace {

// This is the same set as the standard isspace in the C locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // 99 is above every base used here, so a non-digit fails the digit test whatever the base.
    return 99;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}

int vsscanf(char const* input, char const* format, va_list arguments)
{
    va_list args;
    va_copy(args, arguments);
    int stored = 0;
    while (*format) {
        // Whitespace in the format skips any run of whitespace in the input, including an empty
        // run.
        if (is_space(*format)) {
            while (is_space(*input))
                ++input;
            ++format;
            continue;
        }
        // A literal character, or "%%" standing for '%', must match the next input character
        // exactly. The first mismatch ends scanning.
        if (*format != '%' || format[1] == '%') {
            char wanted = *format;
            format += *format == '%' ? 2 : 1;
            if (*input != wanted)
                break;
            ++input;
            continue;
        }
        ++format;
        // Length modifiers are skipped, so every number is stored as 32-bit whatever the format
        // says.
        int64_t width = read_number(format);
        while (*format == 'h' || *format == 'l')
            ++format;
        char conversion = *format;
        if (!conversion)
            break;
        ++format;
        // %c skips no whitespace and ignores any width, taking exactly one character.
        if (conversion == 'c') {
            if (!*input)
                break;
            *va_arg(args, char*) = *input++;
            ++stored;
            continue;
        }
        while (is_space(*input))
            ++input;
        // Input that runs out before a conversion ends scanning and returns the count stored so
        // far.
        if (!*input)
            break;
        int64_t limit = width > 0 ? width : INT64_MAX;
        // %s copies up to the width in non-space characters and then terminates them, so the
        // destination needs width + 1 bytes.
        if (conversion == 's') {
            char* destination = va_arg(args, char*);
            int64_t count = 0;
            while (*input && !is_space(*input) && count < limit)
                destination[count++] = *input++;
            destination[count] = 0;
            ++stored;
            continue;
        }
        if (!is_letter(conversion))
            break;
        int64_t used = 0;
        bool negative = false;
        // A sign counts against the field width.
        if ((*input == '+' || *input == '-') && used < limit) {
            negative = *input++ == '-';
            ++used;
        }
        // Letters other than d, u, o, x and X (such as 'i') leave the base at 0, and it is then
        // detected from the text.
        unsigned base = 0;
        if (conversion == 'd' || conversion == 'u')
            base = 10;
        else if (conversion == 'o')
            base = 8;
        else if (conversion == 'x' || conversion == 'X')
            base = 16;
        // A "0x" prefix counts only when a hexadecimal digit follows it; otherwise the 0 is
        // the number.
        bool hex_prefix = input[0] == '0' && (input[1] == 'x' || input[1] == 'X') && digit_value(input[2]) < 16
            && used + 2 < limit;
        if ((base == 16 || base == 0) && hex_prefix) {
            input += 2;
            used += 2;
            base = 16;
        } else if (base == 0) {
            // A detected base treats a leading 0 as octal: "017" under %i stores 15.
            base = input[0] == '0' ? 8 : 10;
        }
        uint32_t value = 0;
        int64_t digits = 0;
        // Digits accumulate in 32 bits and wrap on overflow.
        while (used < limit && digit_value(*input) < int(base)) {
            value = value * base + uint32_t(digit_value(*input++));
            ++used;
            ++digits;
        }
        // With no digits nothing is stored and scanning stops, even though a sign or prefix may
        // already have been consumed.
        if (digits == 0)
            break;
        *va_arg(args, int32_t*) = int32_t(negative ? 0u - value : value);
        ++stored;
    }
    va_end(args);
    return stored;
}

int sscanf(char const* input, char const* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int stored = vsscanf(input, format, arguments);
    va_end(arguments);
    return stored;
}

}
