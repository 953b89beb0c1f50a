/*
 * Stands in for C stdio with files held in memory. Files form a singly linked list, newest first,
 * each keyed by a normalised name; a file either points at bytes the host registered, read-only
 * until written, or owns a growable buffer. Streams are heap handles holding a file and a
 * position, and console streams send their output to the host log. Opening for writing, writing,
 * removing and renaming set mf_dirty, which MF_TakeDirty reads and clears; a failed read-open sets
 * mf_error.
 */
#include "doom/engine/system/mf_file.h"

#include "doom/engine/system/rt_format.h"
#include "doom/engine/system/rt_string.h"
#include "doom/host.h"

#include <cstring>

namespace vorla::doom::engine {

MemFile* mf_files = nullptr;
uint8_t mf_dirty = 0;
int mf_error = 0;

namespace {

MemStream standard_output { nullptr, 0, true, true, false };
MemStream standard_error { nullptr, 0, true, true, false };

constexpr int error_no_such_file = 2;

// Frees only the owned buffer; length is left for the caller to reset, and registered static bytes
// are never freed here.
void release_owned(MemFile* file)
{
    host_free(file->owned);
    file->owned = nullptr;
    file->capacity = 0;
}

void unlink_file(MemFile* file)
{
    // Walking the link fields lets the head and inner nodes be unlinked the same way.
    for (MemFile** link = &mf_files; *link; link = &(*link)->next) {
        if (*link == file) {
            *link = file->next;
            return;
        }
    }
}

}

MemStream* const stdout = &standard_output;
MemStream* const stderr = &standard_error;

void MF_NameRule(char const* path, char (&name)[MF_NAME_SIZE])
{
    char const* base = path;
    for (char const* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            base = p + 1;
    }
    int i = 0;
    // Keeps the text after the last '/' or '\\', lower-cased and cut to MF_NAME_SIZE - 1
    // characters, then zero-fills the rest so that whole arrays compare with memcmp:
    // "SAVES\\Doom.DSG" becomes "doom.dsg".
    for (; i < MF_NAME_SIZE - 1 && base[i]; ++i)
        name[i] = to_lower_ascii(base[i]);
    for (; i < MF_NAME_SIZE; ++i)
        name[i] = 0;
}

MemFile* MF_Find(char const* path)
{
    char name[MF_NAME_SIZE];
    MF_NameRule(path, name);
    // Linear from the newest; create, write and rename keep names unique, so the first match is
    // the only one.
    for (MemFile* file = mf_files; file; file = file->next) {
        if (std::memcmp(file->name, name, MF_NAME_SIZE) == 0)
            return file;
    }
    return nullptr;
}

MemFile* MF_FindOrCreate(char const* path)
{
    if (MemFile* found = MF_Find(path))
        return found;
    auto* file = static_cast<MemFile*>(host_calloc(1, sizeof(MemFile)));
    if (!file)
        return nullptr;
    MF_NameRule(path, file->name);
    file->next = mf_files;
    mf_files = file;
    return file;
}

bool MF_Reserve(MemFile* file, uint64_t n)
{
    if (file->static_data) {
        // Copy on write: the host's bytes are never changed.
        uint64_t size = file->length > n ? file->length : n;
        auto* copy = static_cast<uint8_t*>(host_malloc(size ? size : 1));
        if (!copy)
            return false;
        if (file->length)
            std::memcpy(copy, file->static_data, file->length);
        host_free(file->owned);
        file->owned = copy;
        file->static_data = nullptr;
        file->capacity = size;
        return true;
    }
    if (file->capacity >= n)
        return true;
    // Growth starts at 256 and doubles, so reserving 1000 bytes from nothing gives 1024; contents
    // survive the realloc, and on failure the file is left as it was.
    uint64_t capacity = file->capacity ? file->capacity : 256;
    while (capacity < n) {
        if (capacity > UINT64_MAX / 2)
            return false;
        capacity *= 2;
    }
    auto* grown = static_cast<uint8_t*>(host_realloc(file->owned, capacity));
    if (!grown)
        return false;
    file->owned = grown;
    file->capacity = capacity;
    return true;
}

uint8_t const* MF_Data(MemFile const* file) { return file->static_data ? file->static_data : file->owned; }

void MF_RegisterStatic(char const* name, uint8_t const* data, uint64_t length)
{
    MemFile* file = MF_FindOrCreate(name);
    if (!file)
        return;
    // The bytes are referenced, not copied, so they must stay valid while the file holds them;
    // mf_dirty is not set.
    release_owned(file);
    file->static_data = data;
    file->length = length;
}

void MF_WriteFile(char const* name, uint8_t const* data, uint64_t length)
{
    MemFile* file = MF_FindOrCreate(name);
    if (!file)
        return;
    // Any old buffer is reused; if reserving fails, the file stays writable and empty. mf_dirty is
    // not set.
    file->static_data = nullptr;
    file->length = 0;
    if (length > 0 && MF_Reserve(file, length)) {
        std::memcpy(file->owned, data, length);
        file->length = length;
    }
}

uint32_t MF_CountWritable()
{
    uint32_t count = 0;
    for (MemFile* file = mf_files; file; file = file->next)
        count += file->static_data ? 0 : 1;
    return count;
}

MemFile* MF_WritableAt(uint32_t index)
{
    for (MemFile* file = mf_files; file; file = file->next) {
        if (file->static_data)
            continue;
        // The index counts writable files only, in list order; past the last one the result is
        // null.
        if (index-- == 0)
            return file;
    }
    return nullptr;
}

bool MF_TakeDirty()
{
    bool was = mf_dirty != 0;
    mf_dirty = 0;
    return was;
}

MemStream* fopen(char const* path, char const* mode)
{
    // Any 'w', 'a' or '+' in the mode allows writing, so "r+" opens an existing file for update at
    // position 0.
    bool writable = std::strpbrk(mode, "wa+") != nullptr;
    MemFile* file = nullptr;
    if (mode[0] == 'r') {
        file = MF_Find(path);
        if (!file) {
            mf_error = error_no_such_file;
            return nullptr;
        }
    } else {
        file = MF_FindOrCreate(path);
        if (!file)
            return nullptr;
        // 'w' drops registered bytes and empties the file, while 'a' keeps the content and starts
        // at its end.
        if (mode[0] == 'w') {
            file->static_data = nullptr;
            file->length = 0;
        }
        mf_dirty = 1;
    }
    auto* stream = static_cast<MemStream*>(host_calloc(1, sizeof(MemStream)));
    if (!stream)
        return nullptr;
    stream->file = file;
    stream->position = mode[0] == 'a' ? file->length : 0;
    stream->writable = writable;
    return stream;
}

int fclose(MemStream* stream)
{
    // Console streams are never freed here, a null stream is accepted, and the result is always 0.
    if (stream && !stream->console)
        host_free(stream);
    return 0;
}

size_t fread(void* buffer, size_t size, size_t count, MemStream* stream)
{
    if (size == 0 || stream->console)
        return 0;
    MemFile* file = stream->file;
    uint64_t left = stream->position < file->length ? file->length - stream->position : 0;
    // Only whole items are read: with size 4, count 10 and 10 bytes left, 8 bytes are copied, the
    // position moves by 8, end of file is set and 2 is returned.
    uint64_t available = left / size;
    uint64_t items = available < count ? available : count;
    if (items)
        std::memcpy(buffer, MF_Data(file) + stream->position, items * size);
    stream->position += items * size;
    if (available < count) {
        stream->end_of_file = true;
        return available;
    }
    return count;
}

size_t fwrite(void const* buffer, size_t size, size_t count, MemStream* stream)
{
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(uint64_t(size), uint64_t(count), &bytes))
        return 0;
    if (stream->console) {
        host_log_write(static_cast<char const*>(buffer), bytes);
        return count;
    }
    if (!stream->writable)
        return 0;
    MemFile* file = stream->file;
    uint64_t end = 0;
    // Reserving up to the new end also makes a private copy of registered bytes before they are
    // changed.
    if (__builtin_add_overflow(stream->position, bytes, &end) || !MF_Reserve(file, end))
        return 0;
    // A write past the end leaves zeros in the gap, never stale buffer bytes.
    if (stream->position > file->length)
        std::memset(file->owned + file->length, 0, stream->position - file->length);
    if (bytes)
        std::memcpy(file->owned + stream->position, buffer, bytes);
    stream->position = end;
    if (end > file->length)
        file->length = end;
    mf_dirty = 1;
    return count;
}

