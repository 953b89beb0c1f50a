#pragma once

// The large memories of a Game Boy state (work RAM, VRAM, cartridge RAM) in the passes of a
// load. A state is first checked with them passed over, against a snapshot of the machine
// taken without them; only a state that passed has them copied in, so a load copies each of
// them once and a refused one never touches them.

#include "core/state.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace vorla::gb {

// Saving: whether the memories go into the stream.
enum class Memories : uint8_t { Include, Absent };

// Loading; a load without one reads the memories in place.
struct MemoryPass {
    enum Mode : uint8_t {
        Skip, // in the stream, passed over and noted
        Absent, // not in the stream
    };
    Mode mode { Skip };
    unsigned count { 0 };
    std::array<std::span<uint8_t const>, 3> sources {};
    std::array<std::span<uint8_t>, 3> destinations {};

    // The noted memories, into the machine.
    void copy_skipped() const
    {
        for (unsigned i = 0; i < count; ++i)
            std::memcpy(destinations[i].data(), sources[i].data(), destinations[i].size());
    }
};

inline void write_memory(core::StateWriter& writer, std::span<uint8_t const> bytes, Memories memories)
{
    if (memories == Memories::Include)
        writer.write_bytes(bytes);
}

inline core::StateStatus read_memory(core::StateReader& reader, std::span<uint8_t> bytes, MemoryPass* pass)
{
    if (!pass)
        return reader.read_bytes(bytes);
    if (pass->mode == MemoryPass::Absent)
        return {};
    std::span<uint8_t const> source;
    VORLA_TRY(reader.skip(bytes.size(), &source));
    // A cartridge without RAM has none to copy (and no buffer to copy to).
    if (!bytes.empty() && pass->count < pass->sources.size()) {
        pass->sources[pass->count] = source;
        pass->destinations[pass->count] = bytes;
        ++pass->count;
    }
    return {};
}

}
