#pragma once
// Plays one named timeline of a loaded layout and runs a completion when it ends.
//
//     LayoutAnimationRunner::run(dialog, "Dismiss", [dialog] { dialog->removeFromParent(); });
// The completion always runs: at once when the layout has no animation manager or no such
// timeline (the latter with a warning), otherwise when the manager reports the end of a timeline.
// The manager keeps the runner alive (it is its delegate) until then.
#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/layout/LayoutAnimationDelegate.h"

namespace engine {
class Node;
}

class LayoutAnimationRunner : public engine::Ref, public engine::LayoutAnimationDelegate {
public:
    /// Answers the runner, autoreleased; callers normally ignore it.
    static LayoutAnimationRunner* run(engine::Node* node, const std::string& timelineName,
                                      std::function<void()> completion);

    void onTimelineCompleted(engine::LayoutAnimationManager* manager,
                             const std::string& timelineName) override;

private:
    explicit LayoutAnimationRunner(std::function<void()> completion) : completion_(std::move(completion)) {}
    std::function<void()> completion_;
};
