// The GLES 2 renderer.
//
// [SECTION] Context
// [SECTION] Frames
// [SECTION] Submission
// [SECTION] Targets
#include "engine/render/Renderer.h"

#include <GLES3/gl3.h>  // glBlitFramebuffer, used only on an ES 3 context

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureStore.h"

namespace engine {

namespace {

// 16-bit indices address at most this many vertices per draw call.
constexpr size_t kMaxBatchVertices = 65535;

void orthographic(float width, float height, float out[16]) {
    std::memset(out, 0, sizeof(float) * 16);
    out[0] = 2.0f / width;
    out[5] = 2.0f / height;
    out[10] = -1.0f;
    out[12] = -1.0f;
    out[13] = -1.0f;
    out[15] = 1.0f;
}

// Two triangles over the corners bottom-left, bottom-right, top-left, top-right.
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 3, 2, 1};

inline uint8_t multiply(uint8_t a, uint8_t b) {
    return uint8_t((unsigned(a) * b + 127) / 255);
}

inline Rgba8 tinted(Rgba8 c, Rgba8 tint) {
    return {multiply(c.r, tint.r), multiply(c.g, tint.g), multiply(c.b, tint.b), multiply(c.a, tint.a)};
}

/// Whether straight-alpha blending of these vertex colours (times `tint`) writes what
/// premultiplied blending of their premultiplied values writes: so where every colour channel is
/// 0 throughout or 255 throughout (c × a is then exact, and the same interpolated), or where the
/// alpha is 0 throughout or 255 throughout.
bool premultipliesExactly(const Vertex* vertices, size_t count, Rgba8 tint) {
    const Rgba8 first = tinted(vertices[0].color, tint);
    bool sameAlpha = first.a == 0 || first.a == 255;
    bool sameChannels = (first.r == 0 || first.r == 255) && (first.g == 0 || first.g == 255) &&
                        (first.b == 0 || first.b == 255);
    for (size_t i = 1; i < count && (sameAlpha || sameChannels); ++i) {
        const Rgba8 c = tinted(vertices[i].color, tint);
        sameAlpha = sameAlpha && c.a == first.a;
        sameChannels = sameChannels && c.r == first.r && c.g == first.g && c.b == first.b;
    }
    return sameAlpha || sameChannels;
}

}  // namespace

Renderer& Renderer::getInstance() {
    static Renderer* renderer = new Renderer();  // lives until exit, like the GL context
    return *renderer;
}

Renderer::Renderer() {
    vertices_.reserve(4096);
    indices_.reserve(6144);
    orthographic(screenPoints_.width, screenPoints_.height, projection_);
    if (const char* range = std::getenv("RINGSHOT_BATCH_DUMP"); range && *range) {
        unsigned first = 0, last = 0;
        const int read = std::sscanf(range, "%u-%u", &first, &last);
        if (read >= 1 && first > 0) {
            dumpFirst_ = first;
            dumpLast_ = read == 2 && last >= first ? last : first;
        }
    }
}

std::string Renderer::describe(const BatchRecord& batch) {
    std::string texture = "none";
    if (const Texture* t = batch.texture) {
        const std::string key = TextureStore::getInstance().keyFor(t);
        char size[64];
        std::snprintf(size, sizeof size, "%dx%d", t->getPixelsWide(), t->getPixelsHigh());
        if (t == getInstance().whiteTexture_.get())
            texture = "white";
        else if (!key.empty())
            texture = key + " " + size;
        else
            texture =
                std::string(t->getOrigin() == Texture::Origin::BottomLeft ? "target " : "texture ") + size;
        char id[32];
        std::snprintf(id, sizeof id, " #%u", unsigned(const_cast<Texture*>(t)->getName()));
        texture += id;
    }
    std::string program = "program ";
    if (batch.program == ShaderProgram::getStandard(ShaderProgram::Standard::PositionTextureColor))
        program += "textured";
    else if (batch.program == ShaderProgram::getStandard(ShaderProgram::Standard::PositionColor))
        program += "coloured";
    else
        program += std::to_string(batch.program ? batch.program->getProgramName() : 0);
    const BlendFunc b = batch.blend;
    const char* blend = b == BlendFunc::DISABLE                   ? "opaque"
                        : b == BlendFunc::ALPHA_PREMULTIPLIED     ? "premultiplied"
                        : b == BlendFunc::ALPHA_NON_PREMULTIPLIED ? "straight"
                        : b == BlendFunc::ADDITIVE                ? "additive"
                                                                  : "other";
    const Rgba8 c = batch.firstColor;
    char line[512];
    std::snprintf(
        line, sizeof line,
        "%s, %s, %s, into %u, %u vertices, %u triangles, (%.1f,%.1f)-(%.1f,%.1f), colour %u,%u,%u,%u",
        texture.c_str(), program.c_str(), blend, unsigned(batch.framebuffer), batch.vertices, batch.triangles,
        batch.bounds.getMinX(), batch.bounds.getMinY(), batch.bounds.getMaxX(), batch.bounds.getMaxY(), c.r,
        c.g, c.b, c.a);
    return line;
}

