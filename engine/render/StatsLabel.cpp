/*
 * Formats the renderer's counts and a smoothed frame rate into one label, which is created at the
 * first draw and reused afterwards.
 */
#include "engine/render/StatsLabel.h"

#include <cstdio>

#include "engine/render/Label.h"

namespace engine {

StatsLabel& StatsLabel::getInstance() {
    static StatsLabel* stats = new StatsLabel();  // lives until exit, like the renderer
    return *stats;
}

void StatsLabel::drawOver(Renderer& renderer, const RenderStats& frame) {
    // Frames per second from the wall-clock time between drawn frames, smoothed over about 20.
    const auto now = std::chrono::steady_clock::now();
    // A zero time point marks the first call: there is no interval to measure yet, so only the
    // time is stored.
    if (lastFrameTime_.time_since_epoch().count() != 0) {
        const double seconds = std::chrono::duration<double>(now - lastFrameTime_).count();
        // Equal clock readings would divide by zero. The first interval sets the rate directly;
        // later ones weigh 5%, so a 50 ms frame moves 60 fps to 57 + 1 = 58.
        if (seconds > 0)
            framesPerSecond_ = framesPerSecond_ <= 0 ? 1 / seconds : framesPerSecond_ * 0.95 + 0.05 / seconds;
    }
    lastFrameTime_ = now;
    char text[96];
    std::snprintf(text, sizeof text, "draws %u  verts %u  %.1f fps", frame.drawCalls, frame.vertices,
                  framesPerSecond_);
    if (!label_) {
        label_ = Label::create(text, Label::DEFAULT_FONT, 10);
        label_->setAnchorPoint(Vec2(0, 0));
        label_->setPosition(Vec2(2, 2));
    } else {
        label_->setString(text);
    }
    label_->visit(renderer, AffineTransform::IDENTITY);
}

// The next drawOver finds no label and creates a new one.
void StatsLabel::dropGLObjects() {
    label_ = nullptr;
}

}  // namespace engine
