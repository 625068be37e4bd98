// Leaderboard values on their way to Java, the sign-in-then-show flow, and the notification
// handler's gift of the next level.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Classes/GameManager.h"
#include "Classes/NotificationHandler.h"
#include "Support/analytics/Analytics.h"
#include "Support/jni/AndroidGameCenter.h"
#include "Support/jni/AndroidNotificationsManager.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "tests/TestSupport.h"

namespace {

// Scores are 64-bit in the game but 32-bit on the way to Java, and the upper half is cut off, not
// clamped. 4294967297 is 2^32 + 1 and leaves 1; 4294967295 has all 32 low bits set and reads as
// -1; 2147483648 sets only the sign bit and reads as INT32_MIN.
TEST(AndroidGameCenter, ScoresAreNarrowedToTheirLow32Bits) {
    struct Case {
        int64_t score;
        int32_t expected;
    };
    const Case cases[] = {{7, 7}, {4294967297LL, 1}, {4294967295LL, -1}, {2147483648LL, INT32_MIN}, {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(GameKit::AndroidGameCenter::narrowScore(c.score), c.expected) << c.score;
}

// The fraction is dropped, so 99.9 stays at 99 and does not count as complete, and -7.9 becomes
// -7. NaN and huge values need explicit handling, because a plain C++ cast of them to int is
// undefined: NaN gives 0, and 1e20 gives 2147483520, the largest float below 2^31.
TEST(AndroidGameCenter, AchievementPercentsTruncateTowardZero) {
    struct Case {
        float percent;
        int32_t expected;
    };
    const Case cases[] = {{99.9f, 99}, {100.0f, 100}, {0.4f, 0}, {-0.5f, 0}, {-7.9f, -7},
                          {std::numeric_limits<float>::quiet_NaN(), 0}, {1e20f, 2147483520}};
    for (const Case& c : cases)
        EXPECT_EQ(GameKit::AndroidGameCenter::truncatePercent(c.percent), c.expected) << c.percent;
}

// Holds the sign-in open: authenticateLocalPlayer only stores its callback, and the test answers
// later through pending. That makes the moment between request and answer observable.
class RecordingGameCenter : public GameKit::GameCenter {
public:
    void start() override {}
    void setShowCompletionBanner(bool) override {}
    void authenticateLocalPlayer(AuthCallback finished) override {
        calls.push_back("authenticate");
        pending = std::move(finished);
    }
    bool isLocalPlayerAuthenticated() const override { return signedIn; }
    void showAchievements() override {}
    // Set by the test alone. Answering pending does not change it, so the fake still counts as
    // signed out after a successful answer.
    bool signedIn = false;
    AuthCallback pending;
    std::vector<std::string> calls;

    void impl_submitScore(int64_t, const std::string&) override {}
    void impl_reportAchievement(const std::string&, float) override {}
    // The base class's public showLeaderBoard ends up here once it has decided that the board may
    // open.
    void impl_showLeaderBoard(const std::string& board) override { calls.push_back("show " + board); }
};

TEST(GameCenter, ShowLeaderBoardSignsInFirstWhenNeeded) {
    RecordingGameCenter signedIn;
    signedIn.signedIn = true;
    signedIn.showLeaderBoard("main");
    EXPECT_EQ(signedIn.calls, std::vector<std::string>{"show main"});

    // A new signed-out fake for each answer, so the calls of the first round do not mix with the
    // second.
    for (bool answer : {true, false}) {
        RecordingGameCenter signedOut;
        signedOut.showLeaderBoard("main");
        // Before the answer only the sign-in has been requested; the board must wait for the
        // callback.
        EXPECT_EQ(signedOut.calls, std::vector<std::string>{"authenticate"});
        signedOut.pending(answer);
        EXPECT_EQ(signedOut.calls, (std::vector<std::string>{"authenticate", "show main"}))
            << "the board is shown whatever the sign-in reported (" << answer << ")";
    }
}

// Keeps a copy of each map received, so a test can check both the number of notifications and
// their content.
class RecordingHandler : public NotificationsManager::Handler {
public:
    void hanleNotification(const engine::VariantMap& userInfo) override { received.push_back(userInfo); }
    std::vector<engine::VariantMap> received;
};

// Java hands the notification over as plist text, and the manager parses it back to a map before
// calling the handler. A parse failure does not suppress the call, so handlers must cope with an
// empty map.
TEST(AndroidNotificationsManager, ParsesThePlistTextBackForTheHandler) {
    auto handler = std::make_shared<RecordingHandler>();
    AndroidNotificationsManager manager(handler);
    manager.receiveNotification(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Key</key><integer>1</integer>"
        "</dict></plist>");
    manager.receiveNotification("not a plist");
    // Fatal on failure, because the lines below index both entries.
    ASSERT_EQ(handler->received.size(), 2u);
    EXPECT_EQ(handler->received[0], (engine::VariantMap{{"Key", 1}}));
    EXPECT_TRUE(handler->received[1].empty()) << "malformed text reaches the handler as an empty map";
}

// Keeps only events sent without a value. The overload with a value and the screen views are
// discarded, so they never show up in a comparison.
class AnalyticsJournal : public AnalyticsProvider {
public:
    void sendEvent(const std::string& c, const std::string& a, const std::string& l) override {
        events.push_back(c + "/" + a + "/" + l);
    }
    void sendEvent(const std::string&, const std::string&, const std::string&, int32_t) override {}
    void trackScreenView(const std::string&) override {}
    std::vector<std::string> events;
};

// Gives each test its own storage folder and an empty journal, and puts the process-wide state
// back afterwards.
class NotificationHandlerTest : public testing::Test {
protected:
    // Runs once for the whole suite, because the provider is added to the shared Analytics
    // instance. Adding it before each test would put it there several times and journal each event
    // more than once.
    static void SetUpTestSuite() {
        journal_ = std::make_shared<AnalyticsJournal>();
        Analytics::getInstance()->addProvider(journal_);
    }
    void SetUp() override {
        savedWritable_ = engine::Files::getInstance()->writableFolder();
        // The folder must change before the reload, so that the defaults are read again from the
        // scratch folder rather than from the one used before.
        engine::Files::getInstance()->setWritableFolder(scratch_.path());
        engine::UserDefaults::getInstance()->reload();
        journal_->events.clear();
    }
    void TearDown() override {
        // The same order as in SetUp: first the original folder, then the reload from it.
        // GoogleTest destroys the fixture, and scratch_ with it, only after this has run.
        engine::Files::getInstance()->setWritableFolder(savedWritable_);
        engine::UserDefaults::getInstance()->reload();
    }
    testing_support::ScratchDir scratch_{"ringshot-notification"};
    std::string savedWritable_;
    static inline std::shared_ptr<AnalyticsJournal> journal_;
};

TEST_F(NotificationHandlerTest, OpeningTheReminderCompletesTheNextLevel) {
    struct Case {
        const char* name;
        int completedBefore;
        int currentBefore;
        int completedAfter;
        int currentAfter;
    };
    // The first column counts completed levels, so with 10 done the gift is level 11 and play
    // moves on to 12. With 99 done the gift is level 100, the last one, and there is no next level
    // to move to.
    const Case cases[] = {
        {"10 of 100 done: level 11 completed, level 12 current", 10, 11, 11, 12},
        {"99 of 100 done: level 100 completed, the current level stays", 99, 100, 100, 100},
        {"all done: nothing changes", 100, 100, 100, 100},
    };
    GameManager* game = GameManager::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, followed by a reload, keeps the progress saved by one case out
        // of the next.
        testing_support::ScratchDir fresh("ringshot-notification-case");
        engine::Files::getInstance()->setWritableFolder(fresh.path());
        engine::UserDefaults::getInstance()->reload();
        journal_->events.clear();
        // The starting progress is set after the reload, which would otherwise replace it with
        // stored values.
        game->setLevelCompleted(c.completedBefore);
        game->setCurrentLevel(c.currentBefore);

        NotificationHandler().hanleNotification({{"Key", 1}});

        EXPECT_EQ(game->getCompletedLevelsCount(), c.completedAfter);
        EXPECT_EQ(game->getCurrentLevelNumber(), c.currentAfter);
        // Expected in all three rows, so the opening is reported even when there is no level left
        // to give.
        EXPECT_EQ(journal_->events, std::vector<std::string>{"Notifications/Open/"});
    }
}

}  // namespace
