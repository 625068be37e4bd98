#pragma once
// The statistics line in the bottom-left corner (`--stats`): draw calls, vertices and frames per
// second of the frame under it. The renderer counts; this draws what it counted.
//
//     Renderer::getInstance().setFrameOverlay(&StatsLabel::getInstance());
#include <chrono>

#include "engine/base/RefPtr.h"
#include "engine/render/Renderer.h"

namespace engine {

class Label;

class StatsLabel final : public FrameOverlay {
public:
    static StatsLabel& getInstance();

    void drawOver(Renderer& renderer, const RenderStats& frame) override;
    void dropGLObjects() override;

private:
    StatsLabel() = default;
    RefPtr<Label> label_;
    std::chrono::steady_clock::time_point lastFrameTime_{};
    double framesPerSecond_ = 0;
};

}  // namespace engine
