/*
 * Looks up a node's animation manager, starts the named timeline and passes its end on to a
 * completion. The runner takes the manager's delegate slot only when there is a completion, so a
 * run without one leaves an existing delegate alone.
 */
#include "UI/LayoutAnimationRunner.h"

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/layout/LayoutAnimationManager.h"

using namespace engine;

LayoutAnimationRunner* LayoutAnimationRunner::run(Node* node, const std::string& timelineName,
                                                  std::function<void()> completion) {
    auto* runner = new LayoutAnimationRunner(std::move(completion));
    runner->autorelease();
    LayoutAnimationManager* manager = LayoutAnimationManager::fromNode(node);
    if (!manager) {
        if (runner->completion_) runner->completion_();
        return runner;
    }
    if (!manager->hasTimeline(timelineName)) {
        if (runner->completion_) runner->completion_();
        log("Warning: LayoutAnimationRunner - animation named %s not found", timelineName.c_str());
        return runner;
    }
    // The delegate is in place before the timeline starts, so an end reported from within
    // runTimeline is not missed.
    if (runner->completion_) manager->setDelegate(runner);
    manager->runTimeline(timelineName, 0);
    return runner;
}

void LayoutAnimationRunner::onTimelineCompleted(LayoutAnimationManager* manager,
                                                const std::string& timelineName) {
    // The completion, or clearing the delegate below, may release the last other reference to this
    // runner.
    RefPtr<LayoutAnimationRunner> keepAlive(this);
    if (completion_) completion_();
    // The completion may have started another runner on the same layout; its delegate stays.
    if (manager->getDelegate() == this) manager->setDelegate(nullptr);
}
