#pragma once

// The engine's bounded formatter and its scanner.
//
// Formatter: flags - 0 + space #, width and precision (digits or *), lengths: one 'l' is
// still 32-bit, "ll" or 'z' make the integer 64-bit, 'h', 'j', 't' are ignored; conversions
// d i u o x X c s p % and f F e g, which all print fixed-point decimals (precision 6 by
// default, at most 9). An unknown conversion is written out as '%' and its character.
// Engine code passes int32_t for plain conversions and int64_t/uint64_t with "ll".

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace vorla::doom::engine {

// Writes at most size - 1 characters and a terminator (nothing when size is 0); returns the
// length the whole output would have had.
int vsnprintf(char* buffer, size_t size, char const* format, va_list arguments);
[[gnu::format(printf, 3, 4)]] int snprintf(char* buffer, size_t size, char const* format, ...);

// Returns the number of values stored; numbers are stored as 32-bit integers.
int vsscanf(char const* input, char const* format, va_list arguments);
[[gnu::format(scanf, 2, 3)]] int sscanf(char const* input, char const* format, ...);

}
