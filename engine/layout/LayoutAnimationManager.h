#pragma once
// The timelines of one layout file, attached to the file's root node as its user object.
//
//     if (auto* animations = LayoutAnimationManager::fromNode(root))
//         animations->runTimeline("Pressed", 0.05f);   // tween 0.05 s from the current values
// Running a timeline sets every animated property to its value at time 0 (after the tween, if
// any) and plays the keyframes; properties animated only by other timelines go back to the values
// the file gave them. One timeline runs at a time: starting another stops the current one
// without reporting it. Playback runs as an action on the root, so it pauses while the root is
// off stage; with no tween the time-0 values are applied at once, on stage or not.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/layout/LayoutAnimationDelegate.h"
#include "engine/layout/LayoutTimeline.h"

namespace engine {

class Action;
class Node;

class LayoutAnimationManager : public Ref {
public:
    /// `root` owns the manager once attached; `fileName` names the layout in log lines.
    static LayoutAnimationManager* create(Node* root, const std::string& fileName);
    /// The manager attached to the node as its user object, or null.
    static LayoutAnimationManager* fromNode(const Node* node);
    ~LayoutAnimationManager() override;

    // [SECTION] Building (the reader, or code that builds timelines itself)
    void addTimeline(LayoutTimelineData timeline);
    /// Records the current value of every animated property as its base value. Call once all
    /// timelines are added and the tree has its file values.
    void captureBaseValues();
    void setAutoplayTimelineName(const std::string& name) { autoplay_ = name; }

    // [SECTION] Playing
    bool hasTimeline(const std::string& name) const { return findTimeline(name) >= 0; }
    std::vector<std::string> getTimelineNames() const;
    /// Seconds; -1 when there is no such timeline.
    float getTimelineLength(const std::string& name) const;
    /// Starts the timeline, tweening from the current values over `tweenDuration` seconds first.
    /// An unknown name logs a warning and changes nothing (answers false).
    bool runTimeline(const std::string& name, float tweenDuration = 0);
    /// Stops the running timeline where it is, without reporting it.
    void stopTimeline();
    bool isTimelineRunning() const { return current_ >= 0; }
    /// "" when none runs.
    const std::string& getRunningTimelineName() const;
    const std::string& getAutoplayTimelineName() const { return autoplay_; }

    /// Receives completions. If it is a Ref, it is retained until replaced or cleared.
    void setDelegate(LayoutAnimationDelegate* delegate);
    LayoutAnimationDelegate* getDelegate() const { return delegate_; }

    /// Called at the start of every run with the timeline's name and tween (tools and tests watch
    /// the states a widget goes through with it).
    void setTimelineStartedCallback(std::function<void(const std::string&, float)> callback) {
        startedCallback_ = std::move(callback);
    }

    Node* getRootNode() const { return root_; }
    const std::string& getFileName() const { return fileName_; }

    /// Advances the running timeline (called by its action every frame).
    void advance(float dt);
    /// The running timeline's action was stopped from outside: forget the run and the delegate.
    void interruptTimeline();

private:
    LayoutAnimationManager() = default;
    int findTimeline(const std::string& name) const;
    void applyAt(float elapsed);
    void complete(float overshoot);

    struct Base {
        Node* node = nullptr;
        LayoutProperty property;
        LayoutValue value;
    };
    struct Timeline {
        LayoutTimelineData data;
        std::vector<size_t> resets;  // bases this timeline does not animate
    };

    Node* root_ = nullptr;  // owns the manager (the manager is its user object)
    std::string fileName_, autoplay_;
    std::vector<Timeline> timelines_;
    std::vector<Base> bases_;
    std::vector<RefPtr<Node>> animatedNodes_;  // every animated node except the root
    bool basesCaptured_ = false;

    int current_ = -1;
    float elapsed_ = 0, tween_ = 0;
    bool resetsApplied_ = false;
    unsigned runId_ = 0;
    std::vector<LayoutValue> trackStart_, resetStart_;  // values when the tween began
    RefPtr<Action> action_;

    std::function<void(const std::string&, float)> startedCallback_;
    LayoutAnimationDelegate* delegate_ = nullptr;
    RefPtr<Ref> delegateRef_;
};

}  // namespace engine
