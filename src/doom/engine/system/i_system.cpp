/*
 * Gives the engine its fatal exit and quit request through the host, prints console banners, and
 * serves reads from a small DOS memory image that is chosen once from "-setmem" on first use.
 */
#include "doom/engine/system/i_system.h"

#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/mf_file.h"
#include "doom/engine/system/rt_string.h"
#include "doom/host.h"

#include <cstdarg>
#include <cstring>

namespace vorla::doom::engine {

void I_FatalError(char const* format, ...)
{
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    M_FormatV(message, sizeof message, format, arguments);
    va_end(arguments);
    host_fatal(message);
}

void I_RequestQuit() { host_request_quit(); }

void I_PrintCentered(char const* text)
{
    // Half the length, rounded down, is taken from 35: a 20-character text gets 25 spaces, and one
    // of 70 characters or more gets none.
    int64_t spaces = 35 - int64_t(strlen(text) / 2);
    for (int64_t i = 0; i < spaces; ++i)
        putchar(' ');
    puts(text);
}

void I_PrintSeparator()
{
    for (int i = 0; i < 75; ++i)
        putchar('=');
    putchar('\n');
}

namespace {

constexpr int image_size = 10;

constexpr uint8_t dos622[image_size] = { 0x57, 0x92, 0x19, 0x00, 0xF4, 0x06, 0x70, 0x00, 0x16, 0x00 };
constexpr uint8_t dos71[image_size] = { 0x9E, 0x0F, 0xC9, 0x00, 0x65, 0x04, 0x70, 0x00, 0x16, 0x00 };
constexpr uint8_t dosbox[image_size] = { 0x00, 0x00, 0x00, 0xF1, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00 };
uint8_t custom[image_size] = {};

// Null until the first read; from then on it points at the chosen image for the rest of the run.
uint8_t const* memory_image = nullptr;

uint8_t const* choose_image()
{
    // The option counts only when a value follows it, so without "-setmem", or with it last,
    // dos622 is used; preset names match without ASCII case.
    int32_t option = M_FindArgWithValues("-setmem", 1);
    if (!option)
        return dos622;
    char const* value = arg_values[option + 1];
    if (strcasecmp(value, "dos622") == 0)
        return dos622;
    if (strcasecmp(value, "dos71") == 0)
        return dos71;
    if (strcasecmp(value, "dosbox") == 0)
        return dosbox;
    // Up to five numbers follow, ending early at the next option; each number's low byte goes to
    // an even byte of custom and odd bytes stay 0, so "-setmem 0x10 3" gives 0x10, 0, 3, 0, 0 and
    // so on.
    int32_t parsed = 0;
    for (int32_t i = 0; i < 5; ++i) {
        int32_t entry = option + 1 + i;
        if (entry >= arg_count || arg_values[entry][0] == '-')
            break;
        M_ParseNumber(arg_values[entry], &parsed);
        custom[i * 2] = uint8_t(parsed);
    }
    return custom;
}

}

int32_t I_DosMemoryRead(uint32_t offset, void* destination, int32_t width)
{
    if (width != 1 && width != 2 && width != 4)
        return 0;
    if (!memory_image)
        memory_image = choose_image();
    uint32_t value = 0;
    for (int32_t i = 0; i < width; ++i) {
        // Adding in 64 bits keeps an offset near the top of the 32-bit range from wrapping back
        // into the image.
        uint64_t at = uint64_t(offset) + uint64_t(i);
        if (at < image_size)
            value |= uint32_t(memory_image[at]) << (8 * i);
    }
    // Stored as a value of the destination's width, so the host's byte order does not matter.
    if (width == 1) {
        auto narrow = uint8_t(value);
        std::memcpy(destination, &narrow, 1);
    } else if (width == 2) {
        auto half = uint16_t(value);
        std::memcpy(destination, &half, 2);
    } else {
        std::memcpy(destination, &value, 4);
    }
    return 1;
}

}
