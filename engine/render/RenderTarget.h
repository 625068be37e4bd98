#pragma once
// Offscreen drawing into a texture, shown through its sprite.
//
//     auto* target = RenderTarget::create(256, 256);
//     target->begin(RgbaF(0, 0, 0, 0));
//     node->visit(Renderer::getInstance(), AffineTransform::IDENTITY);
//     target->end();
//     target->saveToFile("shot.png", [](RenderTarget*, const std::string& path) { ... });
// Drawing happens at once (inside or outside a frame). saveToFile returns at once and writes the
// PNG into the writable folder after the current frame (called outside a frame: at the start of
// the next one); the callback then gets the full path ("" when the write failed). Needs a GL
// context: without one create() returns null. Added to a tree, the node shows its sprite.
#include <functional>
#include <memory>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/render/AtlasPacker.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace engine {

class Sprite;
class Texture;
class AtlasImage;

class RenderTarget : public Node {
public:
    /// BGRA8888 holds the bytes in the order most screens do, so a same-size framebuffer blit from
    /// the target to the screen can be a plain copy. It needs Renderer::hasBgraTargets (else the
    /// target is RGBA8888) and is for targets of their own only: atlas pages stay RGBA8888.
    enum class PixelFormat { RGBA8888, BGRA8888 };
    /// Own: a texture of its own. SharedAtlas: a region of a shared atlas page, so that sprites
    /// on several targets still go out in one draw call (ring textures use this).
    enum class Storage { Own, SharedAtlas };

    /// Width and height in points (pixels = points × content scale factor).
    static RenderTarget* create(int width, int height, PixelFormat format = PixelFormat::RGBA8888,
                                Storage storage = Storage::Own);
    /// A target of its own of exactly `pixels`, drawn into over `points` as the screen is: what is
    /// drawn into it lands on the pixels it would cover on a screen of that size (the renderer's
    /// picture of a gradient backdrop), whatever the content scale factor.
    static RenderTarget* createForScreen(Size pixels, Size points,
                                         PixelFormat format = PixelFormat::RGBA8888);
    ~RenderTarget() override;

    void begin();
    /// Begins and clears the target's region to the colour.
    void begin(RgbaF clearColour);
    void end();
    /// Clears the target outside begin/end.
    void clear(float r, float g, float b, float a);

    /// Shows the target's texture; premultiplied alpha.
    Sprite* getSprite() const { return sprite_.get(); }
    Texture* getTexture() const;
    /// The target's rectangle in its texture, pixels, origin bottom-left (GL order).
    const Rect& getPixelRect() const { return pixelRect_; }
    /// The GL framebuffer drawing goes to between begin and end.
    uint32_t getFramebuffer() const { return framebuffer_; }

    using SaveCallback = std::function<void(RenderTarget* target, const std::string& fullPath)>;
    /// `name` is a file name (".png") relative to the writable folder; names with ".." or an
    /// absolute path are refused (false, logged). Completes after the frame.
    bool saveToFile(const std::string& name, SaveCallback callback = {},
                    Image::Alpha alpha = Image::Alpha::Keep);
    /// The target's pixels now (top row first), unpremultiplied as a PNG would hold them when
    /// `unpremultiply` is set.
    Image readPixels(bool unpremultiply = true) const;

    void draw(Renderer& renderer, const AffineTransform& transform) override;
    /// Atlas pages alive now (tests and the benchmark check that rings share one).
    static size_t getAtlasPageCount();
    /// True when a shared-atlas target of width × height points fits on a live page (false: a
    /// new page would be opened for it).
    static bool hasAtlasRoom(int width, int height);
    /// Pixels of the live atlas pages that no target holds (gaps between targets count as held).
    static size_t getAtlasFreePixels();

    /// A page of the shared atlas (defined in the source).
    struct Page;

    /// Copies premultiplied pixels onto the oldest live atlas page with room for them, with
    /// their edge pixels repeated once around them: linear filtering past the edge then reads
    /// what clamp-to-edge reads on a texture of their own. Opens a page only when no live page
    /// serves the content scale;
    /// null when there is no room (or no GL context).
    static std::shared_ptr<AtlasImage> placeImage(const Image& pixels);

protected:
    RenderTarget() = default;
    using Node::init;
    bool init(Size points, int pixelsWide, int pixelsHigh, float scale, PixelFormat format, Storage storage);

private:
    void clearRegion(float r, float g, float b, float a);

    std::shared_ptr<Page> page_;
    AtlasPacker::Cell atlasCell_;
    uint32_t framebuffer_ = 0;
    RefPtr<Texture> texture_;
    RefPtr<Sprite> sprite_;
    Rect pixelRect_;
    Size pointSize_;
    bool ownsFramebuffer_ = false;
    bool begun_ = false;
};

/// An image's pixels on a shared atlas page (see RenderTarget::placeImage); the space goes back
/// to the page with the last holder.
class AtlasImage {
public:
    AtlasImage(std::shared_ptr<RenderTarget::Page> page, const AtlasPacker::Cell& cell, int width,
               int height);
    ~AtlasImage();
    AtlasImage(const AtlasImage&) = delete;
    AtlasImage& operator=(const AtlasImage&) = delete;
    Texture* getPage() const;
    uint32_t getFramebuffer() const;
    /// The image's pixels on the page (without the repeated edge), origin at the page's first
    /// row, rows in the image's order.
    const Rect& getPixelRect() const { return pixelRect_; }
    /// The image as it was placed, top row first (premultiplied).
    Image readPixels() const;

private:
    std::shared_ptr<RenderTarget::Page> page_;
    AtlasPacker::Cell cell_;
    Rect pixelRect_;
};

}  // namespace engine
