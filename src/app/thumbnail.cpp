#include "app/thumbnail.h"

#include <fstream>
#include <limits>

namespace vorla::app {

static constexpr uint64_t header_size = 8;
// Far above any game's frame; a file with a true header that is larger would be read whole
// (or fail to allocate) each time its game is selected.
static constexpr uint64_t largest_file = 64ull << 20;

static void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

static uint32_t get_u32(uint8_t const* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

bool thumbnail_bytes(core::FrameView const& view, std::vector<uint8_t>& out)
{
    out.clear();
    constexpr uint64_t largest_side = std::numeric_limits<uint32_t>::max();
    if (!view.is_valid() || view.width > largest_side || view.height > largest_side)
        return false;
    // Rows that overlap in the buffer could ask for more pixels than it holds.
    if (view.height > view.pixel_count / view.width)
        return false;
    out.reserve(header_size + 4 * view.width * view.height);
    put_u32(out, uint32_t(view.width));
    put_u32(out, uint32_t(view.height));
    for (uint64_t row = 0; row < view.height; ++row) {
        uint32_t const* pixel = view.pixels + row * view.stride;
        for (uint64_t column = 0; column < view.width; ++column)
            put_u32(out, pixel[column]);
    }
    return true;
}

std::vector<uint32_t> thumb_pixels(std::span<uint8_t const> bytes)
{
    std::vector<uint32_t> pixels(bytes.size() / 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = get_u32(bytes.data() + 4 * i);
    return pixels;
}

// The file length a header promises, or none when it overflows 64 bits.
static std::optional<uint64_t> promised_length(uint32_t width, uint32_t height)
{
    uint64_t pixels = uint64_t(width) * height; // cannot overflow: both fit in 32 bits
    if (pixels > (std::numeric_limits<uint64_t>::max() - header_size) / 4)
        return std::nullopt;
    return header_size + 4 * pixels;
}

std::optional<Thumbnail> read_thumbnail_file(std::filesystem::path const& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    uint64_t length = std::filesystem::file_size(path, error);
    if (error || length < header_size || length > largest_file)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    uint8_t header[header_size];
    if (!file.read(reinterpret_cast<char*>(header), header_size))
        return std::nullopt;
    Thumbnail thumb { get_u32(header), get_u32(header + 4), {} };
    if (thumb.width == 0 || thumb.height == 0 || promised_length(thumb.width, thumb.height) != length)
        return std::nullopt;
    std::vector<uint8_t> bytes(length - header_size);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return std::nullopt;
    // A file that grew while it was read is not the file the header described.
    if (file.peek() != std::ifstream::traits_type::eof())
        return std::nullopt;
    thumb.pixels = thumb_pixels(bytes);
    return thumb;
}

}
