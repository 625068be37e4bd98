/*
 * Holds an image's pixels on the CPU until drawing needs them, then gives them to a GL texture of
 * its own (getName) or to a shared atlas page (atlasPlace). pending_ carries the waiting pixels
 * and is emptied once GL has them, except in updatable textures, which keep it as their master
 * copy. Render target textures skip this path: they are created in GL at once and changed through
 * writePixels.
 */
#include "engine/render/Texture.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
// Hands the new object to the autorelease pool, so a caller that keeps it must take a reference.
template <typename T>
T* adoptNew(T* object) {
    object->autorelease();
    return object;
}
}  // namespace

Texture* Texture::createWithImage(Image image, float contentScale, bool premultiplied) {
    ENGINE_ASSERT(contentScale > 0, "texture content scale must be positive");
    struct Creatable : Texture {};
    auto* texture = new Creatable();
    if (!premultiplied) image.premultiplyAlpha();
    texture->pixelsWide_ = image.getWidth();
    texture->pixelsHigh_ = image.getHeight();
    // The content size divides by this scale, so a value that is not positive falls back to 1.
    texture->contentScale_ = contentScale > 0 ? contentScale : 1;
    // The move comes last, after the width and height have been read from the image.
    texture->pending_ = std::move(image);
    return adoptNew<Texture>(texture);
}

// The pixels must already be premultiplied, as the true argument skips the conversion. keepPixels_
// makes getName retain the CPU copy and rules out atlas placement.
Texture* Texture::createUpdatable(Image image, float contentScale) {
    Texture* texture = createWithImage(std::move(image), contentScale, true);
    texture->keepPixels_ = true;
    return texture;
}

Texture* Texture::createForTarget(int pixelsWide, int pixelsHigh, float contentScale, bool bgra) {
    if (!Renderer::getInstance().hasContext()) return nullptr;
    struct Creatable : Texture {};
    auto* texture = new Creatable();
    texture->pixelsWide_ = pixelsWide;
    texture->pixelsHigh_ = pixelsHigh;
    texture->contentScale_ = contentScale > 0 ? contentScale : 1;
    texture->origin_ = Origin::BottomLeft;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    texture->bgra_ = bgra;
    const GLenum format = bgra ? GL_BGRA_EXT : GL_RGBA;
    // The null pointer only reserves storage; the contents are undefined until something is drawn
    // or written.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), pixelsWide, pixelsHigh, 0, format, GL_UNSIGNED_BYTE,
                 nullptr);
    texture->name_ = name;
    texture->applyFilter();
    glBindTexture(GL_TEXTURE_2D, 0);
    Renderer::getInstance().flush();  // the renderer's idea of the bound texture changed
    return adoptNew<Texture>(texture);
}

// After dropGLObjects the name is 0, so a name from a lost context is never deleted in a new one.
Texture::~Texture() {
    if (name_ && Renderer::getInstance().hasContext()) {
        GLuint name = name_;
        glDeleteTextures(1, &name);
    }
}

void Texture::clearToTransparent(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    // Bands of rows from one zeroed buffer of at most 256 KiB (plus a row).
    static std::vector<uint8_t> zeros;
    const size_t rowBytes = size_t(width) * 4;
    // A width of 100 takes 400 bytes a row, so 262144 / 400 = 655 rows fit, and a height of 2000
    // goes up in bands of 655, 655, 655 and 35. A row larger than the buffer limit would give 0,
    // which the clamp raises to 1.
    const int rows = int(std::clamp<size_t>(256 * 1024 / rowBytes, 1, size_t(height)));
    if (zeros.size() < rowBytes * size_t(rows)) zeros.assign(rowBytes * size_t(rows), 0);
    for (int row = 0; row < height; row += rows)
        writePixels(x, y + row, width, std::min(rows, height - row), zeros.data());
}

