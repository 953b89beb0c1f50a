#pragma once

// The engine's file system, entirely in memory. The host registers its WAD bytes as static
// files (read in place, never copied); everything the engine writes becomes a writable file
// with its own buffer. Paths reduce to their lower-cased base name: directories do not exist.
// The stream functions carry the standard names so engine code reads like ordinary C.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace vorla::doom::engine {

inline constexpr int MF_NAME_SIZE = 64;

struct MemFile {
    char name[MF_NAME_SIZE];    // the name rule's result, NUL-terminated
    uint8_t const* static_data; // someone else's bytes; null for a writable file
    uint8_t* owned;             // host_malloc'd buffer of a writable file
    uint64_t length;
    uint64_t capacity;
    MemFile* next;
};

struct MemStream {
    MemFile* file;
    uint64_t position;
    bool writable;
    bool console; // standard output and error: forwards to the host's console log
    bool end_of_file;
};

// Newest file first.
extern MemFile* mf_files;
// Raised by every change made through the streams; the host packs the save blob when set.
extern uint8_t mf_dirty;
// The error number of the last failed open: 2 when the file does not exist.
extern int mf_error;

extern MemStream* const stdout;
extern MemStream* const stderr;

// Host side.
void MF_RegisterStatic(char const* name, uint8_t const* data, uint64_t length);
void MF_WriteFile(char const* name, uint8_t const* data, uint64_t length);
uint32_t MF_CountWritable();
MemFile* MF_WritableAt(uint32_t index);
bool MF_TakeDirty();

// The base name after the last '/' or '\\', lower-cased, at most 63 characters.
void MF_NameRule(char const* path, char (&name)[MF_NAME_SIZE]);
MemFile* MF_Find(char const* path);
MemFile* MF_FindOrCreate(char const* path);
// Makes room for n bytes; a static file first becomes a writable copy. False when memory runs
// out (the file is then unchanged).
bool MF_Reserve(MemFile* file, uint64_t n);
// The file's bytes, wherever they live.
uint8_t const* MF_Data(MemFile const* file);

// Engine side: standard stream functions.
MemStream* fopen(char const* path, char const* mode);
int fclose(MemStream* stream);
size_t fread(void* buffer, size_t size, size_t count, MemStream* stream);
size_t fwrite(void const* buffer, size_t size, size_t count, MemStream* stream);
int fseek(MemStream* stream, int64_t offset, int origin);
int32_t ftell(MemStream* stream);
int putchar(int c);
int puts(char const* text);
int vfprintf(MemStream* stream, char const* format, va_list arguments);
[[gnu::format(printf, 2, 3)]] int fprintf(MemStream* stream, char const* format, ...);
[[gnu::format(printf, 1, 2)]] int printf(char const* format, ...);
int remove(char const* path);
int rename(char const* old_path, char const* new_path);

inline constexpr int SEEK_FROM_START = 0;
inline constexpr int SEEK_FROM_POSITION = 1;
inline constexpr int SEEK_FROM_END = 2;

}
