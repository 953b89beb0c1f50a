/*
 * Gives freestanding versions of the C string routines the engine calls, plus atoi. strdup takes
 * its memory from host_malloc. The case-insensitive comparisons fold case with to_lower_ascii
 * before comparing.
 */
#include "doom/engine/system/rt_string.h"

#include "doom/host.h"

namespace vorla::doom::engine {

size_t strlen(char const* text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

int strcmp(char const* a, char const* b)
{
    auto const* x = reinterpret_cast<unsigned char const*>(a);
    auto const* y = reinterpret_cast<unsigned char const*>(b);
    // The loop stops at the first difference or at the shared terminator, and the unsigned bytes
    // give the sign of the result.
    while (*x && *x == *y)
        ++x, ++y;
    return int(*x) - int(*y);
}

int strncmp(char const* a, char const* b, size_t n)
{
    auto const* x = reinterpret_cast<unsigned char const*>(a);
    auto const* y = reinterpret_cast<unsigned char const*>(b);
    for (size_t i = 0; i < n; ++i) {
        // A shared terminator ends the comparison early with 0, so bytes after it are never read.
        if (x[i] != y[i] || !x[i])
            return int(x[i]) - int(y[i]);
    }
    return 0;
}

char const* strrchr(char const* text, int c)
{
    char const* found = nullptr;
    char wanted = char(c);
    // The terminator is checked for a match before the loop ends. As a result, searching for 0
    // returns a pointer to the end of the string.
    for (;; ++text) {
        if (*text == wanted)
            found = text;
        if (!*text)
            return found;
    }
}

char* strrchr(char* text, int c) { return const_cast<char*>(strrchr(static_cast<char const*>(text), c)); }

char* strncpy(char* destination, char const* source, size_t n)
{
    size_t i = 0;
    // If the source has n or more characters, the destination is left without a terminator.
    for (; i < n && source[i]; ++i)
        destination[i] = source[i];
    for (; i < n; ++i)
        destination[i] = 0;
    return destination;
}

int strcasecmp(char const* a, char const* b)
{
    for (;; ++a, ++b) {
        int x = static_cast<unsigned char>(to_lower_ascii(*a));
        int y = static_cast<unsigned char>(to_lower_ascii(*b));
        // Bytes are compared after lowering their case, so "ABC" and "abd" compare by 'c' against
        // 'd'.
        if (x != y || !x)
            return x - y;
    }
}

int strncasecmp(char const* a, char const* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        int x = static_cast<unsigned char>(to_lower_ascii(a[i]));
        int y = static_cast<unsigned char>(to_lower_ascii(b[i]));
        if (x != y || !x)
            return x - y;
    }
    return 0;
}

char* strdup(char const* text)
{
    size_t length = strlen(text);
    auto* copy = static_cast<char*>(host_malloc(length + 1));
    if (!copy)
        return nullptr;
    // The loop runs through the terminator, so the copy ends with it.
    for (size_t i = 0; i <= length; ++i)
        copy[i] = text[i];
    return copy;
}

int atoi(char const* text)
{
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (is_space(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    uint32_t value = 0;
    // "-12" accumulates 12 and returns 0u - 12 read as int, which is -12.
    while (*text >= '0' && *text <= '9')
        value = value * 10 + uint32_t(*text++ - '0');
    return int(negative ? 0u - value : value);
}

}
