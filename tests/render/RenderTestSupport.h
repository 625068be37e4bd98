#pragma once
// Offscreen GL for the pixel tests: one 320 × 480 surface per process at one pixel per point, so
// a pixel (x, y) covers the point square [x, x + 1] × [y, y + 1].
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Color.h"
#include "engine/core/Node.h"
#include "engine/render/Image.h"

namespace render_test {

/// Opens the display once (offscreen) and resets the App around every test.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

/// Draws the tree into a fresh transparent target of width × height points and reads it back
/// (premultiplied, top row first).
engine::Image renderToImage(engine::Node* root, int width, int height);

/// RGBA of the pixel whose lower-left corner is the point (x, y), y up.
engine::Rgba8 pixelAt(const engine::Image& image, int x, int y);

/// Saves the image under the build folder for a look when a test fails.
void keepForInspection(const engine::Image& image, const std::string& name);

}  // namespace render_test
