#pragma once

// A state load that takes the whole state or leaves the machine as it was. While a state is
// read and checked, the machine's large memories are passed over and noted; only a state that
// passed has them copied in. The rest of the machine is kept beforehand in a snapshot written
// without those memories, and read back when the state is refused. A load thus copies each
// memory once, and the rollback costs one small snapshot per load (run-ahead loads every frame).
//
//   core::StateStatus Machine::load_state(core::StateReader& reader)
//   {
//       return core::load_or_roll_back(reader, m_before_load,
//           [this](core::StateWriter& writer, core::Memories memories) { write_state(writer, memories); },
//           [this](core::StateReader& in, core::MemoryPass* pass) { return read_state(in, pass); });
//   }

#include "core/state.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace vorla::core {

// Saving: whether the large memories go into the stream.
enum class Memories : uint8_t { Include, Absent };

// Loading; a load without one reads the memories in place.
struct MemoryPass {
    enum Mode : uint8_t {
        Skip, // in the stream, passed over and noted
        Absent, // not in the stream
    };
    Mode mode { Skip };
    unsigned count { 0 };
    std::array<std::span<uint8_t const>, 4> sources {};
    std::array<std::span<uint8_t>, 4> destinations {};

    // The noted memories, into the machine.
    void copy_skipped() const
    {
        for (unsigned i = 0; i < count; ++i)
            std::memcpy(destinations[i].data(), sources[i].data(), destinations[i].size());
    }
};

inline void write_memory(StateWriter& writer, std::span<uint8_t const> bytes, Memories memories)
{
    if (memories == Memories::Include)
        writer.write_bytes(bytes);
}

inline StateStatus read_memory(StateReader& reader, std::span<uint8_t> bytes, MemoryPass* pass)
{
    if (!pass)
        return reader.read_bytes(bytes);
    if (pass->mode == MemoryPass::Absent)
        return {};
    std::span<uint8_t const> source;
    VORLA_TRY(reader.skip(bytes.size(), &source));
    // An empty memory (a game without cartridge RAM) has nothing to copy.
    if (!bytes.empty()) {
        if (pass->count == pass->sources.size())
            return StateError::invalid("memory count");
        pass->sources[pass->count] = source;
        pass->destinations[pass->count] = bytes;
        ++pass->count;
    }
    return {};
}

// A memory whose size depends on the game, with its length in front as a blob.
inline void write_memory_blob(StateWriter& writer, std::span<uint8_t const> bytes, Memories memories)
{
    if (memories == Memories::Include)
        writer.write_blob(bytes);
}

// A stored length other than the memory's own is refused, as StateReader::read_blob does.
inline StateStatus read_memory_blob(StateReader& reader, std::span<uint8_t> bytes, MemoryPass* pass)
{
    if (pass && pass->mode == MemoryPass::Absent)
        return {};
    uint32_t length = 0;
    VORLA_TRY(reader.read_u32(length));
    if (length != bytes.size())
        return StateError::invalid("blob length");
    return read_memory(reader, bytes, pass);
}

// `write(StateWriter&, Memories)` writes the machine's state; `read(StateReader&, MemoryPass*)`
// reads one in the same order, storing everything but the memories as it goes. `snapshot` is
// the machine's own buffer, kept between loads so that a load allocates nothing.
template<class Write, class Read>
StateStatus load_or_roll_back(StateReader& reader, std::vector<uint8_t>& snapshot, Write const& write, Read const& read)
{
    snapshot.clear();
    StateWriter before(snapshot);
    write(before, Memories::Absent);
    MemoryPass memories;
    if (auto loaded = read(reader, &memories); !loaded) {
        // What the machine wrote of itself always loads back.
        StateReader restore(snapshot);
        MemoryPass absent { .mode = MemoryPass::Absent };
        (void)read(restore, &absent);
        return loaded;
    }
    memories.copy_skipped();
    return {};
}

}
