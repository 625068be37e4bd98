// Any bytes given to the PNG decoder are refused with a reason or decode to an image within the
// size limits whose pixel buffer matches its size; no input makes it allocate past the limits
// (the fuzzer's memory limit catches that).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Image image;
    std::string error;
    const bool decoded = image.initWithPngData(std::vector<uint8_t>(data, data + size), error);
    if (decoded) {
        if (image.isEmpty() || !error.empty()) std::abort();
        const uint64_t width = uint64_t(image.getWidth()), height = uint64_t(image.getHeight());
        if (width == 0 || height == 0 || width > engine::Image::MAX_SIDE || height > engine::Image::MAX_SIDE ||
            width * height > engine::Image::MAX_PIXELS || image.getPixels().size() != width * height * 4)
            std::abort();
    } else if (error.empty() || !image.isEmpty()) {
        std::abort();
    }
    return 0;
}
