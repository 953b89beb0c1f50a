// Feeds arbitrary bytes to the WAD directory reader as a file of the in-memory file system,
// then reads every lump it lists. Engine errors (the fatal routine) are the expected way to
// refuse a broken file; they are turned into exceptions here and must be the only outcome
// besides success. The host's own check must never pass a file that the engine refuses, and
// its IWAD check must take any bytes.
#include "doom/engine/system/mf_file.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"
#include "doom/host.h"
#include "doom/wad_check.h"
#include "fuzz/seeds.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace engine = vorla::doom::engine;

namespace {

struct Refused {};

// A small PWAD: lumps, then the directory at the end; and an IWAD with a marker and a lump
// before its directory.
std::vector<uint8_t> wad(char const* kind, std::vector<std::pair<char const*, std::string>> const& lumps, bool directory_first)
{
    std::vector<uint8_t> bytes(kind, kind + 4);
    vorla::fuzz::append_u32(bytes, uint32_t(lumps.size()));
    uint32_t data_at = 12 + (directory_first ? uint32_t(lumps.size()) * 16 : 0);
    vorla::fuzz::append_u32(bytes, directory_first ? 12 : data_at + [&] {
        uint32_t total = 0;
        for (auto const& lump : lumps)
            total += uint32_t(lump.second.size());
        return total;
    }());
    std::vector<uint8_t> data, directory;
    for (auto const& [name, text] : lumps) {
        vorla::fuzz::append_u32(directory, data_at + uint32_t(data.size()));
        vorla::fuzz::append_u32(directory, uint32_t(text.size()));
        char padded[8] = {};
        std::memcpy(padded, name, std::min<size_t>(8, std::strlen(name)));
        directory.insert(directory.end(), padded, padded + 8);
        data.insert(data.end(), text.begin(), text.end());
    }
    vorla::fuzz::append(bytes, directory_first ? directory : data);
    vorla::fuzz::append(bytes, directory_first ? data : directory);
    return bytes;
}

vorla::fuzz::Seeds seeds()
{
    return {
        { "pwad", wad("PWAD", { { "E1M1", "" }, { "THINGS", std::string(20, '\x01') }, { "DEMO1", "\x6d\x02\x01\x01" } }, false) },
        { "iwad-directory-first", wad("IWAD", { { "PLAYPAL", std::string(48, '\x40') }, { "F_START", "" }, { "FLAT1", "abcd" } }, true) },
    };
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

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
