#pragma once

// The engine's own string functions. They live in the engine's namespace under the standard
// names, so engine code calls these rather than the platform's; comparisons are on unsigned
// bytes and case folding is ASCII only.

#include <cstddef>
#include <cstdint>

namespace vorla::doom::engine {

size_t strlen(char const* text);
int strcmp(char const* a, char const* b);
int strncmp(char const* a, char const* b, size_t n);
char const* strrchr(char const* text, int c);
char* strrchr(char* text, int c);
// Copies up to n characters and fills the rest of the n with zero bytes.
char* strncpy(char* destination, char const* source, size_t n);
int strcasecmp(char const* a, char const* b);
int strncasecmp(char const* a, char const* b, size_t n);
// A copy in a block from host_malloc (release with host_free); null when memory runs out.
char* strdup(char const* text);
// Leading white space, an optional sign, decimal digits; wraps modulo 2^32.
int atoi(char const* text);

// ASCII case mapping used throughout the engine.
constexpr char to_lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
constexpr char to_upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}
