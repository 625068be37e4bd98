#include "engine/render/RenderTarget.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/platform/Files.h"
#include "engine/render/AtlasPacker.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {

// [SECTION] Atlas pages
//
// Shared-atlas targets are packed onto pages; the space of a target that goes is placed again,
// and a page goes with its last target. A new target takes the oldest page with room, so that
// newer pages empty out over a long session and are released.
//
// Images (placeImage) are placed from the page's top edge down, apart from the targets' shelves
// that grow from the bottom: images stay for the run, and among the targets they would pin
// shelves that the targets' churn otherwise gives back.
struct RenderTarget::Page {
    explicit Page(int side) : packer(side) {}
    RefPtr<Texture> texture;
    uint32_t framebuffer = 0;
    AtlasPacker packer;
    /// A target's sprite measures its page in points of the page's scale: a page serves the
    /// content scale it was opened at (images and the white texture keep a page for the run,
    /// through which the scale may change).
    bool serves(float scale) const { return texture && texture->getContentScale() == scale; }

    ~Page() {
        if (framebuffer && Renderer::getInstance().hasContext()) {
            GLuint name = framebuffer;
            glDeleteFramebuffers(1, &name);
        }
    }
};

namespace {

bool makeFramebuffer(uint32_t texture, uint32_t& framebuffer) {
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, Renderer::getInstance().getCurrentFramebuffer());
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &name);
        log("WARNING: RenderTarget: the framebuffer is incomplete (status 0x%x)", status);
        return false;
    }
    framebuffer = name;
    return true;
}