void Renderer::recordBatch(const Texture* texture, const ShaderProgram* program) {
    BatchRecord record{texture,
                       program,
                       batchState_.blend,
                       getCurrentFramebuffer(),
                       unsigned(vertices_.size()),
                       unsigned(indices_.size() / 3),
                       Rect(batchMinX_, batchMinY_, batchMaxX_ - batchMinX_, batchMaxY_ - batchMinY_),
                       vertices_.empty() ? Rgba8() : vertices_.front().color};
    if (batchLog_) batchLog_->push_back(record);
    if (inFrame_ && dumpFirst_ && framesDrawn_ >= dumpFirst_ && framesDrawn_ <= dumpLast_)
        dumpLog_.push_back(record);
}

// [SECTION] Context

void Renderer::contextCreated() {
    contextAvailable_ = true;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0) maxTextureSize_ = maxSize;
    // Framebuffer blits come with OpenGL ES 3 (a context asked for ES 2 is often a later one).
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    // A blit may not go into a multisampled screen.
    GLint sampleBuffers = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    canBlit_ =
        version && std::sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3 && sampleBuffers == 0;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    bgraTargets_ = extensions && std::strstr(extensions, "GL_EXT_texture_format_BGRA8888") != nullptr;
    ++projectionGeneration_;
}

void Renderer::contextWillBeDestroyed() {
    flush();
    whiteTexture_ = nullptr;
    backdrop_.picture = nullptr;
    backdrop_.drawn = false;
    if (frameOverlay_) frameOverlay_->dropGLObjects();
    ShaderProgram::dropStandardPrograms();
    standardTextured_ = nullptr;
    TextureStore::getInstance().dropGLObjects();
    contextAvailable_ = false;
    glReady_ = false;
}

Texture* Renderer::getWhiteTexture() {
    if (!whiteTexture_) {
        Image white(2, 2);
        std::memset(white.getPixels().data(), 0xFF, white.getPixels().size());
        whiteTexture_ = Texture::createWithImage(std::move(white), 1.0f, true);
        // On the atlas page, untextured fills batch with the images and rings around them.
        whiteTexture_->allowAtlasPlacement();
    }
    return whiteTexture_.get();
}

// [SECTION] Frames

void Renderer::setScreen(Size framePixels, Size designPoints) {
    flush();
    screenPixels_ = framePixels;
    screenPoints_ = designPoints;
    if (targets_.empty()) {
        orthographic(screenPoints_.width, screenPoints_.height, projection_);
        ++projectionGeneration_;
    }
}

void Renderer::renderFrame(Scene* scene, Rgba8 overlay) {
    inFrame_ = true;
    ++framesDrawn_;
    frameStart_ = counters_;
    if (contextAvailable_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, GLsizei(screenPixels_.width), GLsizei(screenPixels_.height));
        orthographic(screenPoints_.width, screenPoints_.height, projection_);
        ++projectionGeneration_;
        // The clear waits for the first draw to the screen: a full-screen opaque fill drawn first
        // becomes its colour (see drawBackdrop).
        pendingClear_ = true;
        pendingClearColor_ = clearColor_;
        pendingClearColorBuffer_ = true;
        if (scene) scene->visit(*this, AffineTransform::IDENTITY);
        if (overlay.a > 0) drawSolidRect(Rect(0, 0, screenPoints_.width, screenPoints_.height), overlay);
        flush();
        if (frameOverlay_ && App::getInstance().isDisplayStats()) drawFrameOverlay();
        flush();
        clearScreenIfPending();
    }
    lastFrame_.drawCalls = counters_.drawCalls - frameStart_.drawCalls;
    lastFrame_.vertices = counters_.vertices - frameStart_.vertices;
    lastFrame_.triangles = counters_.triangles - frameStart_.triangles;
    lastFrame_.culled = counters_.culled - frameStart_.culled;
    lastFrame_.backdrops = counters_.backdrops - frameStart_.backdrops;
    if (!dumpLog_.empty()) {
        log("batch dump: frame %u, %zu draw calls", framesDrawn_, dumpLog_.size());
        for (size_t i = 0; i < dumpLog_.size(); ++i)
            log("batch dump:   %zu: %s", i + 1, describe(dumpLog_[i]).c_str());
        dumpLog_.clear();
    }
    inFrame_ = false;
    if (!afterFrame_.empty()) runAfterFrameWork(false);
}