void Texture::writePixels(int x, int y, int width, int height, const uint8_t* rgba) {
    if (!name_ || width <= 0 || height <= 0 || !Renderer::getInstance().hasContext()) return;
    Renderer::getInstance().flush();  // a collected batch may still read what is there
    if (bgra_) {
        // Stored blue first: red and blue trade places.
        std::vector<uint8_t> swapped(rgba, rgba + size_t(width) * height * 4);
        for (size_t i = 0; i < swapped.size(); i += 4) std::swap(swapped[i], swapped[i + 2]);
        glBindTexture(GL_TEXTURE_2D, name_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, swapped.data());
    } else {
        glBindTexture(GL_TEXTURE_2D, name_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Only marks the change, so it works without a context; getName applies it once the texture is
// bound.
void Texture::setSmoothSampling(bool smooth) {
    linear_ = smooth;
    filterDirty_ = true;
}

// Acts on whichever texture is bound, so the caller binds first. OpenGL ES 2.0 samples sizes that
// are not powers of two only with edge clamping and no mipmaps, which these settings satisfy.
void Texture::applyFilter() {
    GLint filter = linear_ ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    filterDirty_ = false;
}

// Has an effect only while the pixels still wait on the CPU and no GL texture exists. A texture
// already placed, or whose placement failed, keeps its state.
void Texture::allowAtlasPlacement() {
    if (atlas_ == Atlas::No && !keepPixels_ && name_ == 0 && !pending_.isEmpty()) atlas_ = Atlas::Allowed;
}

// Moves Allowed to Placed or Failed. Failed is final, so a full atlas is not asked again for this
// image at each draw.
const Texture::AtlasPlace* Texture::atlasPlace() {
    if (atlas_ == Atlas::Placed) {
        // A page serves one content scale: when the scale changed (the start-up warm-up draws
        // before the window's is known) the image moves to a page of the new one, and the old
        // page can go.
        if (place_.page->getContentScale() == App::getInstance().getContentScaleFactor()) return &place_;
        if (!Renderer::getInstance().hasContext()) return nullptr;
        pending_ = region_->readPixels();
        region_ = nullptr;
        atlas_ = pending_.isEmpty() ? Atlas::Failed : Atlas::Allowed;
    }
    if (atlas_ != Atlas::Allowed || !Renderer::getInstance().hasContext()) return nullptr;
    auto region = RenderTarget::placeImage(pending_);
    if (!region) {
        // pending_ is left untouched here, so getName can still upload the image as a texture of
        // its own.
        atlas_ = Atlas::Failed;
        return nullptr;
    }
    Texture* page = region->getPage();
    const Rect& rect = region->getPixelRect();
    const float pageWide = float(page->getPixelsWide()), pageHigh = float(page->getPixelsHigh());
    // The map is in fractions of the page: a 64 x 32 pixel region at (256, 128) on a 1024 x 1024
    // page gives u0 = 0.25, v0 = 0.125, du = 0.0625 and dv = 0.03125, so the image's u = 1 lands
    // at 0.3125.
    place_ = {page,
              region->getFramebuffer(),
              rect.origin.x / pageWide,
              rect.origin.y / pageHigh,
              rect.size.width / pageWide,
              rect.size.height / pageHigh};
    region_ = std::move(region);
    atlas_ = Atlas::Placed;
    pending_ = Image();  // the page holds the pixels
    return &place_;
}

// Uploads everything on first use and later only what changed, so callers should ask for the name
// each time they draw instead of storing it.
uint32_t Texture::getName() {
    if (!Renderer::getInstance().hasContext()) return 0;
    if (name_ == 0 && atlas_ == Atlas::Placed && pending_.isEmpty()) {
        // Drawn where the page cannot serve (another program, or into the page itself): a
        // texture of its own from the page's copy.
        pending_ = region_->readPixels();
    }
    if (name_ == 0) {
        if (pending_.isEmpty()) return 0;
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixelsWide_, pixelsHigh_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pending_.getPixels().data());
        name_ = name;
        applyFilter();
        // The full upload already includes rows changed by updatePixels before it.
        dirtyTop_ = dirtyBottom_ = 0;
        if (!keepPixels_) pending_ = Image();
        return name_;  // left bound; the renderer binds what it needs right after
    }
    if (filterDirty_ || dirtyBottom_ > dirtyTop_) {
        glBindTexture(GL_TEXTURE_2D, name_);
        if (filterDirty_) applyFilter();
        // OpenGL ES 2.0 has no row length setting for uploads, so full-width rows are sent
        // straight from the CPU copy and only the vertical range is tracked.
        if (dirtyBottom_ > dirtyTop_ && !pending_.isEmpty()) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyTop_, pixelsWide_, dirtyBottom_ - dirtyTop_, GL_RGBA,
                            GL_UNSIGNED_BYTE, pending_.pixelAt(0, dirtyTop_));
        }
        dirtyTop_ = dirtyBottom_ = 0;
    }
    return name_;
}

void Texture::updatePixels(int x, int y, int width, int height, const uint8_t* rgba) {
    ENGINE_ASSERT(keepPixels_, "updatePixels needs a texture made with createUpdatable");
    if (!keepPixels_ || pending_.isEmpty()) return;
    x = std::clamp(x, 0, pixelsWide_);
    y = std::clamp(y, 0, pixelsHigh_);
    width = std::min(width, pixelsWide_ - x);
    height = std::min(height, pixelsHigh_ - y);
    if (width <= 0 || height <= 0) return;
    auto& pixels = pending_.getPixels();
    for (int row = 0; row < height; ++row)
        std::memcpy(&pixels[(size_t(y + row) * pixelsWide_ + x) * 4], rgba + size_t(row) * width * 4,
                    size_t(width) * 4);
    // An empty range starts anew; otherwise it grows to cover both changes. Rows 10 to 20 followed
    // by 40 to 50 give 10 to 50, sent in one upload by the next getName.
    if (dirtyBottom_ <= dirtyTop_) {
        dirtyTop_ = y;
        dirtyBottom_ = y + height;
    } else {
        dirtyTop_ = std::min(dirtyTop_, y);
        dirtyBottom_ = std::max(dirtyBottom_, y + height);
    }
}

// Nothing is deleted in GL, because the objects went with the context. An updatable texture still
// has its pixels, so the next getName uploads it in full.
void Texture::dropGLObjects() {
    name_ = 0;
    // The page goes with the context, and the pixels with it (as with a texture of its own).
    if (atlas_ == Atlas::Placed) {
        region_ = nullptr;
        atlas_ = Atlas::Failed;
    }
}

}  // namespace engine
