// The skip-level dialog against the host jar: the rewarded video, the share and the invite go to
// the Java stand-ins, their answers come back through the listener exports, and every request and
// report shows in the host's event log.
#include <gtest/gtest.h>

#include "Classes/GameManager.h"
#include "Classes/MainMenuScene.h"
#include "Classes/SkipLevelDialog.h"
#include "Support/ads/MusicVolumeControl.h"
#include "Support/data/ExpirableValueStore.h"
#include "Support/data/Localization.h"
#include "Support/net/AppSettings.h"
#include "UI/LayoutButton.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/layout/LoaderRegistry.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "tests/TestSupport.h"
#include "tests/jvm/JvmEnvironment.h"

namespace {

// One frame at 60 per second, so frames(20) advances the app by a third of a second and frames(75)
// by 1.25 seconds.
constexpr float DT = 1.0f / 60;
// The report that opening the dialog leaves in the log. It is compared as text, so key order and
// spacing count. Tests that compare the full report list expect it first.
constexpr const char* SHOWN = R"({"class":"GoogleAnalyticsManager","method":"sendEvent","args":["Skip","Show Dialog",""]})";

// Keeps the volume in a plain field, so a test can read what the dialog set. It starts at the
// menu's volume, which lets the tests tell a mute (0) from a restore.
class Music : public Advertise::MusicVolumeControl {
public:
    float getMusicVolume() const override { return volume; }
    void setMusicVolume(float value) override { volume = value; }
    float volume = MainMenuScene::MUSIC_VOLUME;
};

// Runs the real dialog in a started app, with a scratch data folder and a fake music control. A
// test sets the host properties that decide the answer, opens the dialog, presses a button, steps
// frames, then checks the results, the level and the event log.
class SkipThroughTheHost : public testing::Test {
protected:
    void SetUp() override {
        jvm_test::freshEventFolder();
        jvm_test::drainHost();
        engine::App& app = engine::App::getInstance();
        app.reset();
        Localization::sAvailableLanguages = {"en", "ru"};
        // The folder is switched before the defaults and the value store are loaded, so both load
        // while the scratch folder is in force.
        engine::Files::getInstance()->setWritableFolder(data.path());
        engine::UserDefaults::getInstance()->reload();
        ExpirableValueStore::getInstance()->load();
        app.setDesignSize(engine::Size(320, 480));
        // The resource folders live in a shared singleton, so the old list is kept here for
        // TearDown to put back.
        savedFolders = engine::Files::getInstance()->resourceFolders();
        engine::Files::getInstance()->setResourceFolders({"resources-iphone"});
        engine::LoaderRegistry::getShared().registerClass<LayoutButton>("LayoutButton");
        Advertise::MusicVolumeControl::setDefault(music);
        scene = engine::Scene::create();
        app.start(scene.get());
        frames(1);
        // Level 12 is the base for the numbers in the tests: one skip leads to 13, two skips to
        // 14.
        GameManager::getInstance()->setCurrentLevel(12);
        // A second fresh folder, so that events logged during the setup above stay out of the
        // lists the tests compare.
        jvm_test::freshEventFolder();
    }
    void TearDown() override {
        // The properties are not members of the fixture and would outlast it, so an outcome chosen
        // by one test could decide a request in the next.
        for (const char* property : {"ringshot.appodeal.rewarded", "ringshot.facebook.share", "ringshot.facebook.invite",
                                     "ringshot.vk.country", "ringshot.vk.share"})
            jvm_test::setProperty(property, "");
        // Late answers are delivered while the app and the music control are still in place,
        // before the lines below take them down.
        jvm_test::drainHost();
        Advertise::MusicVolumeControl::setDefault(nullptr);
        engine::App::getInstance().reset();
        engine::Files::getInstance()->setResourceFolders(savedFolders);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            // Draining comes before the step, so an answer queued during one pass is delivered at
            // the start of the next and the app handles it in that same pass.
            jvm_test::drainHost();
            engine::App::getInstance().stepFrame(DT);
        }
    }
    /// Opens the dialog with the draw that offers a share (high) or the video (low).
    SkipLevelDialog* open(bool videoDraw) {
        // Tries seeds 1, 2, 3 and so on until the first draw falls on the wanted side of 0.1. A
        // draw of 0.05 ends the search for the video, a draw of 0.7 ends it for a share.
        for (long seed = 1;; ++seed) {
            srand48(seed);
            if ((SkipLevelDialog::drawUniform() <= 0.1) == videoDraw) {
                // The check above used up the first draw, so the same seed is set again and the
                // dialog gets the value that was just tested.
                srand48(seed);
                break;
            }
        }
        // The results collect in the fixture across openings, so a test that opens the dialog
        // several times sees one entry per completion.
        SkipLevelDialog* dialog = SkipLevelDialog::showWithCompletion([this](bool skipped) { results.push_back(skipped); });
        // A gtest ASSERT can be used only in a function returning void, hence EXPECT here.
        EXPECT_NE(dialog, nullptr);
        frames(20);
        return dialog;
    }
    int current() { return GameManager::getInstance()->getCurrentLevelNumber(); }
    // The class name is matched apart from its listener: the log names answers
    // "AppodealManager$Listener", and the tests expect just the request under "AppodealManager".
    std::vector<std::string> hostRequests(const char* className) { return jvm_test::eventsOf({className}); }
    std::vector<std::string> reports() { return jvm_test::eventsOf({"GoogleAnalyticsManager"}); }