int fseek(MemStream* stream, int64_t offset, int origin)
{
    if (stream->console)
        return -1;
    int64_t base = origin == SEEK_FROM_START ? 0
        : origin == SEEK_FROM_POSITION       ? int64_t(stream->position)
                                             : int64_t(stream->file->length);
    // Only the low 32 bits, read as signed, are kept, so positions stay within 0..INT32_MAX as
    // ftell reports them; seeking 10 back from the end of a 4-byte file gives -6 and fails. An
    // origin other than start or position counts from the end, and seeking past the end is
    // allowed.
    auto target = int32_t(uint32_t(uint64_t(base) + uint64_t(offset)));
    if (target < 0)
        return -1;
    stream->position = uint64_t(target);
    stream->end_of_file = false;
    return 0;
}

int32_t ftell(MemStream* stream)
{
    if (stream->console)
        return -1;
    return int32_t(uint32_t(stream->position));
}

int putchar(int c)
{
    char byte = char(c);
    host_log_write(&byte, 1);
    return c;
}

int puts(char const* text)
{
    host_log_write(text, strlen(text));
    host_log_write("\n", 1);
    return 0;
}

int vfprintf(MemStream* stream, char const* format, va_list arguments)
{
    char buffer[512];
    va_list again;
    va_copy(again, arguments);
    int length = vsnprintf(buffer, sizeof buffer, format, arguments);
    // The first vsnprintf consumes the arguments, so the copy made above serves a second pass into
    // an exact-size heap buffer when the text needs 512 bytes or more; if that allocation fails,
    // nothing is written but the full length is still returned.
    if (length < int(sizeof buffer)) {
        fwrite(buffer, 1, size_t(length), stream);
    } else if (auto* heap = static_cast<char*>(host_malloc(uint64_t(length) + 1))) {
        vsnprintf(heap, size_t(length) + 1, format, again);
        fwrite(heap, 1, size_t(length), stream);
        host_free(heap);
    }
    va_end(again);
    return length;
}

int fprintf(MemStream* stream, char const* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = vfprintf(stream, format, arguments);
    va_end(arguments);
    return length;
}

int printf(char const* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = vfprintf(stdout, format, arguments);
    va_end(arguments);
    return length;
}

int remove(char const* path)
{
    MemFile* file = MF_Find(path);
    if (!file)
        return -1;
    unlink_file(file);
    release_owned(file);
    host_free(file);
    mf_dirty = 1;
    return 0;
}

int rename(char const* old_path, char const* new_path)
{
    MemFile* file = MF_Find(old_path);
    if (!file)
        return -1;
    char name[MF_NAME_SIZE];
    MF_NameRule(new_path, name);
    // A rename to the same normalised name succeeds without change; otherwise any file already
    // holding the new name is removed first, and the renamed file keeps its place in the list.
    if (std::memcmp(file->name, name, MF_NAME_SIZE) == 0)
        return 0;
    remove(new_path);
    std::memcpy(file->name, name, MF_NAME_SIZE);
    mf_dirty = 1;
    return 0;
}

}