void Renderer::runAfterFrame(std::function<void()> work) {
    afterFrame_.push_back({App::getInstance().getFrameCount(), std::move(work)});
    if (inFrame_) return;
    // Should no frame draw (no scene yet), a sweep at the start of a later frame runs the work.
    struct Sweep {
        void operator()() const {
            Renderer& renderer = Renderer::getInstance();
            renderer.runAfterFrameWork(true);
            if (!renderer.afterFrame_.empty()) App::getInstance().post(Sweep{});
        }
    };
    App::getInstance().post(Sweep{});
}

void Renderer::runAfterFrameWork(bool onlyStale) {
    const unsigned now = App::getInstance().getFrameCount();
    std::vector<AfterFrame> due;
    for (auto it = afterFrame_.begin(); it != afterFrame_.end();) {
        if (!onlyStale || it->frame < now) {
            due.push_back(std::move(*it));
            it = afterFrame_.erase(it);
        } else {
            ++it;
        }
    }
    flush();
    for (auto& item : due) item.work();
}

void Renderer::visitTree(Node* root, const AffineTransform& parentTransform) {
    if (root) root->visit(*this, parentTransform);
}

void Renderer::drawFrameOverlay() {
    RenderStats frame;
    frame.drawCalls = counters_.drawCalls - frameStart_.drawCalls;
    frame.vertices = counters_.vertices - frameStart_.vertices;
    frame.triangles = counters_.triangles - frameStart_.triangles;
    frame.culled = counters_.culled - frameStart_.culled;
    frame.backdrops = counters_.backdrops - frameStart_.backdrops;
    const RenderStats saved = counters_;  // the overlay's own draws are not the frame's
    frameOverlay_->drawOver(*this, frame);
    flush();
    counters_ = saved;
}

// [SECTION] Submission

ShaderProgram* Renderer::standardTextured() {
    if (!standardTextured_)
        standardTextured_ = ShaderProgram::getStandard(ShaderProgram::Standard::PositionTextureColor);
    return standardTextured_;
}

void Renderer::beginBatch(const DrawState& state) {
    if (batchOpen_ && state.texture == batchState_.texture && state.program == batchState_.program &&
        state.blend == batchState_.blend)
        return;
    flush();
    batchState_ = state;
    batchOpen_ = true;
}

void Renderer::drawQuad(const DrawState& state, const Vertex quad[4], const AffineTransform& transform) {
    drawTriangles(state, quad, 4, kQuadIndices, 6, transform);
}

