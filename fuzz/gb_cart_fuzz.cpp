// Feeds arbitrary bytes to the Game Boy cartridge loader, runs two frames of whatever code the
// image holds and loads battery bytes into it. Input: a 16-bit little-endian image length,
// the image, then the battery bytes.
#include "gb/lib.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t image_size = std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8));
    std::span<uint8_t const> image(data + 2, image_size);
    std::span<uint8_t const> battery(data + 2 + image_size, size - 2 - image_size);

    auto core = vorla::gb::GameBoyCore::build(image, (data[0] & 1) != 0, [] { return std::optional<uint64_t>(1'700'000'000); });
    if (!core)
        return 0;
    (*core)->load_battery(battery);
    std::vector<float> audio;
    vorla::core::CoreInput input;
    input.pads[0].button_bits = uint16_t(data[1] << 4);
    for (int frame = 0; frame < 2; ++frame)
        (*core)->run_frame(input, audio);
    (void)(*core)->battery();
    std::vector<uint8_t> state;
    (*core)->save_state(state);
    return 0;
}
