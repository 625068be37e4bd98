#pragma once
// The run loop. The platform calls stepFrame(dt) once per frame (tests do it with a fixed dt);
// everything in a frame runs on the thread that calls it, the main thread.
//
// Frame order: posted functions, frame hooks, actions, scheduler (updates and timers), scene
// change, drawing, autorelease pool drain.
#include <functional>
#include <mutex>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class Scene;
class Scheduler;

/// What the game implements: launch, background and foreground.
class AppDelegate {
public:
    virtual ~AppDelegate() = default;
    virtual bool onLaunch() = 0;
    virtual void onBackground() {}
    virtual void onForeground() {}
};

/// Draws a frame; implemented by the renderer. `overlay` is the colour of a scene-change fade
/// drawn over everything (alpha 0 when none).
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    virtual void renderFrame(Scene* scene, Rgba8 overlay) = 0;
};

class App {
public:
    static App& getInstance();

    // [SECTION] Lifecycle
    void setDelegate(AppDelegate* delegate) { delegate_ = delegate; }
    AppDelegate* getDelegate() const { return delegate_; }
    /// Calls the delegate's launch step; answers its result.
    bool launch();
    /// The window went away (minimised, lost focus) or came back; each is passed to the delegate
    /// once, however often the platform reports it.
    void enterBackground();
    void enterForeground();
    bool isInBackground() const { return inBackground_; }
    /// While the animation is stopped the game stands still: no drawing, no actions, no timers or
    /// updates, no scene change, and the clock (getTotalTime) does not move. Posted functions and
    /// frame hooks still run, so the platform's messages are heard. Starting it again carries on
    /// exactly where it stood.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    /// Asks the platform loop to quit after this frame.
    void end() { ended_ = true; }
    /// The back key (Escape, Android's back): the topmost back listener handles it (see
    /// EventListenerBack); when none does, the program quits.
    void pressBack();
    bool isEnded() const { return ended_; }
    /// Drops scenes, timers, actions, listeners and posted work (tests start each case clean).
    void reset();

    // [SECTION] Frames
    /// Thread-safe; runs on the main thread at the start of the next frame, in order.
    void post(std::function<void()> function);
    /// Called every frame after posted functions (the Java host's queue drains here).
    int addFrameHook(std::function<void()> hook);
    void removeFrameHook(int id);
    void stepFrame(float dt);
    /// Seconds per frame the platform aims for.
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }
    double getTotalTime() const { return totalTime_; }
    unsigned getFrameCount() const { return frameCount_; }
    void setStatsVisible(bool enabled) { displayStats_ = enabled; }
    bool isDisplayStats() const { return displayStats_; }

    // [SECTION] Scenes
    void start(Scene* scene);
    /// Takes effect at the end of the current frame's updates.
    void show(Scene* scene);
    /// Fades the old scene out to `color` over half the duration, then the new one in.
    void show(Scene* scene, float fadeDuration, Rgb8 color);
    /// Shows the scene `make` builds, through a fade, unless a change is already under way (a
    /// second tap during a fade must not build a second scene); returns whether it did.
    bool showUnlessChanging(const std::function<Scene*()>& make, float fadeDuration, Rgb8 color);
    Scene* getRunningScene() const { return runningScene_.get(); }
    bool isChangingScene() const { return fadeDuration_ > 0; }

    // [SECTION] Display
    /// The design size in points (320 wide with the fixed-width policy).
    Size designSize() const { return designSize_; }
    void setDesignSize(Size size) { designSize_ = size; }
    /// The part of the design space on screen (origin bottom-left).
    Rect visibleRect() const { return Rect(Vec2::ZERO, designSize_); }
    /// Pixels of the chosen resource folder per design point.
    float getContentScaleFactor() const { return contentScaleFactor_; }
    void setContentScaleFactor(float factor) { contentScaleFactor_ = factor; }
    void setFrameRenderer(FrameRenderer* renderer) { renderer_ = renderer; }
    FrameRenderer* getFrameRenderer() const { return renderer_; }

    Scheduler& getScheduler() { return *scheduler_; }
    ActionManager& getActionManager() { return *actionManager_; }
    EventDispatcher& getEventDispatcher() { return *eventDispatcher_; }

private:
    App();
    void setNextScene();
    void updateFade(float dt);

    Scheduler* scheduler_;
    ActionManager* actionManager_;
    EventDispatcher* eventDispatcher_;
    AppDelegate* delegate_ = nullptr;
    FrameRenderer* renderer_ = nullptr;

    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::pair<int, std::function<void()>>> frameHooks_;
    int nextHookId_ = 1;

    RefPtr<Scene> runningScene_, nextScene_;
    float fadeDuration_ = 0, fadeElapsed_ = 0;
    Rgb8 fadeColor_;
    bool fadeSwitched_ = false;

    Size designSize_{320, 480};
    float contentScaleFactor_ = 1;
    double animationInterval_ = 1.0 / 60.0;
    double totalTime_ = 0;
    unsigned frameCount_ = 0;
    bool animating_ = true, ended_ = false, displayStats_ = false, inBackground_ = false;
};

}  // namespace engine
