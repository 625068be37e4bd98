/*
 * Drives the game frame by frame and moves it from one scene to the next. stepFrame() runs queued
 * work, advances actions and timers, then lets either updateFade() or setNextScene() carry out a
 * change that show() merely recorded in nextScene_. fadeDuration_ above 0 marks a fade in progress
 * and decides which of them sends a scene's onLeaving and onEntered. Other threads may call
 * post(), whose queue has a lock; the remaining state has none.
 */
#include "engine/core/App.h"

#include <algorithm>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/core/ActionManager.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"

namespace engine {

App& App::getInstance() {
    // Never destroyed: nodes released during static destruction still reach the scheduler.
    static App* app = new App();
    return *app;
}

App::App()
    : scheduler_(new Scheduler()),
      actionManager_(new ActionManager()),
      eventDispatcher_(new EventDispatcher()) {}

bool App::launch() {
    ENGINE_ASSERT(delegate_ != nullptr, "App::launch without a delegate: call setDelegate first");
    return delegate_ ? delegate_->onLaunch() : false;
}

void App::enterBackground() {
    if (inBackground_) return;
    inBackground_ = true;
    // Touches under way are cancelled before the delegate hears of the change, so no listener is
    // left holding one.
    eventDispatcher_->cancelAllTouches();
    if (delegate_) delegate_->onBackground();
}

void App::enterForeground() {
    if (!inBackground_) return;
    inBackground_ = false;
    if (delegate_) delegate_->onForeground();
}

void App::pressBack() {
    if (!eventDispatcher_->dispatchBack()) {
        log("App: nothing on screen takes the back key: quitting");
        end();
    }
}

// Takes the running scene through its full exit order before letting it go. The delegate, renderer
// and display settings are kept.
void App::reset() {
    if (runningScene_) {
        runningScene_->onLeaving();
        runningScene_->onExit();
        runningScene_->cleanup();
    }
    runningScene_ = nullptr;
    nextScene_ = nullptr;
    fadeDuration_ = 0;
    actionManager_->removeAllActions();
    scheduler_->unscheduleAll();
    eventDispatcher_->removeAllEventListeners();
    // A fade cut short here would otherwise leave touch input disabled.
    eventDispatcher_->setEnabled(true);
    {
        std::lock_guard lock(postMutex_);
        posted_.clear();
    }
    frameHooks_.clear();
    AutoreleasePool::getInstance().clear();
    ended_ = false;
    animating_ = true;
    inBackground_ = false;
    totalTime_ = 0;
    frameCount_ = 0;
}

void App::post(std::function<void()> function) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(function));
}

// Ids start at 1 and are not reused, even after reset(), so an old id cannot remove a newer hook.
int App::addFrameHook(std::function<void()> hook) {
    frameHooks_.emplace_back(nextHookId_, std::move(hook));
    return nextHookId_++;
}

void App::removeFrameHook(int id) {
    frameHooks_.erase(
        std::remove_if(frameHooks_.begin(), frameHooks_.end(), [id](const auto& h) { return h.first == id; }),
        frameHooks_.end());
}

void App::stepFrame(float dt) {
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(postMutex_);
        // The queue is swapped out so that its functions run without the lock. One that calls
        // post() then neither deadlocks nor extends this loop; its work runs next frame.
        posted.swap(posted_);
    }
    for (auto& function : posted)
        if (function) function();
    // Iterates over a copy, so a hook may add or remove hooks. One removed by an earlier hook
    // still runs this frame.
    auto hooks = frameHooks_;
    for (auto& hook : hooks) hook.second();

    if (!animating_) {
        // Paused: the game keeps its state until the animation starts again.
        AutoreleasePool::getInstance().clear();
        ++frameCount_;
        return;
    }
    actionManager_->update(dt);
    scheduler_->update(dt);

    if (fadeDuration_ > 0)
        updateFade(dt);
    else if (nextScene_)
        setNextScene();

    if (renderer_ && runningScene_) {
        Rgba8 overlay(fadeColor_, 0);
        if (fadeDuration_ > 0) {
            float half = fadeDuration_ / 2;
            // Rises to 1 at the midpoint and falls back. For a 1 s fade, 0.25 and 0.75 both give
            // 0.5, alpha 127, and 0.5 gives 255, so the scenes swap behind a solid colour.
            float t = fadeElapsed_ < half ? fadeElapsed_ / half : 1.0f - (fadeElapsed_ - half) / half;
            overlay.a = static_cast<uint8_t>(std::clamp(t, 0.0f, 1.0f) * 255.0f);
        }
        renderer_->renderFrame(runningScene_.get(), overlay);
    }
    // Drained after drawing, so autoreleased objects made during the frame last through it.
    AutoreleasePool::getInstance().clear();
    totalTime_ += dt;
    ++frameCount_;
}

void App::start(Scene* scene) {
    ENGINE_ASSERT(scene != nullptr, "start with a null scene");
    if (!scene) return;
    if (runningScene_) {
        show(scene);
        return;
    }
    // Set before the callbacks, so that getRunningScene() already answers this scene inside them.
    runningScene_ = scene;
    scene->onEnter();
    scene->onEntered();
}

void App::show(Scene* scene) {
    ENGINE_ASSERT(scene != nullptr, "show with a null scene");
    if (!scene) return;
    if (!runningScene_) {
        start(scene);
        return;
    }
    nextScene_ = scene;
}

void App::show(Scene* scene, float fadeDuration, Rgb8 color) {
    show(scene);
    // With no scene running, show() has started this one directly and nextScene_ does not hold it,
    // so there is nothing to fade.
    if (!scene || fadeDuration <= 0 || nextScene_.get() != scene) return;
    fadeDuration_ = fadeDuration;
    fadeElapsed_ = 0;
    fadeColor_ = color;
    fadeSwitched_ = false;
    // No touches while the picture is fading, as on a phone.
    eventDispatcher_->setEnabled(false);
    // Sent now, at the start of the fade; setNextScene() skips it while fadeDuration_ is above 0.
    if (runningScene_) runningScene_->onLeaving();
}

bool App::showUnlessChanging(const std::function<Scene*()>& make, float fadeDuration, Rgb8 color) {
    // Tested before make() runs, so a refused call builds nothing.
    if (isChangingScene()) return false;
    show(make(), fadeDuration, color);
    return true;
}

void App::setNextScene() {
    // Moved out first, so a show() called from the scene callbacks below records a new request
    // instead of being wiped.
    RefPtr<Scene> next = std::move(nextScene_);
    nextScene_ = nullptr;
    eventDispatcher_->cancelAllTouches();
    if (runningScene_) {
        if (fadeDuration_ <= 0) runningScene_->onLeaving();
        runningScene_->onExit();
        runningScene_->cleanup();
    }
    runningScene_ = next;
    runningScene_->onEnter();
    if (fadeDuration_ <= 0) runningScene_->onEntered();
}

// The swap happens at half time and onEntered follows at the end. A single long frame can pass
// both marks and does both in this order.
void App::updateFade(float dt) {
    fadeElapsed_ += dt;
    if (!fadeSwitched_ && fadeElapsed_ >= fadeDuration_ / 2) {
        fadeSwitched_ = true;
        if (nextScene_) setNextScene();
    }
    if (fadeElapsed_ >= fadeDuration_) {
        // Cleared before the rest, so that a change made below counts as unfaded and sends its own
        // onLeaving and onEntered.
        fadeDuration_ = 0;
        eventDispatcher_->setEnabled(true);
        if (runningScene_) runningScene_->onEntered();
        if (nextScene_) setNextScene();  // a replace requested during the fade
    }
}

}  // namespace engine
