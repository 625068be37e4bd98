#pragma once
// The GLES 2 renderer: collects triangles from the nodes' draw() and sends runs that share a
// texture, program and blend function as one glDrawElements call.
//
// Nodes submit world-space geometry, usually through drawQuad/drawTriangles, which apply the
// local-to-world transform on the CPU so that sprites with different transforms still batch:
//     void MyNode::draw(Renderer& renderer, const AffineTransform& transform) {
//         renderer.drawQuad({texture_, nullptr, BlendFunc::ALPHA_PREMULTIPLIED}, quad_, transform);
//     }
// The vertex and index buffers keep their capacity between frames, so a steady frame does not
// allocate. Without a GL context (unit tests) submissions are accepted and dropped.
//
// Sections: Frames, Submission, Targets and projection, Statistics, GL state.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/App.h"
#include "engine/render/Types.h"

namespace engine {

class ShaderProgram;
class Renderer;
class Node;
class RenderTarget;
class Texture;

/// What a batch shares. A null texture is the renderer's 1×1 white texture; a null program is
/// the standard textured, vertex-coloured program.
struct DrawState {
    Texture* texture = nullptr;
    ShaderProgram* program = nullptr;
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
};

/// Counters of one frame (or of the work since the last resetCounters()).
struct RenderStats {
    unsigned drawCalls = 0;
    unsigned vertices = 0;
    unsigned triangles = 0;
    /// Submissions dropped because they lie wholly outside the target.
    unsigned culled = 0;
    /// Backdrops (see drawBackdrop) taken as the clear colour (one colour) or blitted from a
    /// kept picture (a gradient) instead of being shaded.
    unsigned backdrops = 0;
};

/// One draw call as it was sent: what its batch shared and what it covered (the batch log).
struct BatchRecord {
    const Texture* texture = nullptr;  // the white texture for untextured batches
    const ShaderProgram* program = nullptr;
    BlendFunc blend;
    uint32_t framebuffer = 0;  // 0: the screen
    unsigned vertices = 0, triangles = 0;
    Rect bounds;       // world points of the target drawn into
    Rgba8 firstColor;  // of its first vertex (tells a fill's colour)
};

/// Drawn over every frame after the fade (the statistics line); its draw calls are left out of
/// the frame's counts. Set by whoever shows it; the renderer only calls it.
class FrameOverlay {
public:
    virtual ~FrameOverlay() = default;
    /// `frame` holds the counts of the frame drawn so far.
    virtual void drawOver(Renderer& renderer, const RenderStats& frame) = 0;
    /// The GL context goes away: drop what holds GL objects.
    virtual void dropGLObjects() {}
};

class Renderer : public FrameRenderer {
public:
    static Renderer& getInstance();

    // [SECTION] Frames
    /// Clears, draws the scene, draws the fade overlay and, while the App shows statistics, the
    /// frame overlay; then runs the after-frame work (render-target saves).
    void renderFrame(Scene* scene, Rgba8 overlay) override;
    void setClearColor(RgbaF color) { clearColor_ = color; }
    RgbaF getClearColor() const { return clearColor_; }
    /// Runs after the drawing of the current frame (or of the next one when called between
    /// frames); if that frame draws nothing, at the start of the frame after it.
    void runAfterFrame(std::function<void()> work);
    /// What is drawn over frames while the App shows statistics (null: nothing). Not owned.
    void setFrameOverlay(FrameOverlay* overlay) { frameOverlay_ = overlay; }
    /// Draws a node tree with the current target and projection (used by render targets and tests).
    void visitTree(Node* root, const AffineTransform& parentTransform = AffineTransform::IDENTITY);

    // [SECTION] Submission
    /// Four vertices in node space, ordered bottom-left, bottom-right, top-left, top-right.
    void drawQuad(const DrawState& state, const Vertex quad[4], const AffineTransform& transform);
    /// Indexed triangles in node space; `indices` refer to `vertices` from 0. Each vertex colour
    /// is multiplied by `tint` (255 components leave it unchanged).
    void drawTriangles(const DrawState& state, const Vertex* vertices, size_t vertexCount,
                       const uint16_t* indices, size_t indexCount, const AffineTransform& transform,
                       Rgba8 tint = Rgba8::WHITE);
    /// An unblended quad (drawQuad's corner order) that a layer offers as the frame's backdrop.
    /// Drawn first on the screen and covering all of it, it becomes the frame's clear colour
    /// (one colour) or a copy of a picture of it kept between frames (a gradient); otherwise it is
    /// drawn as a quad with the standard program and the white texture (blended when every corner
    /// is opaque, which gives the same pixels with the code sprites use).
    void drawBackdrop(const Vertex quad[4], const AffineTransform& transform);
    /// A rectangle of one colour in world space (the fade overlay, test fills).
    void drawSolidRect(const Rect& worldRect, Rgba8 color);
    /// Sends what is collected; called on every state change, target change and frame end.
    void flush();
    /// Flushes and waits until GL has finished every command (benchmarks, readbacks).
    void finish();
    /// Compiles and links the textured standard program and draws once the way a first screen draws, then
    /// waits for GL: a software rasteriser generates that code at the first such draw. Start-up
    /// runs it while the JVM boots.
    void warmUp();
    /// The same for what later screens draw (textures with odd sides); once, after the first frame.
    void warmUpLater();

