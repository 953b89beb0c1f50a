#pragma once

// The seeded randomness of the restless-player tests: the same numbers from a seed with any
// compiler and library, and the environment's say over a case's seed and length.

#include <cstdint>
#include <cstdlib>

namespace vorla::test {

// A number from the environment (decimal, or hex with 0x), or `otherwise` when it is unset.
inline uint64_t from_environment(char const* variable, uint64_t otherwise)
{
    char const* value = std::getenv(variable);
    return value && *value ? std::strtoull(value, nullptr, 0) : otherwise;
}

// splitmix64.
class Random {
public:
    explicit Random(uint64_t seed)
        : m_state(seed)
    {
    }
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to count - 1.
    int32_t below(int32_t count) { return int32_t(next() % uint64_t(count)); }
    bool one_in(int32_t count) { return below(count) == 0; }
    template<typename T, size_t N>
    T const& pick(T const (&items)[N])
    {
        return items[below(int32_t(N))];
    }

private:
    uint64_t m_state;
};

}
