/*
 * Encodes an RGBA buffer to PNG in memory through libpng. encode_png checks the sizes and builds
 * row pointers, and encode drives libpng. The callbacks append the output to an Encoder, and they
 * turn a libpng error into a stored message plus a longjmp back to encode's setjmp, where the
 * structs are freed.
 */
#include "app/png_writer.h"

#include <csetjmp>
#include <new>
#include <png.h>

namespace vorla::app {

namespace {

struct Encoder {
    std::vector<uint8_t> bytes;
    std::string error;
};

// libpng calls this with each piece of encoded output; the Encoder arrives through the io pointer
// given to png_set_write_fn.
extern "C" void on_png_write(png_structp png, png_bytep data, png_size_t length)
{
    auto* encoder = static_cast<Encoder*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        encoder->bytes.insert(encoder->bytes.end(), data, data + length);
    } catch (std::bad_alloc const&) {
        grown = false;
    }
    // Outside the handler: the encoder's error jumps back over this frame.
    if (!grown)
        png_error(png, "out of memory");
}

extern "C" void on_png_flush(png_structp) { }

// This never returns: it leaves by longjmp, as libpng requires of an error handler, and keeps the
// message for encode_png to report.
extern "C" void on_png_error(png_structp png, png_const_charp message)
{
    static_cast<Encoder*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

extern "C" void on_png_warning(png_structp, png_const_charp) { }

// Kept apart from encode_png so that no object with a destructor lives across the setjmp.
bool encode(Encoder& encoder, uint32_t width, uint32_t height, png_bytep* rows)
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
    // Reached again, with a nonzero value, when on_png_error jumps back; both structs exist by
    // then, so both are freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &encoder, on_png_write, on_png_flush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}

Result<std::vector<uint8_t>, std::string> encode_png(uint32_t width, uint32_t height, std::span<uint8_t const> pixels)
{
    uint64_t row_bytes = uint64_t(width) * 4;
    // Dividing avoids multiplying width by height. For example, 2 x 3 needs pixels.size() / 8 >=
    // 3, so at least 24 bytes.
    if (width == 0 || height == 0 || pixels.size() / row_bytes < height)
        return fail(std::string("no picture to write"));
    std::vector<png_bytep> rows(height);
    for (uint32_t row = 0; row < height; ++row)
        rows[row] = const_cast<png_bytep>(pixels.data() + row * row_bytes);

    Encoder encoder;
    if (!encode(encoder, width, height, rows.data()))
        return fail(std::move(encoder.error));
    return std::move(encoder.bytes);
}

}
