#include "app/png_writer.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>

namespace vorla::app {

namespace {

struct Encoder {
    std::string error;
};

extern "C" void on_png_error(png_structp png, png_const_charp message)
{
    static_cast<Encoder*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

extern "C" void on_png_warning(png_structp, png_const_charp) { }

// Kept apart from write_png so that no object with a destructor lives across the setjmp.
bool encode(std::FILE* file, Encoder& encoder, uint32_t width, uint32_t height, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoder, on_png_error, on_png_warning);
    if (!png) {
        encoder.error = "cannot start the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        encoder.error = "cannot start the PNG encoder";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}

Status<std::string> write_png(std::filesystem::path const& path, uint32_t width, uint32_t height, std::span<uint8_t const> pixels)
{
    uint64_t row_bytes = uint64_t(width) * 4;
    if (width == 0 || height == 0 || pixels.size() / row_bytes < height)
        return std::string("no picture to write");
    std::vector<png_bytep> rows(height);
    for (uint32_t row = 0; row < height; ++row)
        rows[row] = const_cast<png_bytep>(pixels.data() + row * row_bytes);

    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file)
        return std::string(std::strerror(errno));
    Encoder encoder;
    bool encoded = encode(file, encoder, width, height, rows.data());
    bool flushed = std::fflush(file) == 0;
    int flush_errno = errno;
    bool closed = std::fclose(file) == 0;
    if (!encoded)
        return encoder.error;
    if (!flushed || !closed)
        return std::string(std::strerror(flushed ? errno : flush_errno));
    return {};
}

}
