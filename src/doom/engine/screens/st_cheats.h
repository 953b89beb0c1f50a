#pragma once

// Cheat sequences: typed characters are matched one at a time against a sequence, after
// which a fixed number of parameter characters (a level or a music number) is collected.

#include <cstdint>

namespace vorla::doom::engine {

struct CheatSeq {
    char sequence[25];
    int32_t length;
    int32_t parameter_count; // 0 or 2
    int32_t matched;
    int32_t parameters_read;
    char parameters[5];
};

// A matcher for `sequence` (at most 24 characters) taking `parameter_count` characters after it.
constexpr CheatSeq CHT_Sequence(char const* sequence, int32_t parameter_count)
{
    CheatSeq cheat {};
    while (cheat.length < 24 && sequence[cheat.length]) {
        cheat.sequence[cheat.length] = sequence[cheat.length];
        ++cheat.length;
    }
    cheat.parameter_count = parameter_count;
    return cheat;
}

// True when `character` completed the sequence and its parameters.
bool CHT_Match(CheatSeq* cheat, char character);
// Copies the parameter characters and a terminator into `buffer`.
void CHT_Params(CheatSeq const* cheat, char* buffer);

}
