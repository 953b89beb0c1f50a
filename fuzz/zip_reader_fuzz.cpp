// Feeds arbitrary bytes to the zip reader and identifies whatever it returns.
#include "fuzz/seeds.h"
#include "gamedb/identify.h"
#include "gamedb/zip.h"
#include "support/game_images.h"
#include "support/zip_builder.h"

namespace {

// Small archives of one or two tiny games, deflated and stored, one whose directory names
// the same data twice, and a bare image.
vorla::fuzz::Seeds seeds()
{
    using vorla::test::ZipMember;
    auto nes = vorla::test::nes_image(64, 7);
    auto gb = vorla::test::game_boy_image(0x80, "SEED");
    ZipMember named_twice("notes.bin", { 'n', 'o', 't', 'e', 's' });
    named_twice.records_per_copy = 2;
    return {
        { "deflated-nes.zip", vorla::test::build_zip({ ZipMember("game.nes", nes) }).bytes },
        { "stored-gb.zip", vorla::test::build_zip({ ZipMember("readme.txt", { 'h', 'i' }, 0), ZipMember("hand.gbc", gb, 0) }, "comment").bytes },
        { "named-twice.zip", vorla::test::build_zip({ named_twice, ZipMember("game.gb", gb) }).bytes },
        { "bare.gb", gb },
    };
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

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
