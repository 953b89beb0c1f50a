#pragma once

// Small string, path and file helpers shared by the engine.

#include "doom/engine/system/mf_file.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace vorla::doom::engine {

// A new string (host_malloc; release with host_free) joining the arguments up to a null.
char* M_StringJoin(char const* first, ...);
// "/tmp" joined with "/" and the name.
char* M_TempPath(char const* name);
// Copies at most size - 1 characters and always terminates (when size > 0); 1 when the whole
// source fitted.
int32_t M_CopyString(char* destination, char const* source, size_t size);
int32_t M_HasSuffix(char const* text, char const* suffix);
// Bounded formatting: the length written, or size - 1 when the output was cut; 0 for size 0.
int32_t M_FormatV(char* buffer, size_t size, char const* format, va_list arguments);
[[gnu::format(printf, 3, 4)]] int32_t M_Format(char* buffer, size_t size, char const* format, ...);
// Hexadecimal ("0x"), octal (leading 0) or decimal; 1 when a value was read.
int32_t M_ParseNumber(char const* text, int32_t* out);
int32_t M_HaveFile(char const* path);
int32_t M_FileLength(MemStream* stream);
int32_t M_WriteWholeFile(char const* path, void const* bytes, size_t length);
void M_MakeFolder(char const* path);
// The base name up to its first '.', at most 8 characters, upper-cased, zero-filled.
void M_PathToLumpName(char const* path, char* destination);

}
