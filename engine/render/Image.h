#pragma once
// Decoded RGBA8 pixels and PNG encoding (libpng). Rows are stored top row first.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Image {
public:
    /// Larger images are refused from their header, before any pixel memory is taken: no
    /// resource or screenshot comes near, and a few bytes must not make us allocate gigabytes.
    static constexpr uint32_t MAX_SIDE = 8192;           ///< pixels, either side
    static constexpr uint64_t MAX_PIXELS = 4096 * 4096;  ///< width × height (64 MiB of RGBA)

    Image() = default;
    Image(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height * 4) {}

    /// Decodes PNG bytes (any colour type, converted to RGBA8). False with the reason in `error`.
    bool initWithPngData(const std::vector<uint8_t>& data, std::string& error);
    /// Reads and decodes a PNG file by full path.
    bool initWithPngFile(const std::string& fullPath, std::string& error);
    /// Whether a written PNG keeps the alpha channel (RGBA) or drops it (RGB, for pictures that
    /// leave the game, such as a shared screenshot).
    enum class Alpha { Keep, Drop };
    std::vector<uint8_t> encodePng(Alpha alpha = Alpha::Keep) const;
    /// Encodes and replaces the file atomically (temporary file, fsync, rename).
    bool savePng(const std::string& fullPath, Alpha alpha = Alpha::Keep) const;

    /// Multiplies colour by alpha in place (textures are kept premultiplied).
    void premultiplyAlpha();
    /// Reverses the row order (GL reads the bottom row first).
    void flipVertically();

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    bool isEmpty() const { return pixels_.empty(); }
    const std::vector<uint8_t>& getPixels() const { return pixels_; }
    std::vector<uint8_t>& getPixels() { return pixels_; }
    /// RGBA of pixel (x, y), y counted from the top row.
    const uint8_t* pixelAt(int x, int y) const { return &pixels_[(size_t(y) * width_ + x) * 4]; }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace engine