    testing_support::ScratchDir data{"ringshot-jvm-dialogs"};
    std::shared_ptr<Music> music = std::make_shared<Music>();
    engine::RefPtr<engine::Scene> scene;
    std::vector<bool> results;
    std::vector<std::string> savedFolders;
};

TEST_F(SkipThroughTheHost, AWatchedVideoAdvancesProgressAndReportsTheSkip) {
    SkipLevelDialog* dialog = open(true);
    ASSERT_EQ(dialog->getSecondOption(), SkipLevelDialog::SecondOption::RewardedVideo);
    // Set before the press, because the host writes the outcome into the log line of the request
    // itself.
    jvm_test::setProperty("ringshot.appodeal.rewarded", "watched");
    dialog->skipForRewardedVideo();
    // The mute is checked before any frame runs, so it has to happen in the request and not in the
    // answer.
    EXPECT_EQ(music->volume, 0.0f);
    frames(75);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(current(), 13);
    // Skipping level 12 also counts it as completed: 12 levels done, with 13 as the current one.
    EXPECT_EQ(GameManager::getInstance()->getCompletedLevelsCount(), 12);
    EXPECT_FLOAT_EQ(music->volume, MainMenuScene::MUSIC_VOLUME);
    EXPECT_EQ(hostRequests("AppodealManager"), std::vector<std::string>{
        R"({"class":"AppodealManager","method":"presentRewardedVideo","args":[],"outcome":"watched"})"});
    // The level appears twice in the second report, as the text "12" and as the number 12. The
    // third names the option that paid for the skip.
    EXPECT_EQ(reports(), (std::vector<std::string>{
        SHOWN,
        R"({"class":"GoogleAnalyticsManager","method":"sendEvent","args":["Skip","Skipped Level","12",12]})",
        R"({"class":"GoogleAnalyticsManager","method":"sendEvent","args":["Skip","Skipped From","RewardedVideo"]})",
    }));
}

TEST_F(SkipThroughTheHost, ASkippedVideoChangesNothingAndRestoresTheMusic) {
    SkipLevelDialog* dialog = open(true);
    jvm_test::setProperty("ringshot.appodeal.rewarded", "skipped");
    dialog->skipForRewardedVideo();
    frames(75);
    // The completion still runs once for an unwatched video, with false, so the caller learns that
    // the dialog is finished.
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(current(), 12);
    EXPECT_EQ(GameManager::getInstance()->getCompletedLevelsCount(), 0);
    EXPECT_FLOAT_EQ(music->volume, MainMenuScene::MUSIC_VOLUME);
    EXPECT_EQ(hostRequests("AppodealManager"), std::vector<std::string>{
        R"({"class":"AppodealManager","method":"presentRewardedVideo","args":[],"outcome":"skipped"})"});
    EXPECT_EQ(reports(), std::vector<std::string>{SHOWN});
}