void Renderer::drawTriangles(const DrawState& requested, const Vertex* vertices, size_t vertexCount,
                             const uint16_t* indices, size_t indexCount, const AffineTransform& transform,
                             Rgba8 tint) {
    if (vertexCount == 0 || indexCount == 0) return;
    if (vertexCount > kMaxBatchVertices) {
        log("WARNING: Renderer: %zu vertices in one draw; at most %zu are drawn", vertexCount,
            kMaxBatchVertices);
        return;
    }
    // Geometry wholly outside the target covers no pixel: it is dropped before it can end the
    // batch that is open.
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vec2 p = transform.apply(Vec2(vertices[i].x, vertices[i].y));
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const Size extent = targets_.empty() ? screenPoints_ : targets_.back().pointSize;
    if (maxX < 0 || maxY < 0 || minX > extent.width || minY > extent.height) {
        ++counters_.culled;
        return;
    }

    DrawState state = requested;
    // A straight-alpha fill that premultiplies exactly draws premultiplied, so that it batches
    // with the textured draws around it.
    const bool untextured = !state.texture || state.texture == whiteTexture_.get();
    const bool standard = !state.program || (contextAvailable_ && state.program == standardTextured());
    bool premultiply = false;
    if (untextured && standard && state.blend == BlendFunc::ALPHA_NON_PREMULTIPLIED &&
        premultipliesExactly(vertices, vertexCount, tint)) {
        state.blend = BlendFunc::ALPHA_PREMULTIPLIED;
        premultiply = true;
    }
    // An image kept on an atlas page is drawn from the page, unless drawing goes into that page.
    const Texture::AtlasPlace* place = nullptr;
    if (standard && contextAvailable_) {
        Texture* texture = untextured ? getWhiteTexture() : state.texture;
        place = texture->atlasPlace();
        if (place && place->framebuffer == getCurrentFramebuffer()) place = nullptr;
        if (place) state.texture = place->page;
    }

    beginBatch(state);
    if (vertices_.size() + vertexCount > kMaxBatchVertices) {
        flush();
        batchState_ = state;
        batchOpen_ = true;
    }
    const size_t base = vertices_.size();
    const bool plainTint = tint == Rgba8::WHITE;
    vertices_.resize(base + vertexCount);
    Vertex* out = vertices_.data() + base;
    for (size_t i = 0; i < vertexCount; ++i) {
        Vertex v = vertices[i];
        Vec2 p = transform.apply(Vec2(v.x, v.y));
        v.x = p.x;
        v.y = p.y;
        if (!plainTint) v.color = tinted(v.color, tint);
        if (premultiply)
            v.color = {multiply(v.color.r, v.color.a), multiply(v.color.g, v.color.a),
                       multiply(v.color.b, v.color.a), v.color.a};
        out[i] = v;
    }
    if (place) {
        if (untextured) {
            // Every texel of the white image is white: its middle serves any coordinate.
            const float u = place->u0 + 0.5f * place->du, v = place->v0 + 0.5f * place->dv;
            for (size_t i = 0; i < vertexCount; ++i) out[i].u = u, out[i].v = v;
        } else {
            for (size_t i = 0; i < vertexCount; ++i) {
                out[i].u = place->u0 + out[i].u * place->du;
                out[i].v = place->v0 + out[i].v * place->dv;
            }
        }
    }
    if (indices_.empty()) {
        batchMinX_ = minX, batchMinY_ = minY, batchMaxX_ = maxX, batchMaxY_ = maxY;
    } else {
        batchMinX_ = std::min(batchMinX_, minX), batchMinY_ = std::min(batchMinY_, minY);
        batchMaxX_ = std::max(batchMaxX_, maxX), batchMaxY_ = std::max(batchMaxY_, maxY);
    }
    const size_t firstIndex = indices_.size();
    indices_.resize(firstIndex + indexCount);
    uint16_t* outIndex = indices_.data() + firstIndex;
    for (size_t i = 0; i < indexCount; ++i) outIndex[i] = uint16_t(base + indices[i]);
}

namespace {

/// An opaque fill comes out the same blended "over" as unblended; drawn blended it uses the code
/// a software rasteriser has already generated for every sprite, instead of code of its own
/// (about 40 ms of start-up on llvmpipe).
BlendFunc backdropBlend(const Vertex quad[4]) {
    for (int i = 0; i < 4; ++i)
        if (quad[i].color.a != 255) return BlendFunc::DISABLE;
    return BlendFunc::ALPHA_PREMULTIPLIED;
}

}  // namespace

void Renderer::drawBackdrop(const Vertex quad[4], const AffineTransform& transform) {
    if (pendingClear_ && takeAsBackdrop(quad, transform)) return;
    drawQuad({nullptr, nullptr, backdropBlend(quad)}, quad, transform);
}

