// Feeds arbitrary bytes to the zip reader and identifies whatever it returns.
#include "gamedb/identify.h"
#include "gamedb/zip.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::span<uint8_t const> bytes(data, size);
    (void)vorla::gamedb::find_eocd(bytes);
    if (auto entry = vorla::gamedb::unzip_game(bytes))
        (void)vorla::gamedb::identify(entry->bytes, entry->name);
    else
        (void)vorla::gamedb::identify(bytes, "fuzz.gb");
    return 0;
}
