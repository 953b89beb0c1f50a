// Feeds arbitrary bytes to the WAD directory reader as a file of the in-memory file system,
// then reads every lump it lists. Engine errors (the fatal routine) are the expected way to
// refuse a broken file; they are turned into exceptions here and must be the only outcome
// besides success. The host's own check must never pass a file that the engine refuses, and
// its IWAD check must take any bytes.
#include "doom/engine/mf_file.h"
#include "doom/engine/w_wad.h"
#include "doom/engine/z_zone.h"
#include "doom/host.h"
#include "doom/wad_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine = vorla::doom::engine;

namespace {

struct Refused {};

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static bool ready = [] {
        vorla::doom::set_fatal_handler([](std::string const&) { throw Refused {}; });
        return true;
    }();
    (void)ready;
    bool accepted = vorla::doom::check_wad_directory({ data, size }, "fuzz.wad").ok();
    (void)vorla::doom::check_iwad({ data, size }, "fuzz.wad");
    engine::Z_Init(); // the same memory each time: nothing from the last input survives
    engine::MF_RegisterStatic("fuzz.wad", data, size);
    engine::WadHandle* wad = engine::wad_file_class.open("fuzz.wad");
    try {
        int32_t count = 0;
        auto* directory = engine::W_ReadDirectory(wad, "fuzz.wad", &count);
        uint8_t scratch[4096];
        for (int32_t i = 0; i < count && i < 64; ++i) {
            uint64_t length = uint64_t(directory[i].size) < sizeof scratch ? uint64_t(directory[i].size) : sizeof scratch;
            wad->file_class->read(wad, directory[i].position, scratch, length);
        }
        engine::Z_Free(directory);
    } catch (Refused const&) {
        if (accepted)
            __builtin_trap();
    }
    wad->file_class->close(wad);
    vorla::doom::host_take_log();
    return 0;
}
