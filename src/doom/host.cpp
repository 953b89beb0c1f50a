/*
 * Provides the engine's host services: a mutex-guarded console log kept as valid UTF-8 and trimmed
 * from the front, a replaceable fatal handler, an atomic quit flag and malloc wrappers. host_fatal
 * drains the log into its message, so the handler gets both at once. Every memory block is a C
 * heap block with the data placed 16 bytes in, so free and realloc step back to the pointer malloc
 * returned.
 */
#include "doom/host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vorla::doom {

namespace {

constexpr uint64_t log_limit = 65536;
constexpr uint64_t log_keep = 32768;

std::mutex log_lock;
std::string console_log;
std::atomic<bool> quit_flag { false };

void default_fatal(std::string const& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::exit(1);
}

std::atomic<FatalHandler> fatal_handler { default_fatal };

// Length of the valid UTF-8 sequence at the front of `bytes`, or 0 when it is not one.
uint64_t utf8_sequence(unsigned char const* bytes, uint64_t available)
{
    // Example: C3 A9 decodes to 0xE9, at least the minimum 0x80, giving 2; overlong C0 80 decodes
    // to 0, below 0x80, giving 0, as do surrogates and sequences cut short.
    unsigned char lead = bytes[0];
    if (lead < 0x80)
        return 1;
    uint64_t length = 0;
    uint32_t min = 0;
    uint32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, value = lead & 0x07;
    } else {
        return 0;
    }
    if (available < length)
        return 0;
    for (uint64_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

void append_lossy(std::string& out, char const* bytes, uint64_t length)
{
    auto const* data = reinterpret_cast<unsigned char const*>(bytes);
    uint64_t i = 0;
    while (i < length) {
        uint64_t run = utf8_sequence(data + i, length - i);
        if (run == 0) {
            out += "\xEF\xBF\xBD";
            // Only the bad lead byte is replaced and skipped, so scanning resumes at the next
            // byte.
            ++i;
        } else {
            out.append(bytes + i, run);
            i += run;
        }
    }
}

constexpr uint64_t header_size = 16;
constexpr uint64_t max_block = 0x7FFFFFFFFFFFFFF0ull;

}

void host_log_write(char const* bytes, uint64_t length)
{
    std::lock_guard guard(log_lock);
    append_lossy(console_log, bytes, length);
    if (console_log.size() > log_limit) {
        // A 65,600-byte log gives a cut of 32,832, keeping 32,768 bytes, or fewer if the loop
        // moves the cut forward.
        uint64_t cut = console_log.size() - log_keep;
        // Never start the kept text in the middle of a character.
        while (cut < console_log.size() && (static_cast<unsigned char>(console_log[cut]) & 0xC0) == 0x80)
            ++cut;
        console_log.erase(0, cut);
    }
}

std::string host_take_log()
{
    std::lock_guard guard(log_lock);
    std::string taken = std::move(console_log);
    // A moved-from string is only valid, not surely empty.
    console_log.clear();
    return taken;
}

void host_fatal(char const* message)
{
    std::string text = "DOOM error: ";
    append_lossy(text, message, std::strlen(message));
    text += '\n';
    text += host_take_log();
    fatal_handler.load()(text);
    // A handler that neither exits nor throws must not let the engine run on.
    std::abort();
}

FatalHandler set_fatal_handler(FatalHandler handler)
{
    // Null restores the default; the previous handler comes back so a test can reinstall it.
    return fatal_handler.exchange(handler ? handler : default_fatal);
}

void host_request_quit() { quit_flag.store(true); }

// Reading and clearing in one step reports each raised request once.
bool host_take_quit_request() { return quit_flag.exchange(false); }

void* host_malloc(uint64_t size)
{
    // Keeps size + header_size from wrapping.
    if (size > max_block - header_size)
        return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(size + header_size));
    if (!block)
        return nullptr;
    // The first 8 header bytes hold the requested size.
    std::memcpy(block, &size, sizeof size);
    return block + header_size;
}

void* host_calloc(uint64_t count, uint64_t size)
{
    uint64_t total = 0;
    if (__builtin_mul_overflow(count, size, &total))
        return nullptr;
    void* block = host_malloc(total);
    if (block)
        std::memset(block, 0, total);
    return block;
}

void* host_realloc(void* block, uint64_t size)
{
    if (!block)
        return host_malloc(size);
    if (size > max_block - header_size)
        return nullptr;
    // The C heap knows only the header's address; on failure the old block stays as it was.
    auto* base = static_cast<uint8_t*>(block) - header_size;
    auto* grown = static_cast<uint8_t*>(std::realloc(base, size + header_size));
    if (!grown)
        return nullptr;
    std::memcpy(grown, &size, sizeof size);
    return grown + header_size;
}

void host_free(void* block)
{
    if (block)
        std::free(static_cast<uint8_t*>(block) - header_size);
}

}