bool Renderer::takeAsBackdrop(const Vertex quad[4], const AffineTransform& transform) {
    // Only on the screen, unclipped, before anything else: it writes each pixel's interpolated
    // colour whatever was under it.
    if (!targets_.empty() || !scissors_.empty() || !vertices_.empty()) return false;
    Backdrop fill;
    for (size_t i = 0; i < 4; ++i) {
        fill.corners[i] = transform.apply(Vec2(quad[i].x, quad[i].y));
        fill.colors[i] = quad[i].color;
    }
    const Vec2* p = fill.corners;
    // An upright rectangle (bottom-left, bottom-right, top-left, top-right) over the whole screen.
    if (p[0].x != p[2].x || p[1].x != p[3].x || p[0].y != p[1].y || p[2].y != p[3].y) return false;
    if (std::min(p[0].x, p[1].x) > 0 || std::max(p[0].x, p[1].x) < screenPoints_.width ||
        std::min(p[0].y, p[2].y) > 0 || std::max(p[0].y, p[2].y) < screenPoints_.height)
        return false;
    // One colour: a clear to it writes the same 8-bit values.
    if (std::all_of(fill.colors + 1, fill.colors + 4, [&](Rgba8 c) { return c == fill.colors[0]; })) {
        pendingClearColor_ = RgbaF(fill.colors[0]);
        ++counters_.backdrops;
        return true;
    }
    // A gradient: drawn once into a picture of the screen's size, then copied from it with a
    // framebuffer blit of the same size (an exact copy), which costs far less than shading the
    // whole screen again every frame. A textured quad copying the picture saves nothing.
    //
    // The picture is held upside down and blitted with a flip, which GL defines as the exact
    // mirror: the screen gets the gradient the right way up. Drivers keep the screen's rows top
    // first and a texture's bottom first, so to them this blit is a straight one; with the
    // screen's byte order (BGRA) as well, Mesa's software rasteriser then copies memory instead
    // of shading a quad, which saves about as much as a full-screen quad costs.
    if (!canBlit_ || !drawBackdropPicture(quad, transform, fill)) return false;
    pendingClearColorBuffer_ = false;  // the blit writes every pixel
    // Blitted before the depth and stencil clear: once that clear is queued the copy would wait
    // for it to be carried out.
    glDisable(GL_SCISSOR_TEST);
    const GLint w = GLint(screenPixels_.width), h = GLint(screenPixels_.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backdrop_.picture->getFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, h, w, 0, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    clearScreenIfPending();
    ++counters_.backdrops;
    return true;
}

bool Renderer::drawBackdropPicture(const Vertex quad[4], const AffineTransform& transform,
                                   const Backdrop& fill) {
    // A fill is kept once it shows unchanged in two frames running: one that changes every frame
    // (a fading gradient) is drawn as it is instead of into a new picture each time.
    if (!std::equal(fill.corners, fill.corners + 4, backdrop_.corners) ||
        !std::equal(fill.colors, fill.colors + 4, backdrop_.colors) || backdrop_.pixels != screenPixels_ ||
        backdrop_.points != screenPoints_) {
        std::copy(fill.corners, fill.corners + 4, backdrop_.corners);
        std::copy(fill.colors, fill.colors + 4, backdrop_.colors);
        backdrop_.pixels = screenPixels_;
        backdrop_.points = screenPoints_;
        backdrop_.drawn = false;
        return false;
    }
    if (backdrop_.drawn) return true;
    // The picture is the screen's twin (same pixels, same projection), so it holds its pixels.
    if (!backdrop_.picture || backdrop_.picture->getPixelRect().size != screenPixels_ ||
        backdrop_.picture->getContentSize() != screenPoints_) {
        backdrop_.picture =
            RenderTarget::createForScreen(screenPixels_, screenPoints_, RenderTarget::PixelFormat::BGRA8888);
        if (!backdrop_.picture || backdrop_.picture->getPixelRect().size != screenPixels_) {
            backdrop_.picture = nullptr;
            backdrop_.drawn = false;
            return false;
        }
    }
    // Upside down: takeAsBackdrop blits it back with a flip.
    const AffineTransform upsideDown{1, 0, 0, -1, 0, screenPoints_.height};
    backdrop_.picture->begin();
    drawQuad({nullptr, nullptr, backdropBlend(quad)}, quad, upsideDown.concat(transform));
    backdrop_.picture->end();
    backdrop_.drawn = true;
    return true;
}

void Renderer::clearScreenIfPending() {
    if (!pendingClear_) return;
    pendingClear_ = false;
    if (!contextAvailable_) return;
    // A clear obeys the scissor; the frame's clear covers the whole screen whatever is clipped.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(pendingClearColor_.r, pendingClearColor_.g, pendingClearColor_.b, pendingClearColor_.a);
    glClear((pendingClearColorBuffer_ ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT |
            GL_STENCIL_BUFFER_BIT);
    applyScissor();
}

void Renderer::drawSolidRect(const Rect& worldRect, Rgba8 color) {
    Vertex quad[4];
    const float x0 = worldRect.getMinX(), x1 = worldRect.getMaxX(), y0 = worldRect.getMinY(),
                y1 = worldRect.getMaxY();
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = corners[i].x;
        quad[i].y = corners[i].y;
        quad[i].color = color;
        quad[i].u = quad[i].v = 0.5f;
    }
    drawQuad({nullptr, nullptr, BlendFunc::ALPHA_NON_PREMULTIPLIED}, quad, AffineTransform::IDENTITY);
}

bool Renderer::ensureGLObjects() {
    if (!contextAvailable_) return false;
    if (!glReady_) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReady_ = true;
    }
    return true;
}

