// Feeds arbitrary bytes to the save-blob unpacker, packs the files it wrote and unpacks that
// again, then removes every writable file so inputs do not pile up.
#include "doom/engine/system/mf_blob.h"
#include "doom/engine/system/mf_file.h"
#include "fuzz/seeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace engine = vorla::doom::engine;

namespace {

// Blobs as the player packs them: none, and a savegame with the configuration file.
vorla::fuzz::Seeds seeds()
{
    vorla::fuzz::Seeds out;
    std::vector<uint8_t> blob;
    engine::MF_PackBlob(blob);
    out.push_back({ "empty", blob });
    std::string config = "mouse_sensitivity 5\nsfx_volume 8\n";
    std::vector<uint8_t> save(200);
    for (size_t i = 0; i < save.size(); ++i)
        save[i] = uint8_t(i * 13);
    engine::MF_WriteFile("default.cfg", reinterpret_cast<uint8_t const*>(config.data()), config.size());
    engine::MF_WriteFile("doomsav0.dsg", save.data(), save.size());
    engine::MF_PackBlob(blob);
    out.push_back({ "config-and-save", blob });
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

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
