/*
 * String, path and file helpers over the memory file system; the file calls go through the
 * namespace's own fopen, fwrite, fseek and ftell.
 */
#include "doom/engine/system/m_misc.h"

#include "doom/engine/system/i_system.h"
#include "doom/engine/system/rt_format.h"
#include "doom/engine/system/rt_string.h"
#include "doom/host.h"

namespace vorla::doom::engine {

char* M_StringJoin(char const* first, ...)
{
    // The arguments are walked twice, first to size the result and then to copy, so the list must
    // end with a null pointer.
    va_list arguments;
    va_start(arguments, first);
    size_t length = strlen(first);
    for (char const* part = va_arg(arguments, char const*); part; part = va_arg(arguments, char const*))
        length += strlen(part);
    va_end(arguments);

    auto* joined = static_cast<char*>(host_malloc(length + 1));
    if (!joined)
        I_FatalError("M_StringJoin: Failed to allocate new string.");
    size_t at = 0;
    auto append = [&](char const* part) {
        for (; *part; ++part)
            joined[at++] = *part;
    };
    append(first);
    va_start(arguments, first);
    for (char const* part = va_arg(arguments, char const*); part; part = va_arg(arguments, char const*))
        append(part);
    va_end(arguments);
    joined[at] = 0;
    return joined;
}

char* M_TempPath(char const* name) { return M_StringJoin("/tmp", "/", name, nullptr); }

int32_t M_CopyString(char* destination, char const* source, size_t size)
{
    if (size == 0)
        return 0;
    size_t i = 0;
    // Stops one short of size for the terminator: with size 4, "abc" fits and returns 1, while
    // "abcd" becomes "abc" and returns 0.
    for (; i + 1 < size && source[i]; ++i)
        destination[i] = source[i];
    destination[i] = 0;
    return source[i] == 0 ? 1 : 0;
}

int32_t M_HasSuffix(char const* text, char const* suffix)
{
    size_t text_length = strlen(text);
    size_t suffix_length = strlen(suffix);
    if (suffix_length > text_length)
        return 0;
    return strcmp(text + text_length - suffix_length, suffix) == 0 ? 1 : 0;
}

int32_t M_FormatV(char* buffer, size_t size, char const* format, va_list arguments)
{
    if (size == 0)
        return 0;
    int length = vsnprintf(buffer, size, format, arguments);
    // vsnprintf reports the full length it needed, so a value of size or more means the text was
    // cut: size 8 with 11 characters of output returns 7.
    return length >= 0 && size_t(length) < size ? length : int32_t(size - 1);
}

int32_t M_Format(char* buffer, size_t size, char const* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int32_t length = M_FormatV(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

int32_t M_ParseNumber(char const* text, int32_t* out)
{
    // The hexadecimal and octal forms store through an unsigned view of the same integer.
    auto* bits = reinterpret_cast<unsigned*>(out);
    // Order matters: the prefixed forms are tried before decimal, so "0x1F" gives 31, "010" gives
    // 8, "10" gives 10 and "-5" gives -5.
    return sscanf(text, " 0x%x", bits) == 1 || sscanf(text, " 0X%x", bits) == 1 || sscanf(text, " 0%o", bits) == 1
        || sscanf(text, " %d", out) == 1;
}

int32_t M_HaveFile(char const* path)
{
    if (MemStream* stream = fopen(path, "r")) {
        fclose(stream);
        return 1;
    }
    return mf_error == 21 ? 1 : 0;
}

int32_t M_FileLength(MemStream* stream)
{
    // The stream's position is put back afterwards, so measuring the length does not move it.
    int32_t saved = ftell(stream);
    fseek(stream, 0, SEEK_FROM_END);
    int32_t length = ftell(stream);
    fseek(stream, saved, SEEK_FROM_START);
    return length;
}

int32_t M_WriteWholeFile(char const* path, void const* bytes, size_t length)
{
    MemStream* stream = fopen(path, "wb");
    if (!stream)
        return 0;
    size_t written = fwrite(bytes, 1, length, stream);
    fclose(stream);
    return written == length ? 1 : 0;
}

// Memory files are keyed by base name alone, since MF_NameRule drops every folder part, so there
// is no folder to create.
void M_MakeFolder(char const*) {}

void M_PathToLumpName(char const* path, char* destination)
{
    char const* slash = strrchr(path, '/');
    char const* base = slash ? slash + 1 : path;
    int i = 0;
    for (; i < 8 && base[i] && base[i] != '.'; ++i)
        destination[i] = to_upper_ascii(base[i]);
    // Warns only when the base name runs past eight characters before any '.'; all eight bytes
    // then hold letters and there is no terminator.
    if (i == 8 && base[i] && base[i] != '.')
        printf("Warning: Truncated '%s' lump name to '%.8s'.\n", path, destination);
    for (; i < 8; ++i)
        destination[i] = 0;
}

}
