#pragma once

// The services the engine calls back into its host: console capture, the fatal stop, the
// quit request and the memory hooks. One engine runs per process, so these are process-wide.

#include <cstdint>
#include <string>

namespace vorla::doom {

// Appends engine console output to the in-memory log (invalid UTF-8 becomes U+FFFD); the log
// keeps its last 32,768 bytes whenever it grows past 65,536.
void host_log_write(char const* bytes, uint64_t length);
// Moves the whole log out, leaving it empty.
std::string host_take_log();

// Stops the program with "DOOM error: " + message + newline + the console log. Never returns:
// the handler either ends the process or throws.
[[noreturn]] void host_fatal(char const* message);

// What host_fatal does with its finished text. The default prints it to standard error and
// ends the process with exit code 1; tests install one that throws so they can watch the
// engine's error path.
using FatalHandler = void (*)(std::string const& text);
FatalHandler set_fatal_handler(FatalHandler handler);

// Raised by the engine's quit; taken (and cleared) by the host once per update.
void host_request_quit();
bool host_take_quit_request();

// Blocks carry a 16-byte size header and are 16-byte aligned. Sizes that cannot be
// represented give null, like an exhausted heap.
void* host_malloc(uint64_t size);
void* host_calloc(uint64_t count, uint64_t size);
void* host_realloc(void* block, uint64_t size);
void host_free(void* block);

}