/// Makes a newly placed region of a page transparent, with the pixel around it that linear
/// filtering at its edge reads. Only what is placed is touched: clearing a whole new page would
/// write 16 MiB at 2048 × 2048, nearly all of it never used.
void clearWithMargin(Texture& page, int x, int y, int w, int h) {
    const int pageSize = page.getPixelsWide();
    const int x0 = std::max(0, x - 1), y0 = std::max(0, y - 1);
    const int x1 = std::min(pageSize, x + w + 1), y1 = std::min(pageSize, y + h + 1);
    page.clearToTransparent(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

namespace {
std::vector<std::weak_ptr<RenderTarget::Page>>& livePages() {
    static std::vector<std::weak_ptr<RenderTarget::Page>> pages;
    return pages;
}
}  // namespace

size_t RenderTarget::getAtlasPageCount() {
    auto& pages = livePages();
    pages.erase(std::remove_if(pages.begin(), pages.end(), [](auto& page) { return page.expired(); }),
                pages.end());
    return pages.size();
}

bool RenderTarget::hasAtlasRoom(int width, int height) {
    const float scale = App::getInstance().getContentScaleFactor();
    const int pixelsWide = int(std::ceil(width * scale)), pixelsHigh = int(std::ceil(height * scale));
    for (auto& weak : livePages())
        if (auto page = weak.lock(); page && page->serves(scale) && page->packer.fits(pixelsWide, pixelsHigh))
            return true;
    return false;
}

size_t RenderTarget::getAtlasFreePixels() {
    size_t pixels = 0;
    for (auto& weak : livePages())
        if (auto page = weak.lock()) pixels += page->packer.getFreePixels();
    return pixels;
}

// [SECTION] Images on the atlas

AtlasImage::AtlasImage(std::shared_ptr<RenderTarget::Page> page, const AtlasPacker::Cell& cell, int width,
                       int height)
    : page_(std::move(page)),
      cell_(cell),
      pixelRect_(float(cell.x + 1), float(cell.y + 1), float(width), float(height)) {}

AtlasImage::~AtlasImage() {
    page_->packer.releaseFromTop(cell_);
}

Texture* AtlasImage::getPage() const {
    return page_->texture.get();
}

uint32_t AtlasImage::getFramebuffer() const {
    return page_->framebuffer;
}

Image AtlasImage::readPixels() const {
    Renderer& renderer = Renderer::getInstance();
    if (!renderer.hasContext()) return Image();
    renderer.flush();
    const int width = int(pixelRect_.size.width), height = int(pixelRect_.size.height);
    Image image(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, page_->framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Uploaded top row first at the region's first row: read back in the same order.
    glReadPixels(GLint(pixelRect_.origin.x), GLint(pixelRect_.origin.y), width, height, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.getPixels().data());
    glBindFramebuffer(GL_FRAMEBUFFER, renderer.getCurrentFramebuffer());
    return image;
}

std::shared_ptr<AtlasImage> RenderTarget::placeImage(const Image& pixels) {
    Renderer& renderer = Renderer::getInstance();
    if (!renderer.hasContext() || pixels.isEmpty()) return nullptr;
    const int width = pixels.getWidth(), height = pixels.getHeight();
    const int wide = width + 2, high = height + 2;
    if (std::max(wide, high) > renderer.getMaxTextureSize()) return nullptr;
    // Only on the oldest page: an image never leaves, so it would keep a later page alive.
    getAtlasPageCount();  // forgets released pages
    const float scale = App::getInstance().getContentScaleFactor();
    std::shared_ptr<Page> page;
    for (auto& weak : livePages())
        if ((page = weak.lock()) && page->serves(scale)) break;
    if (page && !page->serves(scale)) page = nullptr;
    if (!page) {
        const int size = std::min(2048, renderer.getMaxTextureSize());
        page = std::make_shared<Page>(size);
        page->texture = Texture::createForTarget(size, size, App::getInstance().getContentScaleFactor());
        if (!page->texture || !makeFramebuffer(page->texture->getName(), page->framebuffer)) return nullptr;
        livePages().push_back(page);
    }
    std::optional<AtlasPacker::Cell> cell = page->packer.placeFromTop(wide, high);
    if (!cell) return nullptr;
    // The image with each edge row and column once more outside it.
    std::vector<uint8_t> framed(size_t(wide) * high * 4);
    for (int y = 0; y < high; ++y) {
        const int from = std::clamp(y - 1, 0, height - 1);
        uint8_t* row = &framed[size_t(y) * wide * 4];
        std::memcpy(row + 4, pixels.pixelAt(0, from), size_t(width) * 4);
        std::memcpy(row, pixels.pixelAt(0, from), 4);
        std::memcpy(row + size_t(wide - 1) * 4, pixels.pixelAt(width - 1, from), 4);
    }
    // The renderer binds a batch's texture when it sends it: the collected batch is not split.
    glBindTexture(GL_TEXTURE_2D, page->texture->getName());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, cell->x, cell->y, wide, high, GL_RGBA, GL_UNSIGNED_BYTE, framed.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return std::make_shared<AtlasImage>(page, *cell, width, height);
}

// [SECTION] Creation

namespace {

bool contextOrWarning() {
    if (Renderer::getInstance().hasContext()) return true;
    log("WARNING: RenderTarget: no GL context; nothing is rendered offscreen");
    return false;
}

}  // namespace

RenderTarget* RenderTarget::create(int width, int height, PixelFormat format, Storage storage) {
    if (!contextOrWarning()) return nullptr;
    ENGINE_ASSERT(width > 0 && height > 0, "a render target needs a positive size");
    if (width <= 0 || height <= 0) return nullptr;
    const float scale = App::getInstance().getContentScaleFactor();
    return createAndInit<RenderTarget>(Size(float(width), float(height)), int(std::ceil(width * scale)),
                                       int(std::ceil(height * scale)), scale, format, storage);
}

RenderTarget* RenderTarget::createForScreen(Size pixels, Size points, PixelFormat format) {
    if (!contextOrWarning()) return nullptr;
    const int pixelsWide = int(pixels.width), pixelsHigh = int(pixels.height);
    ENGINE_ASSERT(pixelsWide > 0 && pixelsHigh > 0 && points.width > 0 && points.height > 0,
                  "a render target needs a positive size");
    if (pixelsWide <= 0 || pixelsHigh <= 0 || !(points.width > 0) || !(points.height > 0)) return nullptr;
    return createAndInit<RenderTarget>(points, pixelsWide, pixelsHigh, pixels.width / points.width, format,
                                       Storage::Own);
}

bool RenderTarget::init(Size points, int pixelsWide, int pixelsHigh, float scale, PixelFormat format,
                        Storage storage) {
    Renderer& renderer = Renderer::getInstance();
    renderer.flush();
    pointSize_ = points;
    setContentSize(pointSize_);

    const int maxSize = renderer.getMaxTextureSize();
    if (storage == Storage::SharedAtlas && std::max(pixelsWide, pixelsHigh) <= maxSize) {
        std::optional<AtlasPacker::Cell> cell;
        for (auto& weak : livePages()) {
            auto page = weak.lock();
            if (page && page->serves(scale) && (cell = page->packer.place(pixelsWide, pixelsHigh))) {
                page_ = page;
                break;
            }
        }
        if (!page_) {
            // Room for at least two targets of this size side by side, so the rings of a level
            // share a page even at 4 pixels per point.
            int size = 2048;
            while (size < 2 * std::max(pixelsWide, pixelsHigh) && size < maxSize) size *= 2;
            size = std::min(size, maxSize);
            auto page = std::make_shared<Page>(size);
            page->texture = Texture::createForTarget(size, size, scale);
            if (!page->texture || !makeFramebuffer(page->texture->getName(), page->framebuffer)) return false;
            cell = page->packer.place(pixelsWide, pixelsHigh);
            if (!cell) return false;
            livePages().push_back(page);
            page_ = page;
        }
        atlasCell_ = *cell;
        const int x = cell->x, y = cell->y;
        // Space placed before may hold an earlier target's pixels: the margin is cleared too.
        clearWithMargin(*page_->texture, x, y, pixelsWide, pixelsHigh);
        texture_ = page_->texture;
        framebuffer_ = page_->framebuffer;
        pixelRect_ = Rect(float(x), float(y), float(pixelsWide), float(pixelsHigh));
    } else {
        const bool bgra = format == PixelFormat::BGRA8888 && renderer.hasBgraTargets();
        texture_ = Texture::createForTarget(pixelsWide, pixelsHigh, scale, bgra);
        // The extension makes such textures, not always ones a framebuffer can draw into.
        if (bgra && texture_ && !makeFramebuffer(texture_->getName(), framebuffer_))
            texture_ = Texture::createForTarget(pixelsWide, pixelsHigh, scale);
        if (!texture_ || (!framebuffer_ && !makeFramebuffer(texture_->getName(), framebuffer_))) return false;
        ownsFramebuffer_ = true;
        pixelRect_ = Rect(0, 0, float(pixelsWide), float(pixelsHigh));
    }
    // The sprite's rectangle is in image points from the top row; GL rows count from the bottom.
    const float pageHigh = float(texture_->getPixelsHigh());
    Rect rect(pixelRect_.origin.x / scale, (pageHigh - pixelRect_.getMaxY()) / scale,
              pixelRect_.size.width / scale, pixelRect_.size.height / scale);
    sprite_ = Sprite::createWithTexture(texture_.get(), rect);
    sprite_->setAnchorPoint(Vec2::ZERO);
    sprite_->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    clear(0, 0, 0, 0);
    return true;
}

RenderTarget::~RenderTarget() {
    if (begun_) Renderer::getInstance().popTarget();
    if (page_) page_->packer.release(atlasCell_);
    if (ownsFramebuffer_ && framebuffer_ && Renderer::getInstance().hasContext()) {
        GLuint name = framebuffer_;
        glDeleteFramebuffers(1, &name);
    }
}

Texture* RenderTarget::getTexture() const {
    return texture_.get();
}

// [SECTION] Drawing

void RenderTarget::begin() {
    ENGINE_ASSERT(!begun_, "RenderTarget::begin twice without end");
    if (begun_) return;
    begun_ = true;
    Renderer::getInstance().pushTarget(framebuffer_, pixelRect_, pointSize_);
}

void RenderTarget::begin(RgbaF clearColour) {
    begin();
    clearRegion(clearColour.r, clearColour.g, clearColour.b, clearColour.a);
}

void RenderTarget::clearRegion(float r, float g, float b, float a) {
    // Only this target's rectangle (it may share its page); whatever clip was on comes back.
    if (page_ && r == 0 && g == 0 && b == 0 && a == 0) {
        texture_->clearToTransparent(int(pixelRect_.origin.x), int(pixelRect_.origin.y),
                                     int(pixelRect_.size.width), int(pixelRect_.size.height));
        return;
    }
    Renderer::getInstance().clearPixels(framebuffer_, pixelRect_, RgbaF(r, g, b, a));
}

void RenderTarget::end() {
    ENGINE_ASSERT(begun_, "RenderTarget::end without begin");
    if (!begun_) return;
    begun_ = false;
    Renderer::getInstance().popTarget();
}

void RenderTarget::clear(float r, float g, float b, float a) {
    if (begun_) {
        clearRegion(r, g, b, a);
        return;
    }
    begin(RgbaF(r, g, b, a));
    end();
}

void RenderTarget::draw(Renderer& renderer, const AffineTransform& transform) {
    if (sprite_) sprite_->visit(renderer, transform);
}

// [SECTION] Reading back

Image RenderTarget::readPixels(bool unpremultiply) const {
    Renderer& renderer = Renderer::getInstance();
    if (!renderer.hasContext() || !framebuffer_) return Image();
    renderer.flush();
    const int width = int(pixelRect_.size.width), height = int(pixelRect_.size.height);
    Image image(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(GLint(pixelRect_.origin.x), GLint(pixelRect_.origin.y), width, height, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.getPixels().data());
    glBindFramebuffer(GL_FRAMEBUFFER, renderer.getCurrentFramebuffer());
    image.flipVertically();
    if (unpremultiply) {
        auto& pixels = image.getPixels();
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            const unsigned a = pixels[i + 3];
            if (a == 0 || a == 255) continue;
            for (int c = 0; c < 3; ++c)
                pixels[i + c] = uint8_t(std::min(255u, (pixels[i + c] * 255u + a / 2) / a));
        }
    }
    return image;
}

bool RenderTarget::saveToFile(const std::string& name, SaveCallback callback, Image::Alpha alpha) {
    const bool unsafe = name.empty() || name.front() == '/' || name.find("..") != std::string::npos;
    if (unsafe) {
        log("WARNING: RenderTarget: refusing to save to \"%s\" (a file name inside the writable folder is "
            "needed)",
            name.c_str());
        return false;
    }
    const std::string fullPath = Files::getInstance()->writableFolder() + name;
    if (auto slash = fullPath.rfind('/'); slash != std::string::npos)
        Files::getInstance()->createDirectory(fullPath.substr(0, slash));
    RefPtr<RenderTarget> self(this);
    Renderer::getInstance().runAfterFrame([self, fullPath, alpha, callback = std::move(callback)] {
        Image image = self->readPixels(true);
        const bool saved = !image.isEmpty() && image.savePng(fullPath, alpha);
        if (!saved) log("WARNING: RenderTarget: could not write %s", fullPath.c_str());
        if (callback) callback(self.get(), saved ? fullPath : std::string());
    });
    return true;
}

}  // namespace engine