void Renderer::flush() {
    if (!batchOpen_) return;
    batchOpen_ = false;
    if (indices_.empty()) return;
    if (!ensureGLObjects()) {
        vertices_.clear();
        indices_.clear();
        return;
    }
    ShaderProgram* program = batchState_.program
                                 ? batchState_.program
                                 : ShaderProgram::getStandard(ShaderProgram::Standard::PositionTextureColor);
    if (!program || !program->isValid()) {  // a failed shader draws nothing
        vertices_.clear();
        indices_.clear();
        return;
    }
    if (targets_.empty()) clearScreenIfPending();
    Texture* texture = batchState_.texture ? batchState_.texture : getWhiteTexture();
    GLuint textureName = texture->getName();
    program->use(projection_, projectionGeneration_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textureName);

    const BlendFunc& blend = batchState_.blend;
    if (blend == BlendFunc::DISABLE) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        if (blend.src == GL_SRC_ALPHA)
            // Keeps the destination alpha premultiplied ("over"), so render targets hold
            // premultiplied pixels whatever blend drew into them.
            glBlendFuncSeparate(blend.src, blend.dst, GL_ONE,
                                blend.dst == GL_ONE ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFunc(blend.src, blend.dst);
    }

    // Client-side arrays: on Mesa a buffer object's update allocates in the driver on every draw
    // (a transfer per glBufferSubData, ten a frame), while the driver's upload of client arrays
    // reuses its storage; the frame's CPU time is the same either way.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const uint8_t*>(vertices_.data());
    glEnableVertexAttribArray(ShaderProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(ShaderProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(ShaderProgram::VERTEX_ATTRIB_TEX_COORD);
    glVertexAttribPointer(ShaderProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          base + offsetof(Vertex, x));
    glVertexAttribPointer(ShaderProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          base + offsetof(Vertex, color));
    glVertexAttribPointer(ShaderProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          base + offsetof(Vertex, u));
    glDrawElements(GL_TRIANGLES, GLsizei(indices_.size()), GL_UNSIGNED_SHORT, indices_.data());
    if (batchLog_ || dumpFirst_) recordBatch(texture, program);

    ++counters_.drawCalls;
    counters_.vertices += unsigned(vertices_.size());
    counters_.triangles += unsigned(indices_.size() / 3);
    vertices_.clear();  // keeps the capacity: a steady frame does not allocate
    indices_.clear();
}

void Renderer::warmUp() {
    if (!contextAvailable_) return;
    // (The untextured standard program is compiled when first asked for: nothing draws with it.)
    // A software rasteriser (llvmpipe) generates code at the first draw of each program, blend
    // and kind of texture (a side that is not a power of two samples with other code), some
    // 30-90 ms each. A first screen (the menu or a level) draws everything with one of them:
    // textures with sides of powers of two (atlas and glyph pages), premultiplied, opaque
    // backdrops included (see backdropBlend). That one draw is made here, where it overlaps the
    // JVM's start instead of delaying the first frame, into a corner of the screen (a texture's
    // format would get code the screen cannot use), which the first frame clears.
    warmUpDraw(getWhiteTexture());
    finish();
}

void Renderer::warmUpLater() {
    if (!contextAvailable_ || warmedLater_) return;
    warmedLater_ = true;
    // Pictures of their own with odd sides; not on a first screen, so after its first frame.
    Image oddImage(3, 3);
    std::memset(oddImage.getPixels().data(), 0xFF, oddImage.getPixels().size());
    const RefPtr<Texture> oddSided = Texture::createWithImage(std::move(oddImage), 1.0f, true);
    warmUpDraw(oddSided.get());
    finish();
}

void Renderer::warmUpDraw(Texture* texture) {
    Vertex quad[4];
    for (int i = 0; i < 4; ++i) {
        quad[i].x = quad[i].u = float(i % 2);
        quad[i].y = quad[i].v = float(i / 2);
        quad[i].color = Rgba8(255, 255, 255, 128);
    }
    drawQuad({texture, standardTextured(), BlendFunc::ALPHA_PREMULTIPLIED}, quad, AffineTransform::IDENTITY);
}

void Renderer::finish() {
    flush();
    if (contextAvailable_) glFinish();
}

// [SECTION] Targets

void Renderer::pushTarget(uint32_t framebuffer, const Rect& pixelRect, Size pointSize) {
    flush();
    targets_.push_back({framebuffer, pixelRect, pointSize, scissors_.size()});
    if (!contextAvailable_) return;
    applyScissor();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(GLint(pixelRect.origin.x), GLint(pixelRect.origin.y), GLsizei(pixelRect.size.width),
               GLsizei(pixelRect.size.height));
    orthographic(pointSize.width, pointSize.height, projection_);
    ++projectionGeneration_;
}

void Renderer::pushScissor(const Rect& worldRect) {
    flush();
    // Points to pixels of the current target (or the screen).
    Rect pixels(0, 0, screenPixels_.width, screenPixels_.height);
    Size points = screenPoints_;
    if (!targets_.empty()) {
        pixels = targets_.back().pixelRect;
        points = targets_.back().pointSize;
    }
    const float sx = points.width > 0 ? pixels.size.width / points.width : 1;
    const float sy = points.height > 0 ? pixels.size.height / points.height : 1;
    int x0 = int(std::floor(pixels.origin.x + worldRect.getMinX() * sx));
    int y0 = int(std::floor(pixels.origin.y + worldRect.getMinY() * sy));
    int x1 = int(std::ceil(pixels.origin.x + worldRect.getMaxX() * sx));
    int y1 = int(std::ceil(pixels.origin.y + worldRect.getMaxY() * sy));
    if (const Scissor* outer = activeScissor()) {
        x0 = std::max(x0, outer->x);
        y0 = std::max(y0, outer->y);
        x1 = std::min(x1, outer->x + outer->width);
        y1 = std::min(y1, outer->y + outer->height);
    }
    scissors_.push_back({x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
    applyScissor();
}

void Renderer::popScissor() {
    flush();
    ENGINE_ASSERT(!scissors_.empty(), "popScissor without a matching pushScissor");
    if (scissors_.empty()) return;
    scissors_.pop_back();
    applyScissor();
}

const Renderer::Scissor* Renderer::activeScissor() const {
    const size_t base = targets_.empty() ? 0 : targets_.back().scissorBase;
    return scissors_.size() > base ? &scissors_.back() : nullptr;
}

void Renderer::applyScissor() {
    if (!contextAvailable_) return;
    const Scissor* s = activeScissor();
    if (!s) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(s->x, s->y, s->width, s->height);
}

void Renderer::clearPixels(uint32_t framebuffer, const Rect& pixelRect, RgbaF colour) {
    flush();
    if (!contextAvailable_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(pixelRect.origin.x), GLint(pixelRect.origin.y), GLsizei(pixelRect.size.width),
              GLsizei(pixelRect.size.height));
    glClearColor(colour.r, colour.g, colour.b, colour.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, getCurrentFramebuffer());
    applyScissor();
}

void Renderer::popTarget() {
    flush();
    ENGINE_ASSERT(!targets_.empty(), "popTarget without a matching pushTarget");
    if (targets_.empty()) return;
    targets_.pop_back();
    if (!contextAvailable_) return;
    applyScissor();
    if (targets_.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, GLsizei(screenPixels_.width), GLsizei(screenPixels_.height));
        orthographic(screenPoints_.width, screenPoints_.height, projection_);
    } else {
        const Target& target = targets_.back();
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(GLint(target.pixelRect.origin.x), GLint(target.pixelRect.origin.y),
                   GLsizei(target.pixelRect.size.width), GLsizei(target.pixelRect.size.height));
        orthographic(target.pointSize.width, target.pointSize.height, projection_);
    }
    ++projectionGeneration_;
}

}  // namespace engine
