/*
 * Covers running a named layout timeline with a callback for its end. Each test starts a runner on
 * a small layout with a half second "Dismiss" and a one second "Victory", then advances time and
 * checks when, and whether, the completion ran. The layout's animation manager has a single
 * delegate slot, which a runner with a completion occupies until a timeline ends; the later tests
 * are about who holds that slot.
 */
#include "UI/LayoutAnimationRunner.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "tests/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

using namespace engine;

namespace {

class LayoutAnimationRunnerTest : public ui_test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        LayoutReader reader;
        root = reader.readText(ui_test::document(R"({"class": "Node", "name": "Root"})", R"([
            {"name": "Dismiss", "length": 0.5, "tracks": [{"property": "opacity", "keyframes": [{"time": 0, "value": 255}, {"time": 0.5, "value": 0}]}]},
            {"name": "Victory", "length": 1.0, "tracks": [{"property": "scale", "keyframes": [{"time": 0, "value": 1}, {"time": 1, "value": 2}]}]}])"),
                                              "Dialog.ccbi", nullptr, Size(100, 100));
        // A fatal failure here keeps the test body from running, so the tests can use root and
        // manager without checks.
        ASSERT_TRUE(root);
        scene->addChild(root.get());
        manager = LayoutAnimationManager::fromNode(root.get());
    }
    // The fixture's own reference, beside the scene's; a test has to drop both to let the layout
    // go.
    RefPtr<Node> root;
    LayoutAnimationManager* manager = nullptr;
};

}  // namespace

TEST_F(LayoutAnimationRunnerTest, CompletionRunsWhenTheTimelineEnds) {
    int done = 0;
    LayoutAnimationRunner::run(root.get(), "Dismiss", [&done] { ++done; });
    // Just short of the 0.5 second timeline; the next step takes it to 0.55.
    advance(0.45f);
    EXPECT_EQ(done, 0);
    advance(0.1f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(manager->getDelegate(), nullptr) << "the runner lets go of the manager at the end";
    advance(1.0f);
    EXPECT_EQ(done, 1);
}

TEST_F(LayoutAnimationRunnerTest, ManagerKeepsTheRunnerAliveUntilTheEnd) {
    RefPtr<LayoutAnimationRunner> runner = LayoutAnimationRunner::run(root.get(), "Dismiss", [] {});
    frames(1);  // the autorelease pool has drained
    // One reference is this test's and the other the manager's. Callers may therefore ignore the
    // result of run.
    EXPECT_EQ(runner->getReferenceCount(), 2u);
    advance(0.6f);
    EXPECT_EQ(runner->getReferenceCount(), 1u);
}

TEST_F(LayoutAnimationRunnerTest, CompletionRunsAtOnceWhenNothingCanPlay) {
    struct Case {
        const char* name;
        bool withManager;
        const char* timeline;
        const char* warning;
    };
    const Case cases[] = {
        {"no animation manager", false, "Dismiss", nullptr},
        {"missing timeline", true, "Vanish",
         "Warning: LayoutAnimationRunner - animation named Vanish not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::LogCapture log;
        RefPtr<Node> plain = Node::create();
        int done = 0;
        LayoutAnimationRunner::run(c.withManager ? root.get() : plain.get(), c.timeline, [&done] { ++done; });
        // No time has been advanced, so the completion must have run before run returned.
        EXPECT_EQ(done, 1);
        if (c.warning)
            EXPECT_EQ(log.lines, std::vector<std::string>{c.warning});
        else
            EXPECT_TRUE(log.lines.empty());
        // The log was compared before this second run, so only the first run's lines count.
        LayoutAnimationRunner::run(c.withManager ? root.get() : plain.get(), c.timeline,
                                   nullptr);  // no completion: fine
    }
}

TEST_F(LayoutAnimationRunnerTest, ASecondRunnerWithCompletionReplacesTheFirst) {
    std::vector<std::string> done;
    LayoutAnimationRunner::run(root.get(), "Victory", [&done] { done.push_back("first"); });
    advance(0.2f);
    LayoutAnimationRunner::run(root.get(), "Dismiss", [&done] { done.push_back("second"); });
    advance(2.0f);
    // Taking over the delegate slot discards the first completion for good: two seconds would have
    // been enough for either timeline.
    EXPECT_EQ(done, std::vector<std::string>{"second"});
}

TEST_F(LayoutAnimationRunnerTest, ARunnerWithoutCompletionLeavesTheEarlierDelegate) {
    std::vector<std::string> done;
    LayoutAnimationRunner::run(root.get(), "Victory", [&done] { done.push_back("first"); });
    advance(0.2f);
    // Without a completion the new runner does not take the delegate slot, so the first runner
    // hears the end of "Dismiss".
    LayoutAnimationRunner::run(root.get(), "Dismiss", nullptr);
    advance(0.45f);
    EXPECT_TRUE(done.empty());
    // "Dismiss" has now run 0.55 of its 0.5 seconds, while "Victory" began only 0.75 seconds ago
    // and lasts 1.0.
    advance(0.1f);
    EXPECT_EQ(done, std::vector<std::string>{"first"}) << "whichever timeline of the manager ends first";
}

TEST_F(LayoutAnimationRunnerTest, ACompletionThatStartsAnotherRunnerKeepsIt) {
    std::vector<std::string> done;
    LayoutAnimationRunner::run(root.get(), "Dismiss", [this, &done] {
        done.push_back("dismissed");
        // The new runner takes the slot while the old one is still finishing, so the old one must
        // not clear the slot afterwards. Both timelines need 1.5 of the 2 seconds advanced below.
        LayoutAnimationRunner::run(root.get(), "Victory", [&done] { done.push_back("victory"); });
    });
    advance(2.0f);
    EXPECT_EQ(done, (std::vector<std::string>{"dismissed", "victory"}));
}

TEST_F(LayoutAnimationRunnerTest, CompletionMayRemoveTheLayout) {
    bool removed = false;
    LayoutAnimationRunner::run(root.get(), "Dismiss", [this, &removed] {
        // This gives up the scene's and the fixture's references from inside the callback, so the
        // layout can go away while the end of its timeline is still being handled.
        root->removeFromParent();
        root = nullptr;
        removed = true;
    });
    advance(1.0f);
    EXPECT_TRUE(removed);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}
