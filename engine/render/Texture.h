#pragma once
// A GL texture with premultiplied alpha and linear filtering.
//
// Pixels are kept on the CPU until a GL context exists and the texture is first bound, so nodes
// can be built (and measured) without GL. The content size is in points: pixels divided by the
// content scale factor the texture was made for.
#include <cstdint>
#include <memory>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/Image.h"

namespace engine {

class AtlasImage;

class Texture : public Ref {
public:
    /// Which image row GL texture coordinate v = 0 shows: the top row for images from files,
    /// the bottom row for render targets (GL draws bottom-up).
    enum class Origin { TopLeft, BottomLeft };

    /// Takes the pixels (premultiplying them unless `premultiplied` says they already are).
    static Texture* createWithImage(Image image, float contentScale, bool premultiplied = false);
    /// Like createWithImage, but keeps the pixels on the CPU so updatePixels can change them
    /// (glyph atlases).
    static Texture* createUpdatable(Image image, float contentScale);
    /// An uninitialised RGBA texture for a render target (needs a GL context). With `bgra` its
    /// bytes are stored blue first (GL_EXT_texture_format_BGRA8888, see Renderer::hasBgraTargets).
    static Texture* createForTarget(int pixelsWide, int pixelsHigh, float contentScale, bool bgra = false);
    ~Texture() override;

    int getPixelsWide() const { return pixelsWide_; }
    int getPixelsHigh() const { return pixelsHigh_; }
    /// Size in points.
    Size getContentSize() const { return Size(pixelsWide_ / contentScale_, pixelsHigh_ / contentScale_); }
    float getContentScale() const { return contentScale_; }
    Origin getOrigin() const { return origin_; }
    bool hasPremultipliedAlpha() const { return true; }

    /// Linear (anti-aliased) or nearest filtering.
    void setSmoothSampling(bool smooth);
    bool smoothSampling() const { return linear_; }

    /// The GL name, uploading pending pixels first; 0 without a GL context.
    uint32_t getName();
    /// Replaces a sub-rectangle of the pixels of an updatable texture (x, y from the top row).
    void updatePixels(int x, int y, int width, int height, const uint8_t* rgba);
    /// Makes a rectangle of a render target's texture transparent (x, y in GL order, from the
    /// bottom row) by uploading zeros. A scissored clear would do the same as a shaded quad, whose
    /// code a software rasteriser generates at its first use (some 30-40 ms on llvmpipe).
    void clearToTransparent(int x, int y, int width, int height);
    /// Replaces a rectangle of a render target's texture (x, y in GL order; `rgba` holds
    /// `height` rows of `width` premultiplied pixels, bottom row first).
    void writePixels(int x, int y, int width, int height, const uint8_t* rgba);
    /// Forgets the GL object (context lost); pixels still on the CPU are kept.
    void dropGLObjects();

    /// Where an image is kept on a shared atlas page: the page, the framebuffer drawing into it,
    /// and the map from the image's texture coordinates to the page's (u0 + u × du, v0 + v × dv).
    struct AtlasPlace {
        Texture* page = nullptr;
        uint32_t framebuffer = 0;
        float u0 = 0, v0 = 0, du = 1, dv = 1;
    };
    /// Lets the renderer keep this image on a shared atlas page, where it batches with whatever
    /// else the page holds (rings, other images). Only before the texture is first drawn; not
    /// for updatable textures.
    void allowAtlasPlacement();
    /// The image's place on an atlas page; the first call with a GL context places it. Null
    /// when placement is not allowed or found no room: then it is a texture of its own.
    const AtlasPlace* atlasPlace();

protected:
    Texture() = default;

private:
    void applyFilter();

    uint32_t name_ = 0;
    int pixelsWide_ = 0, pixelsHigh_ = 0;
    float contentScale_ = 1;
    Origin origin_ = Origin::TopLeft;
    bool linear_ = true, filterDirty_ = false;
    bool bgra_ = false;                   // a target's texture stored blue first
    Image pending_;                       // pixels not yet uploaded (kept for updatable textures)
    bool keepPixels_ = false;             // glyph atlases keep theirs for incremental updates
    int dirtyTop_ = 0, dirtyBottom_ = 0;  // rows of an updatable texture changed since upload
    enum class Atlas { No, Allowed, Placed, Failed };
    Atlas atlas_ = Atlas::No;
    AtlasPlace place_;
    std::shared_ptr<AtlasImage> region_;  // the page's space this image holds
};

}  // namespace engine
