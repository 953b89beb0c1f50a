#pragma once

// What the command-line tools share: a flag taken out of the arguments wherever it stands,
// and the time the process has spent running (which a busy machine disturbs less than wall
// time).

#include <ctime>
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

inline double process_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}
