// Feeds arbitrary bytes to the save-blob unpacker, packs the files it wrote and unpacks that
// again, then removes every writable file so inputs do not pile up.
#include "doom/engine/mf_blob.h"
#include "doom/engine/mf_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace engine = vorla::doom::engine;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    engine::MF_UnpackBlob({ data, size });
    std::vector<uint8_t> packed;
    engine::MF_PackBlob(packed);
    uint32_t files = engine::MF_CountWritable();
    while (engine::MemFile* file = engine::MF_WritableAt(0))
        engine::remove(file->name);
    // Whatever was unpacked must pack into a blob that unpacks whole into the same files.
    if (!engine::MF_UnpackBlob(packed) || engine::MF_CountWritable() != files)
        std::abort();
    while (engine::MemFile* file = engine::MF_WritableAt(0))
        engine::remove(file->name);
    return 0;
}
