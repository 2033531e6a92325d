/*
 * Keeps an RGBA image as a flat byte vector, row by row with four bytes per pixel, with
 * bounds-checked pixel access, and converts it to and from PNG with libpng. Writing encodes into
 * memory through custom write callbacks and passes the bytes to ReplaceFileContents. Reading turns
 * every PNG colour type and depth into 8-bit RGBA and decodes straight into a new Image's rows. A
 * failure returns false or an empty Image.
 */
#include "platform/ui/image.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/paths.h"

namespace platform::ui {

// A negative size becomes 0, giving an empty image, and pixels start opaque black: a 2×1 image
// holds 0,0,0,255,0,0,0,255.
Image::Image(int width, int height) : width_(std::max(0, width)), height_(std::max(0, height)) {
    rgba_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
    for (std::size_t i = 3; i < rgba_.size(); i += 4)
        rgba_[i] = 255;
}

// Reads outside the image give a default Rgb, or alpha 0, and writes outside it are ignored.
Rgb Image::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Rgb{};
    const std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return Rgb{p[0], p[1], p[2]};
}

std::uint8_t Image::Alpha(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4 + 3];
}

void Image::SetPixel(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    // A written pixel is made fully opaque.
    p[3] = 255;
}

void Image::Fill(const Rect& area, Rgb colour) {
    // Clipped to the image first, so an area partly outside fills only the overlap.
    Rect r = area.Intersect(Rect{0, 0, width_, height_});
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x)
            SetPixel(x, y, colour);
    }
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Appends what libpng writes to the byte block it was given.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void FlushNothing(png_structp) {}

}  // namespace

// The image is encoded in memory, then written as one step: a failure on
// the way leaves any old file as it was.
bool WritePng(const Image& image, const std::string& path) {
    if (image.Empty()) return false;
    std::vector<std::uint8_t> encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any later error, and both structs are then freed before returning
    // false.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    // Bytes go into encoded and nothing is flushed, since no file is touched until the end.
    png_set_write_fn(png, &encoded, AppendPngBytes, FlushNothing);
    png_set_IHDR(png, info, image.Width(), image.Height(), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::uint8_t* bytes = image.Bytes().data();
    for (int y = 0; y < image.Height(); ++y) {
        // Row y starts y×width×4 bytes in: with width 10, row 3 begins at byte 120.
        png_write_row(
            png, const_cast<png_bytep>(bytes + static_cast<std::size_t>(y) * image.Width() * 4));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return ReplaceFileContents(path, encoded.data(), encoded.size());
}

Image ReadPng(const std::string& path) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return Image{};
    unsigned char signature[8];
    // The file must open with the 8-byte PNG signature; png_set_sig_bytes then tells libpng those
    // bytes are already read.
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        return Image{};
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return Image{};
    png_infop info = png_create_info_struct(png);
    // Declared before the jump point so that a failure halfway frees it.
    Image image;
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return Image{};
    }
    png_init_io(png, file.get());
    png_set_sig_bytes(png, 8);
    // A width or height above kMaxPngSide makes libpng fail, which lands at the jump point.
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int colourType = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    // Together these steps turn every input into 8-bit RGBA. 16-bit samples drop to 8, a palette
    // becomes RGB, and low-depth grey widens. Transparency entries become alpha, grey becomes RGB,
    // and an alpha of 255 is added where there is none.
    if (depth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if (!(colourType & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // A result that is not four bytes per pixel is refused rather than decoded into rows sized for
    // four.
    if (png_get_rowbytes(png, info) != width * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Image{};
    }
    // The row pointers aim straight into the image's bytes, so libpng decodes in place; interlace
    // handling lets png_read_image finish every pass.
    image = Image(static_cast<int>(width), static_cast<int>(height));
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = image.Bytes().data() + static_cast<std::size_t>(y) * width * 4;
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

}  // namespace platform::ui
