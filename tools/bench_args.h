#pragma once

// What the command-line tools share: a flag (or a flag with its number) taken out of the
// arguments wherever it stands, the time the process has spent running (which a busy machine
// disturbs less than wall time) and the machine's load average, printed beside the figures
// since the machine may be shared.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>

namespace vorla::tools {

// Removes every `flag` from argv (argc shrinks); true when there was one.
inline bool take_flag(int& argc, char** argv, std::string_view flag)
{
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == flag)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return found;
}

// Removes every `flag N` pair from argv; the last N, or `fallback` when there is none.
inline uint64_t take_number(int& argc, char** argv, std::string_view flag, uint64_t fallback)
{
    uint64_t value = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == flag && i + 1 < argc)
            value = std::strtoull(argv[++i], nullptr, 10);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return value;
}

inline double process_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The one-minute figure, or "?" where the system does not publish it.
inline std::string load_average()
{
    std::ifstream stream("/proc/loadavg");
    std::string first;
    return stream >> first ? first : std::string("?");
}

}
