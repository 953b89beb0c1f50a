#pragma once

// Seed inputs: every target writes its own few starting inputs, in its own input format,
// when run with VORLA_FUZZ_SEEDS=<folder> (scripts/fuzz-seeds.sh does so for all), so the
// committed corpus can be remade whenever a format changes.
//
//   extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorla::fuzz {

struct Seed {
    std::string name;
    std::vector<uint8_t> bytes;
};
using Seeds = std::vector<Seed>;

// With VORLA_FUZZ_SEEDS set, writes `make()`'s seeds into that folder and ends the process;
// otherwise does nothing. Returns 0 for LLVMFuzzerInitialize.
int offer_seeds(Seeds (*make)());

// Small builders the seed makers share.
void append(std::vector<uint8_t>& out, std::span<uint8_t const> bytes);
void append_u16(std::vector<uint8_t>& out, uint32_t value);
void append_u32(std::vector<uint8_t>& out, uint32_t value);

}
