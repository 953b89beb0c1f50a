/*
 * Writes a fuzz target's seed inputs into the folder named by VORLA_FUZZ_SEEDS and ends the
 * process; without that variable it returns 0 so fuzzing starts as usual. Also supplies
 * little-endian byte builders for the seed makers.
 */
#include "fuzz/seeds.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vorla::fuzz {

int offer_seeds(Seeds (*make)())
{
    char const* folder = std::getenv("VORLA_FUZZ_SEEDS");
    // An unset or empty variable means a normal fuzzing run.
    if (!folder || !*folder)
        return 0;
    std::filesystem::create_directories(folder);
    Seeds seeds = make();
    for (Seed const& seed : seeds) {
        std::filesystem::path path = std::filesystem::path(folder) / seed.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
        // Checked after the write, so a failed open or a failed write both end the process with
        // status 1.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
    }
    std::printf("%zu seeds in %s\n", seeds.size(), folder);
    // Exits so the fuzzer never runs when seeds were asked for.
    std::exit(0);
}

void append(std::vector<uint8_t>& out, std::span<uint8_t const> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void append_u16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void append_u32(std::vector<uint8_t>& out, uint32_t value)
{
    // Low half first, so 0x12345678 becomes bytes 78 56 34 12.
    append_u16(out, value & 0xFFFF);
    append_u16(out, value >> 16);
}

}
