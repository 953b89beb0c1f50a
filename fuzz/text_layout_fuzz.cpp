// Text from outside (titles, file names) through layout: any bytes, any face, any size up to
// 256 pixels (the front end's sizes are far below; larger glyphs only cost rasterising time).

#include "app/text.h"
#include "fuzz/seeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// Titles and file names in each face at sizes the front end uses.
vorla::fuzz::Seeds seeds()
{
    struct Line {
        char const* name;
        uint8_t font;
        float size;
        std::string_view text;
    };
    Line const lines[] = {
        { "title", 0, 18.0f, "Super Caf\xC3\xA9 Adventure (Europe) (Rev 1)" },
        { "file-name", 1, 12.5f, "games/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 \xF0\x9F\x8E\xAE.nes" },
        { "broken-utf8", 2, 40.0f, "bad \xFF\xC3 tail\tand\nnew line" },
    };
    vorla::fuzz::Seeds out;
    for (Line const& line : lines) {
        auto size = uint32_t(line.size * 16.0f);
        std::vector<uint8_t> bytes { line.font, uint8_t(size), uint8_t(size >> 8) };
        bytes.insert(bytes.end(), line.text.begin(), line.text.end());
        out.push_back({ line.name, std::move(bytes) });
    }
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vorla::fuzz::offer_seeds(seeds); }

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static vorla::app::Text text;
    static std::vector<vorla::app::GlyphQuad> quads;
    if (size < 3)
        return 0;
    uint8_t font = data[0];
    float text_size = float((data[1] | data[2] << 8) % 4096) / 16.0f;
    std::string_view string(reinterpret_cast<char const*>(data + 3), size - 3);
    quads.clear();
    float laid_out = text.layout(font, text_size, string, quads);
    float measured = text.measure(font, text_size, string);
    if (laid_out != measured)
        std::abort();
    for (auto const& quad : quads)
        if (quad.u1 > 1.0f || quad.v1 > 1.0f)
            std::abort();
    return 0;
}