TEST_F(SkipThroughTheHost, AFailedShareChangesNothing) {
    // The country must be set before the dialog opens: the second option is already fixed when
    // open() returns, and false selects Facebook over VKontakte.
    jvm_test::setProperty("ringshot.vk.country", "false");
    SkipLevelDialog* dialog = open(false);
    ASSERT_EQ(dialog->getSecondOption(), SkipLevelDialog::SecondOption::ShareFacebook);
    jvm_test::setProperty("ringshot.facebook.share", "failure");
    dialog->skipForShareInFacebook();
    frames(75);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(current(), 12);
    // A failed share does not use up the Facebook option, unlike the successful VKontakte share in
    // the next test.
    EXPECT_TRUE(SkipLevelDialog::canShareTo(SkipLevelDialog::SHARE_TO_FB_KEY));
    const auto requests = hostRequests("FacebookManager");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find(R"("method":"shareLink")"), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find(AppSettings::getInstance()->getShareUrl()), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find(R"("outcome":"failure")"), std::string::npos) << requests[0];
    EXPECT_EQ(reports(), std::vector<std::string>{SHOWN});
}

TEST_F(SkipThroughTheHost, AVkontakteShareInAVkCountrySkipsAndBlocksThatShare) {
    jvm_test::setProperty("ringshot.vk.country", "true");
    SkipLevelDialog* dialog = open(false);
    ASSERT_EQ(dialog->getSecondOption(), SkipLevelDialog::SecondOption::ShareVkontakte);
    jvm_test::setProperty("ringshot.vk.share", "success");
    dialog->skipForShareInVkontakte();
    frames(75);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(current(), 13);
    // The block is kept per network: the VKontakte share is used up while the Facebook one stays
    // available.
    EXPECT_FALSE(SkipLevelDialog::canShareTo(SkipLevelDialog::SHARE_TO_VK_KEY));
    EXPECT_TRUE(SkipLevelDialog::canShareTo(SkipLevelDialog::SHARE_TO_FB_KEY));
    const auto requests = hostRequests("VkManager");
    ASSERT_EQ(requests.size(), 1u);
    // The message names the level being skipped; the link is the settings' share URL.
    EXPECT_NE(requests[0].find(R"("method":"share")"), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("12"), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find(AppSettings::getInstance()->getShareUrl()), std::string::npos) << requests[0];
    EXPECT_EQ(reports().back(),
              R"({"class":"GoogleAnalyticsManager","method":"sendEvent","args":["Skip","Skipped From","ShareVkontakte"]})");
}

TEST_F(SkipThroughTheHost, InvitesStopAtTheDailyLimit) {
    jvm_test::setProperty("ringshot.facebook.invite", "success");
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        SkipLevelDialog* dialog = open(true);
        // The dialog closes during the frames below and may be released by the scene, so this
        // reference keeps it alive for the isClosing() checks.
        engine::RefPtr<SkipLevelDialog> keep(dialog);
        dialog->skipForInviteFriend();
        frames(75);
        if (press <= 2) {
            EXPECT_TRUE(dialog->isClosing());
            EXPECT_EQ(results.size(), static_cast<size_t>(press));
        } else {
            EXPECT_FALSE(dialog->isClosing()) << "the limit is reached: the dialog stays open";
            // The third dialog is still open and has to be closed by hand. The result list checked
            // below stays at two entries, so dismissing adds no result.
            dialog->dismiss();
            frames(30);
        }
    }
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    EXPECT_EQ(current(), 14);
    // The stored counter agrees with the two accepted invites; the third press leaves it at 2.
    EXPECT_EQ(ExpirableValueStore::getInstance()->getValueForKey(SkipLevelDialog::INVITE_FB_KEY).asInt(), 2);
    int invites = 0;
    // Counting the logged requests shows that the refused third press did not reach the host at
    // all.
    for (const std::string& line : hostRequests("FacebookManager"))
        if (line.find(R"("method":"inviteFriends")") != std::string::npos) ++invites;
    EXPECT_EQ(invites, 2);
}

}  // namespace
