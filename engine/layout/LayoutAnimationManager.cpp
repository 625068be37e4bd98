#include "engine/layout/LayoutAnimationManager.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/core/Action.h"
#include "engine/core/Node.h"

namespace engine {

namespace {

/// Drives one run of a timeline; done once the manager has finished or replaced that run. The
/// manager owns the action (and stops it when it goes away), so the action points back plainly.
class TimelineAction final : public Action {
public:
    TimelineAction(LayoutAnimationManager* manager, unsigned runId, const unsigned* currentRun)
        : manager_(manager), runId_(runId), currentRun_(currentRun) {}
    void step(float dt) override {
        if (!isDone()) manager_->advance(dt);
    }
    bool isDone() const override { return *currentRun_ != runId_ || !manager_->isTimelineRunning(); }
    void stop() override {
        // Stopped from outside while its run is current (the tree left the stage, stopAllActions):
        // the run ends unreported.
        bool interrupted = target_ && !isDone();
        Action::stop();
        if (interrupted) manager_->interruptTimeline();
    }

private:
    LayoutAnimationManager* manager_;
    unsigned runId_;
    const unsigned* currentRun_;  // inside the manager
};

}  // namespace

LayoutAnimationManager* LayoutAnimationManager::create(Node* root, const std::string& fileName) {
    auto* manager = new LayoutAnimationManager();
    manager->root_ = root;
    manager->fileName_ = fileName;
    manager->autorelease();
    return manager;
}

LayoutAnimationManager* LayoutAnimationManager::fromNode(const Node* node) {
    return node ? dynamic_cast<LayoutAnimationManager*>(node->getUserObject()) : nullptr;
}

LayoutAnimationManager::~LayoutAnimationManager() {
    // Still running when the root replaced its user object: the action must not outlive us.
    if (action_ && action_->getTarget()) action_->getTarget()->stopAction(action_.get());
}

void LayoutAnimationManager::addTimeline(LayoutTimelineData timeline) {
    for (const auto& track : timeline.tracks) {
        if (!track.node || track.node == root_) continue;
        bool known = std::any_of(animatedNodes_.begin(), animatedNodes_.end(),
                                 [&](const RefPtr<Node>& node) { return node.get() == track.node; });
        if (!known) animatedNodes_.emplace_back(track.node);
    }
    timelines_.push_back({std::move(timeline), {}});
    basesCaptured_ = false;
}

void LayoutAnimationManager::captureBaseValues() {
    bases_.clear();
    auto findBase = [this](const Node* node, LayoutProperty property) -> int {
        for (size_t i = 0; i < bases_.size(); ++i)
            if (bases_[i].node == node && bases_[i].property == property) return static_cast<int>(i);
        return -1;
    };
    for (const auto& timeline : timelines_)
        for (const auto& track : timeline.data.tracks)
            if (track.node && findBase(track.node, track.property) < 0)
                bases_.push_back({track.node, track.property, readLayoutValue(track.node, track.property)});
    for (auto& timeline : timelines_) {
        timeline.resets.clear();
        for (size_t i = 0; i < bases_.size(); ++i) {
            bool animated = std::any_of(
                timeline.data.tracks.begin(), timeline.data.tracks.end(), [&](const LayoutTrack& t) {
                    return t.node == bases_[i].node && t.property == bases_[i].property;
                });
            if (!animated) timeline.resets.push_back(i);
        }
    }
    basesCaptured_ = true;
}

int LayoutAnimationManager::findTimeline(const std::string& name) const {
    for (size_t i = 0; i < timelines_.size(); ++i)
        if (timelines_[i].data.name == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> LayoutAnimationManager::getTimelineNames() const {
    std::vector<std::string> names;
    for (const auto& timeline : timelines_) names.push_back(timeline.data.name);
    return names;
}

float LayoutAnimationManager::getTimelineLength(const std::string& name) const {
    int index = findTimeline(name);
    return index < 0 ? -1.0f : timelines_[index].data.length;
}

const std::string& LayoutAnimationManager::getRunningTimelineName() const {
    static const std::string none;
    return current_ < 0 ? none : timelines_[current_].data.name;
}

bool LayoutAnimationManager::runTimeline(const std::string& name, float tweenDuration) {
    int index = findTimeline(name);
    if (index < 0) {
        log("Warning: layout timeline \"%s\" not found in %s", name.c_str(), fileName_.c_str());
        return false;
    }
    if (!basesCaptured_) captureBaseValues();
    stopTimeline();
    if (startedCallback_) startedCallback_(name, tweenDuration);
    current_ = index;
    elapsed_ = 0;
    tween_ = std::max(0.0f, tweenDuration);
    resetsApplied_ = false;
    const Timeline& timeline = timelines_[current_];
    if (tween_ > 0) {
        trackStart_.clear();
        for (const auto& track : timeline.data.tracks)
            trackStart_.push_back(readLayoutValue(track.node, track.property));
        resetStart_.clear();
        for (size_t base : timeline.resets)
            resetStart_.push_back(readLayoutValue(bases_[base].node, bases_[base].property));
    } else {
        applyAt(0);
    }
    if (root_) {
        action_ = new TimelineAction(this, runId_, &runId_);
        action_->release();  // the RefPtr holds the only reference until runAction adds one
        root_->runAction(action_.get());
    }
    return true;
}

void LayoutAnimationManager::stopTimeline() {
    ++runId_;
    current_ = -1;
    if (RefPtr<Action> action = std::move(action_)) {
        if (action->getTarget()) action->getTarget()->stopAction(action.get());
    }
}

void LayoutAnimationManager::interruptTimeline() {
    ++runId_;
    current_ = -1;
    action_ = nullptr;
    // The delegate often holds the tree (a runner, or the root itself): keeping it past an
    // interrupted run would keep the whole tree alive. Our owner holds us during the stop.
    delegate_ = nullptr;
    RefPtr<Ref> dropped = std::move(delegateRef_);
}

void LayoutAnimationManager::setDelegate(LayoutAnimationDelegate* delegate) {
    delegate_ = delegate;
    delegateRef_ = dynamic_cast<Ref*>(delegate);
}

void LayoutAnimationManager::advance(float dt) {
    if (current_ < 0) return;
    elapsed_ += dt;
    float total = tween_ + timelines_[current_].data.length;
    if (elapsed_ >= total) {
        applyAt(total);
        complete(elapsed_ - total);
    } else {
        applyAt(elapsed_);
    }
}

void LayoutAnimationManager::applyAt(float elapsed) {
    const Timeline& timeline = timelines_[current_];
    const auto& tracks = timeline.data.tracks;
    if (elapsed < tween_) {
        float fraction = elapsed / tween_;
        for (size_t i = 0; i < tracks.size(); ++i)
            writeLayoutValue(tracks[i].node, tracks[i].property,
                             interpolateLayoutValue(tracks[i].property, trackStart_[i],
                                                    evaluateLayoutTrack(tracks[i], 0), fraction));
        for (size_t i = 0; i < timeline.resets.size(); ++i) {
            const Base& base = bases_[timeline.resets[i]];
            writeLayoutValue(base.node, base.property,
                             interpolateLayoutValue(base.property, resetStart_[i], base.value, fraction));
        }
        return;
    }
    float time = elapsed - tween_;
    for (const auto& track : tracks)
        writeLayoutValue(track.node, track.property, evaluateLayoutTrack(track, time));
    // Properties of other timelines are put back once, so code may change them afterwards.
    if (!resetsApplied_) {
        for (size_t base : timeline.resets)
            writeLayoutValue(bases_[base].node, bases_[base].property, bases_[base].value);
        resetsApplied_ = true;
    }
}

void LayoutAnimationManager::complete(float overshoot) {
    RefPtr<LayoutAnimationManager> self(this);  // the delegate may drop the whole tree
    std::string name = timelines_[current_].data.name;
    std::string next = timelines_[current_].data.next;
    current_ = -1;
    unsigned finishedRun = ++runId_;
    action_ = nullptr;
    if (delegate_) {
        RefPtr<Ref> keepDelegate = delegateRef_;
        delegate_->onTimelineCompleted(this, name);
    }
    // Chain only when the delegate did not start something else; the time past the end carries
    // over, so a loop keeps its pace whatever the frame length.
    if (!next.empty() && runId_ == finishedRun && current_ < 0 && runTimeline(next, 0) &&
        timelines_[current_].data.length > 0 && overshoot > 0)
        advance(overshoot);
}

}  // namespace engine