    // [SECTION] Targets and projection
    /// Redirects drawing into a framebuffer region until the matching popTarget. `pixelRect` is in
    /// the framebuffer's pixels (origin bottom-left), `pointSize` the projection's extent in points.
    void pushTarget(uint32_t framebuffer, const Rect& pixelRect, Size pointSize);
    void popTarget();
    /// Clips drawing to a rectangle in world points of the current target (nested clips
    /// intersect) until the matching popScissor. Works inside render targets too.
    void pushScissor(const Rect& worldRect);
    void popScissor();
    /// Clears a rectangle of a framebuffer's pixels (origin bottom-left) to a colour, whatever is
    /// clipped; the current target and clip stay as they were.
    void clearPixels(uint32_t framebuffer, const Rect& pixelRect, RgbaF colour);
    /// The framebuffer drawing goes to now (0 is the screen).
    uint32_t getCurrentFramebuffer() const { return targets_.empty() ? 0 : targets_.back().framebuffer; }
    /// The default framebuffer's viewport in pixels and the design size it shows.
    void setScreen(Size framePixels, Size designPoints);
    Size getScreenPixels() const { return screenPixels_; }
    Size getScreenPoints() const { return screenPoints_; }

    // [SECTION] Statistics
    const RenderStats& getLastFrameStats() const { return lastFrame_; }
    /// Work since the last reset (frames and draws outside frames alike).
    const RenderStats& getCounters() const { return counters_; }
    void resetCounters() { counters_ = {}; }
    /// Appends a record of every draw call sent from now on to `log` (null: stop). Not owned.
    /// With RINGSHOT_BATCH_DUMP=FIRST[-LAST] set, frames FIRST to LAST (counted from 1 as the
    /// renderer draws them) write theirs to the log, one line a batch.
    void setBatchLog(std::vector<BatchRecord>* log) { batchLog_ = log; }
    /// One line: texture (resource name, or kind and size), program, blend, counts and bounds.
    static std::string describe(const BatchRecord& batch);

    // [SECTION] GL state
    /// True while a GL context is current (the Display says so).
    bool hasContext() const { return contextAvailable_; }
    /// The Display's notices: a context became current / is about to go away (drops GL objects).
    void contextCreated();
    void contextWillBeDestroyed();
    int getMaxTextureSize() const { return maxTextureSize_; }
    /// Whether render targets may store their bytes blue first (RenderTarget::PixelFormat::BGRA8888).
    bool hasBgraTargets() const { return bgraTargets_; }
    Texture* getWhiteTexture();

private:
    Renderer();
    bool ensureGLObjects();
    void beginBatch(const DrawState& state);
    /// The standard textured program, looked up once per context.
    ShaderProgram* standardTextured();
    ShaderProgram* standardTextured_ = nullptr;
    void drawFrameOverlay();
    /// True when the backdrop quad covers the whole screen before anything else in the frame,
    /// and was taken care of: one colour becomes the frame's clear colour, a gradient is blitted
    /// from a picture of it kept between frames.
    bool takeAsBackdrop(const Vertex quad[4], const AffineTransform& transform);
    struct Backdrop {
        Vec2 corners[4];  // world points
        Rgba8 colors[4];
        Size pixels, points;  // of the screen it was seen on
        RefPtr<RenderTarget> picture;
        bool drawn = false;  // the picture holds this fill
    };
    bool drawBackdropPicture(const Vertex quad[4], const AffineTransform& transform, const Backdrop& fill);
    void warmUpDraw(Texture* texture);
    void clearScreenIfPending();

    struct Target {
        uint32_t framebuffer;
        Rect pixelRect;
        Size pointSize;
        size_t scissorBase;  // clips pushed before this target do not apply inside it
    };

    std::vector<Vertex> vertices_;
    std::vector<uint16_t> indices_;
    DrawState batchState_;
    bool batchOpen_ = false;
    float batchMinX_ = 0, batchMinY_ = 0, batchMaxX_ = 0, batchMaxY_ = 0;
    std::vector<BatchRecord>* batchLog_ = nullptr;
    void recordBatch(const Texture* texture, const ShaderProgram* program);
    // RINGSHOT_BATCH_DUMP's frame range (0, 0: off) and the frames drawn so far.
    unsigned dumpFirst_ = 0, dumpLast_ = 0, framesDrawn_ = 0;
    std::vector<BatchRecord> dumpLog_;
    std::vector<Target> targets_;
    struct Scissor {
        int x, y, width, height;
    };
    std::vector<Scissor> scissors_;
    /// The innermost clip pushed inside the current target, or null.
    const Scissor* activeScissor() const;
    void applyScissor();
    struct AfterFrame {
        unsigned frame;  // App frame count when queued
        std::function<void()> work;
    };
    std::vector<AfterFrame> afterFrame_;
    void runAfterFrameWork(bool onlyStale);
    bool inFrame_ = false;

    Size screenPixels_{640, 960};
    Size screenPoints_{320, 480};
    RgbaF clearColor_{0, 0, 0, 1};
    bool pendingClear_ = false;
    RgbaF pendingClearColor_;
    bool pendingClearColorBuffer_ = true;
    Backdrop backdrop_;

    RenderStats lastFrame_, counters_, frameStart_;
    RefPtr<Texture> whiteTexture_;
    FrameOverlay* frameOverlay_ = nullptr;
    bool glReady_ = false, contextAvailable_ = false, canBlit_ = false, bgraTargets_ = false;
    bool warmedLater_ = false;
    int maxTextureSize_ = 2048;
    float projection_[16] = {};
    // Program, texture and blend are set for every draw call (there are only a few per frame);
    // the projection goes to a program only when it changed since that program last drew.
    unsigned projectionGeneration_ = 1;
};

}  // namespace engine
