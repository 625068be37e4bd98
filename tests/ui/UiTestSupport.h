/*
 * Runs each test on the process-wide App with a new, empty scene that has already been stepped one
 * frame. App and loader registry are reset before and after a test, so neither depends on what ran
 * earlier.
 */
#pragma once
// Shared set-up for the UI suites: a running scene, frame stepping and injected touches.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/layout/LoaderRegistry.h"

namespace ui_test {

using Phase = engine::EventTouch::Phase;

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::App::getInstance().reset();
        engine::LoaderRegistry::getShared().purge();
        scene = engine::Scene::create();
        engine::App::getInstance().start(scene.get());
        frames(1);
    }
    void TearDown() override {
        engine::LoaderRegistry::getShared().purge();
        engine::App::getInstance().reset();
    }
    void frames(int count, float dt = 1.0f / 60) {
        for (int i = 0; i < count; ++i) engine::App::getInstance().stepFrame(dt);
    }
    /// Advances by `seconds` in frames of `dt`.
    void advance(float seconds, float dt = 0.05f) {
        // The small tolerance stops rounding in the summed `t` from adding a frame: 0.2 s at 0.05
        // gives four steps.
        for (float t = 0; t < seconds - 1e-4f; t += dt) engine::App::getInstance().stepFrame(dt);
    }
    void touch(Phase phase, engine::Vec2 at, int id = 1) {
        engine::App::getInstance().getEventDispatcher().handleTouch(phase, id, at);
    }

    engine::RefPtr<engine::Scene> scene;
};

// Both arguments are spliced in unescaped, so they must already be valid JSON.
inline std::string document(const std::string& root, const std::string& timelines = "[]") {
    return R"({"format": "ringshot-layout", "version": 1, "root": )" + root + R"(, "timelines": )" +
           timelines + "}";
}

}  // namespace ui_test
