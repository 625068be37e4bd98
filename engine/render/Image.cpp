/*
 * Turns PNG bytes into 8-bit RGBA pixels and back through libpng, and edits those pixels in place.
 * Decoding first walks the raw bytes to check signature, chunk lengths and claimed size, and only
 * then lets libpng parse them from memory. Both directions share one error path: the error
 * callback stores a message and jumps back to the setjmp in the decoding or encoding method, which
 * frees the libpng structs and reports failure. A failed decode leaves the image's previous size
 * and pixels as they were.
 */
#include "engine/render/Image.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>

#include "engine/platform/Files.h"

namespace engine {

namespace {

struct ReadCursor {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    // png_error does not return, so a read past the end never reaches the memcpy.
    if (cursor->offset + length > cursor->size) png_error(png, "truncated PNG data");
    std::memcpy(out, cursor->data + cursor->offset, length);
    cursor->offset += length;
}

void writeToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

// libpng reports errors by longjmp; keep the message for the caller.
void onPngError(png_structp png, png_const_charp message) {
    // This is the string whose address was passed when the png struct was created.
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message;
    // libpng requires its error handler not to return; the jump lands in the setjmp of whichever
    // method is running.
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

/// Expands every colour type and bit depth to 8-bit RGBA, interlaced or not. Errors longjmp to
/// the caller's setjmp: nothing here needs destroying.
void expandToRgba(png_structp png, png_infop info) {
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Images without alpha get an opaque fourth byte. Those with a tRNS chunk are skipped because
    // the call above already turns it into alpha.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
}

/// The signature, and the size the IHDR chunk claims (known from 24 bytes, before libpng
/// allocates anything).
uint32_t bigEndianAt(const std::vector<uint8_t>& data, size_t at) {
    // Each byte is widened before shifting so that a high first byte cannot overflow a signed int.
    // Bytes 00 00 01 00 give 256. The caller ensures that four bytes exist at this offset.
    return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
           uint32_t(data[at + 3]);
}

/// Every chunk up to IEND lies within the file. libpng allocates a chunk's claimed length before
/// reading it, so a few bytes claiming a 2 GB text chunk would otherwise cost 2 GB.
bool chunksFit(const std::vector<uint8_t>& data, std::string& error) {
    // Chunks start after the 8-byte signature.
    size_t at = 8;
    while (at + 8 <= data.size()) {
        const uint64_t length = bigEndianAt(data, at);
        // The 12 bytes are the length, type and checksum fields around the data. A 13-byte IHDR at
        // offset 8 thus puts the next chunk at 33. The sum is 64-bit, so a huge claimed length
        // cannot wrap, and the loop condition keeps the subtraction from going below zero.
        if (length + 12 > data.size() - at) {
            error = "damaged PNG: a chunk of " + std::to_string(length) + " bytes runs past the end of the file";
            return false;
        }
        if (std::memcmp(data.data() + at + 4, "IEND", 4) == 0) return true;
        at += size_t(length) + 12;
    }
    return true;  // a file cut between chunks: libpng names what is missing
}

bool checkPngHeader(const std::vector<uint8_t>& data, std::string& error) {
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    if (!chunksFit(data, error)) return false;
    // Too short or not starting with IHDR: there is no size to judge here, so libpng is left to
    // reject it.
    if (data.size() < 24 || std::memcmp(data.data() + 12, "IHDR", 4) != 0) return true;
    const uint32_t claimedWidth = bigEndianAt(data, 16), claimedHeight = bigEndianAt(data, 20);
    constexpr uint32_t MAX_SIDE = Image::MAX_SIDE;
    constexpr uint64_t MAX_PIXELS = Image::MAX_PIXELS;
    // Both limits matter: 8192 x 2048 is exactly MAX_PIXELS and passes, while 8192 x 8192 has
    // allowed sides but four times too many pixels.
    if (claimedWidth <= MAX_SIDE && claimedHeight <= MAX_SIDE &&
        uint64_t(claimedWidth) * claimedHeight <= MAX_PIXELS)
        return true;
    error = "image too large (" + std::to_string(claimedWidth) + " x " + std::to_string(claimedHeight) +
            "; at most " + std::to_string(MAX_SIDE) + " a side and " + std::to_string(MAX_PIXELS) +
            " pixels)";
    return false;
}

}  // namespace

bool Image::initWithPngData(const std::vector<uint8_t>& data, std::string& error) {
    if (!checkPngHeader(data, error)) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Both vectors are declared before setjmp so that an error jump does not skip their
    // destructors; they are released by the normal return.
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
    // Reached a second time when libpng fails below; onPngError has already filled in the error
    // text.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    ReadCursor cursor{data.data(), data.size(), 0};
    png_set_read_fn(png, &cursor, readFromMemory);
    // libpng refuses over-wide headers itself, and caps what one ancillary chunk may take
    // (a compressed text or colour profile can unpack to far more than the file holds).
    png_set_user_limits(png, MAX_SIDE, MAX_SIDE);
    png_set_chunk_malloc_max(png, 1024 * 1024);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (width == 0 || height == 0) png_error(png, "empty image");
    if (uint64_t(width) * height > MAX_PIXELS) png_error(png, "image too large");
    expandToRgba(png, info);
    png_read_update_info(png, info);
    // The row pointers below assume four bytes per pixel, so any other layout must stop here
    // before libpng writes through them.
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row size");
    pixels.resize(size_t(width) * height * 4);
    rows.resize(height);
    // The rows point into the pixel buffer, which must not be resized until reading is done.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    // Reads on through IEND, so damage after the pixel data still fails the decode.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // Members change only now, once nothing more can fail.
    width_ = int(width);
    height_ = int(height);
    pixels_ = std::move(pixels);
    return true;
}

bool Image::initWithPngFile(const std::string& fullPath, std::string& error) {
    std::vector<uint8_t> data = Files::getInstance()->readBytes(fullPath);
    // An empty file and an unreadable one both arrive as no bytes and get the same message.
    if (data.empty()) {
        error = "cannot read " + fullPath;
        return false;
    }
    return initWithPngData(data, error);
}

// An empty result means failure or an empty image; libpng's message is not passed on.
std::vector<uint8_t> Image::encodePng(Alpha alpha) const {
    std::vector<uint8_t> out;
    if (isEmpty()) return out;
    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(height_);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        // Drops whatever part of the file was already written to the output.
        return {};
    }
    png_set_write_fn(png, &out, writeToVector, flushNothing);
    const int colourType = alpha == Alpha::Keep ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, png_uint_32(width_), png_uint_32(height_), 8, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Screenshots are written often; fast compression keeps a frame capture cheap.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    // The rows stay RGBA in memory; libpng leaves out every fourth byte.
    if (alpha == Alpha::Drop) png_set_filler(png, 0, PNG_FILLER_AFTER);
    // libpng takes non-const row pointers, though writing does not modify the rows.
    for (int y = 0; y < height_; ++y) rows[y] = const_cast<uint8_t*>(pixels_.data()) + size_t(y) * width_ * 4;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool Image::savePng(const std::string& fullPath, Alpha alpha) const {
    std::vector<uint8_t> data = encodePng(alpha);
    // A failed encode returns before the target file is touched.
    if (data.empty()) return false;
    return Files::getInstance()->writeDataToFile(data, fullPath);
}

void Image::premultiplyAlpha() {
    for (size_t i = 0; i + 3 < pixels_.size(); i += 4) {
        unsigned a = pixels_[i + 3];
        if (a == 255) continue;
        // Adding 127 rounds to nearest: colour 200 at alpha 127 is 99.6 and becomes 100, where
        // plain division would give 99. The step is not repeatable: a second call would darken
        // translucent pixels again.
        pixels_[i] = uint8_t((pixels_[i] * a + 127) / 255);
        pixels_[i + 1] = uint8_t((pixels_[i + 1] * a + 127) / 255);
        pixels_[i + 2] = uint8_t((pixels_[i + 2] * a + 127) / 255);
    }
}

void Image::flipVertically() {
    size_t stride = size_t(width_) * 4;
    std::vector<uint8_t> row(stride);
    // Swaps rows from the outside in. With 5 rows it swaps 0 with 4 and 1 with 3, leaving row 2;
    // an empty image never enters the loop.
    for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels_.data() + top * stride;
        uint8_t* b = pixels_.data() + bottom * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

}  // namespace engine
