// PNG decoding of untrusted bytes (downloaded banners and sprites): images over the size limit are
// refused from their header, damaged ones with a reason, and sound ones decode.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "engine/render/Image.h"

namespace {

std::vector<uint8_t> tinyPng() {
    engine::Image image(1, 1);
    image.getPixels() = {10, 20, 30, 255};
    return image.encodePng();
}

/// The PNG with its header's size replaced (and the header's checksum made right again).
std::vector<uint8_t> claiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = tinyPng();
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = uint8_t(width >> (24 - 8 * i));
        png[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    const uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

/// The PNG with a text chunk after its header that claims 1.6 GB and holds a few bytes.
std::vector<uint8_t> withHugeChunk() {
    std::vector<uint8_t> png = tinyPng();
    const uint8_t chunk[] = {0x64, 0x00, 0x00, 0x00, 't', 'E', 'X', 't', 'k', 0, 'v', 0, 0, 0, 0};
    png.insert(png.begin() + 33, std::begin(chunk), std::end(chunk));
    return png;
}

struct ImageCase {
    const char* name;
    std::vector<uint8_t> data;
    bool decodes;
    const char* error;  // part of the reason
};

class Pngs : public ::testing::TestWithParam<ImageCase> {};

TEST_P(Pngs, DecodeOrRefuseWithAReason) {
    engine::Image image;
    std::string error;
    EXPECT_EQ(image.initWithPngData(GetParam().data, error), GetParam().decodes);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    EXPECT_EQ(image.isEmpty(), !GetParam().decodes);
}

std::vector<uint8_t> truncated() {
    std::vector<uint8_t> png = tinyPng();
    png.resize(png.size() - 20);
    return png;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pngs,
    ::testing::Values(ImageCase{"sound", tinyPng(), true, ""},
                      ImageCase{"claims_16384_square", claiming(16384, 16384), false,
                                "image too large (16384 x 16384"},
                      ImageCase{"claims_too_wide", claiming(9000, 1), false, "image too large"},
                      ImageCase{"claims_too_many_pixels", claiming(8192, 8192), false, "image too large"},
                      ImageCase{"claims_4g_wide", claiming(0xFFFFFFFFu, 1), false, "image too large"},
                      ImageCase{"claims_zero", claiming(0, 1), false, "IHDR"},
                      ImageCase{"claims_more_rows_than_sent", claiming(64, 64), false, ""},
                      ImageCase{"truncated", truncated(), false, ""},
                      ImageCase{"claims_a_1_6_gb_chunk", withHugeChunk(), false, "runs past the end"},
                      ImageCase{"not_a_png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, false, "not a PNG"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pngs, AnImageWrittenWithoutAlphaIsRgbAndKeepsItsColours) {
    engine::Image image(2, 1);
    image.getPixels() = {10, 20, 30, 255, 200, 100, 50, 128};
    const std::vector<uint8_t> rgba = image.encodePng();
    const std::vector<uint8_t> rgb = image.encodePng(engine::Image::Alpha::Drop);
    constexpr size_t COLOUR_TYPE = 25;  // in the header chunk, after signature, length, name, size, depth
    ASSERT_GT(rgb.size(), COLOUR_TYPE);
    EXPECT_EQ(rgba[COLOUR_TYPE], 6) << "RGBA";
    EXPECT_EQ(rgb[COLOUR_TYPE], 2) << "RGB";
    engine::Image back;
    std::string error;
    ASSERT_TRUE(back.initWithPngData(rgb, error)) << error;
    EXPECT_EQ(back.getPixels(), (std::vector<uint8_t>{10, 20, 30, 255, 200, 100, 50, 255}));
}

TEST(Pngs, TheTinyFileOfTheReportIsSmall) {
    // The probe's file: a valid PNG of a few dozen bytes claiming a gigabyte of pixels.
    EXPECT_LT(claiming(16384, 16384).size(), 150u);
}

}  // namespace
