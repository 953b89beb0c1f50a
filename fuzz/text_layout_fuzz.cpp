// Text from outside (titles, file names) through layout: any bytes, any face, any size.

#include "app/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static vorla::app::Text text;
    static std::vector<vorla::app::GlyphQuad> quads;
    if (size < 3)
        return 0;
    uint8_t font = data[0];
    float text_size = float(data[1] | data[2] << 8) / 16.0f;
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
