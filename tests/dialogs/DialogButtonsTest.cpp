// The three dialogs read from their shipped layouts and pressed through real touches: what each
// button reports, opens, stores and completes. The services are the game's own adapters without
// a Java side; the tests answer for the Java side through the adapters' export entry points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Classes/CrossPromoDialog.h"
#include "Classes/GameApplication.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/MainMenuScene.h"
#include "Classes/PostLevelOffers.h"
#include "Classes/RateDialog.h"
#include "Classes/SkipLevelDialog.h"
#include "Support/ads/MusicVolumeControl.h"
#include "Support/analytics/Analytics.h"
#include "Support/data/ExpirableValueStore.h"
#include "Support/data/JsonValueConverter.h"
#include "Support/data/Localization.h"
#include "Support/jni/AndroidAppodeal.h"
#include "Support/jni/AndroidFacebook.h"
#include "Support/net/AppSettings.h"
#include "Support/net/FileUrlCache.h"
#include "Support/promo/CrossPromoKit.h"
#include "Support/social/Facebook.h"
#include "UI/GuiUtils.h"
#include "UI/LayoutButton.h"
#include "UI/WebSprite.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/layout/LoaderRegistry.h"
#include "engine/platform/Files.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/UserDefaults.h"
#include "engine/render/Label.h"
#include "tests/TestSupport.h"

using testing_support::LogCapture;
using Option = SkipLevelDialog::SecondOption;

namespace {

// One frame at 60 frames a second. Every step of the tests lasts this long, so a wait in seconds
// becomes a frame count: 0.4 seconds is 24 frames.
constexpr float DT = 1.0f / 60;

// Flattens an event into one string with bars between its parts, so that a test can compare whole
// lists. An empty label leaves a bar at the end, as in "Rate Dialog|Show Dialog|", and a value
// adds a fourth part, as in "Skip|Skipped Level|37|37".
class RecordingProvider : public AnalyticsProvider {
public:
    void sendEvent(const std::string& c, const std::string& a, const std::string& l) override {
        events.push_back(c + "|" + a + "|" + l);
    }
    void sendEvent(const std::string& c, const std::string& a, const std::string& l, int32_t value) override {
        events.push_back(c + "|" + a + "|" + l + "|" + std::to_string(value));
    }
    // Screen views are dropped, or they would mix with the events in the compared lists.
    void trackScreenView(const std::string&) override {}
    std::vector<std::string> events;
};

// Stands in for the music player with a plain number. It starts at the menu's own volume, so a
// test can tell silence (0) from a volume that came back.
class FakeMusic : public Advertise::MusicVolumeControl {
public:
    float getMusicVolume() const override { return volume; }
    void setMusicVolume(float value) override { volume = value; }
    float volume = MainMenuScene::MUSIC_VOLUME;
};

/// The analytics provider, added once for the whole suite (providers cannot be removed).
RecordingProvider& recorder() {
    // The static is initialised on the first call alone, which keeps a second provider from
    // recording the same events again. Its shared pointer lives until the program ends, so the
    // returned reference stays valid, but the recorded events outlive a test and SetUp has to
    // clear them.
    static auto provider = [] {
        auto created = std::make_shared<RecordingProvider>();
        Analytics::getInstance()->addProvider(created);
        return created;
    }();
    return *provider;
}

// Runs the app without a real clock: animations, delays and scene changes advance when a test
// calls frames() or advance(), or tap(), which steps two frames. The services are singletons
// shared by the whole suite, so SetUp gives them known values and TearDown takes back whatever
// refers to this fixture.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::App& app = engine::App::getInstance();
        app.reset();
        Localization::sAvailableLanguages = {"en", "ru"};
        // The folder has to change before the two stores are read again. They then load from this
        // test's own directory and not from what an earlier test saved, such as the rated mark or
        // a blocked share.
        engine::Files::getInstance()->setWritableFolder(data.path());
        engine::UserDefaults::getInstance()->reload();
        ExpirableValueStore::getInstance()->load();
        // The ending .invalid is reserved and resolves to no host, so an image address built from
        // it cannot reach a real server.
        FileUrlCache::getInstance()->setApiBaseUrl("http://api.test.invalid");
        app.setDesignSize(engine::Size(320, 480));
        app.setAnimationInterval(DT);
        // Layout files name their node classes as strings, so these two have to be registered
        // before a dialog is created from its layout.
        engine::LoaderRegistry::getShared().registerClass<LayoutButton>("LayoutButton");
        engine::LoaderRegistry::getShared().registerClass<WebSprite>("WebSprite");
        // In this mode a link is written to the log as "URL opener: would open ..." and nothing
        // leaves the test. The tests search the log for that text.
        engine::UrlOpener::install(engine::UrlOpener::Mode::LogOnly);
        Advertise::MusicVolumeControl::setDefault(music);
        scene = engine::Scene::create();
        app.start(scene.get());
        frames(1);
        // Comes last, after the first frame, so that a test's list starts empty whatever the
        // start-up reported.
        recorder().events.clear();
    }
    void TearDown() override {
        Advertise::MusicVolumeControl::setDefault(nullptr);
        engine::UrlOpener::install(engine::UrlOpener::Mode::None);
        SkipLevelDialog::restoreMusicAfterVideos();
        // A video or share that is still waiting gets its answer here, while the fixture exists.
        // The completion that SkipTest::open passes on holds a pointer to the fixture, so an
        // answer in a later test would write into a destroyed object. With no request waiting, as
        // after the rate tests, the calls are made all the same.
        appodeal()->completeRewardedVideo(false);
        facebook()->completeShare(false);
        engine::App::getInstance().reset();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) engine::App::getInstance().stepFrame(DT);
    }
    // Adding a half rounds to the nearest frame. The cast alone cuts off the fraction, so a
    // quotient a hair under 54 for 0.9 seconds would lose a frame.
    void advance(float seconds) { frames(static_cast<int>(seconds / DT + 0.5f)); }
    /// A tap in the middle of the named node (anywhere below `root`), once the dialog has appeared.
    void tap(engine::Node* root, const std::string& name) {
        engine::Node* target = find(root, name);
        // A failed assertion leaves this helper but not the test that called it, so the test goes
        // on without a tap.
        ASSERT_NE(target, nullptr) << name;
        // The box is taken at the moment of the tap, in the world coordinates that the touch is
        // given in. While the dialog is still moving in, the middle found here could be off by the
        // time of the release, hence the wait before a tap.
        const engine::Rect box = GuiUtils::getBoundingBoxInWorldSpace(target);
        const engine::Vec2 at(box.getMidX(), box.getMidY());
        auto& dispatcher = engine::App::getInstance().getEventDispatcher();
        // Press and release carry the same touch number, 1, so they belong to one touch. The frame
        // between them lets the button see the press before the release, and the frame after lets
        // the started work begin.
        dispatcher.handleTouch(engine::EventTouch::Phase::Began, 1, at);
        frames(1);
        dispatcher.handleTouch(engine::EventTouch::Phase::Ended, 1, at);
        frames(1);
    }
    static engine::Node* find(engine::Node* root, const std::string& name) {
        engine::Node* found = nullptr;
        GuiUtils::iterateRecursively(root, [&](engine::Node* node) {
            // The callback returns true to go on and false once a node matches. With no match the
            // result stays null, which tap() checks.
            if (node->getName() == name) found = node;
            return found == nullptr;
        });
        return found;
    }
    static std::shared_ptr<AndroidAppodeal> appodeal() {
        // The cast reaches the adapter's answering methods, which the general interface does not
        // offer to the tests. It yields null if another implementation is installed.
        return std::dynamic_pointer_cast<AndroidAppodeal>(Advertise::AppodealAds::getInstance());
    }
    static Social::AndroidFacebook* facebook() {
        return dynamic_cast<Social::AndroidFacebook*>(Social::Facebook::getInstance());
    }
    std::vector<std::string>& events() { return recorder().events; }

    // Members are destroyed in reverse order, so the scratch directory, declared first, outlives
    // the music and the scene.
    testing_support::ScratchDir data{"ringshot-dialogs"};
    std::shared_ptr<FakeMusic> music = std::make_shared<FakeMusic>();
    engine::RefPtr<engine::Scene> scene;
};

// [SECTION] Rate dialog

TEST_F(DialogTest, RatePressReportsTwiceOpensTheLinkClosesAndMarksRated) {
    RateDialog* dialog = RateDialog::createNode();
    ASSERT_NE(dialog, nullptr);
    // Closing removes the dialog from the scene, which may hold the last other reference. Without
    // this one the getParent() check at the end could read a deleted node.
    engine::RefPtr<RateDialog> keep(dialog);
    scene->addChild(dialog);
    advance(0.4f);
    EXPECT_EQ(events(), std::vector<std::string>{"Rate Dialog|Show Dialog|"});
    LogCapture log;
    tap(dialog, "RateButton");
    // One press sends two events: one under the dialog's own category and one under "Rate", which
    // names where the rating came from.
    EXPECT_EQ(events(), (std::vector<std::string>{"Rate Dialog|Show Dialog|", "Rate Dialog|Pressed Rate|",
                                                  "Rate|From Rate Dialog|"}));
    EXPECT_TRUE(log.contains("URL opener: would open " + AppSettings::getInstance()->getRateUrl()));
    // With an empty address the log check above would look for the bare prefix and prove nothing
    // about the link.
    EXPECT_FALSE(AppSettings::getInstance()->getRateUrl().empty());
    EXPECT_TRUE(AppSettings::getInstance()->isAlreadyRated());
    advance(0.4f);
    EXPECT_EQ(dialog->getParent(), nullptr) << "Dismiss ends by removing the dialog";
}

TEST_F(DialogTest, RatePressWithoutAWorkingOpenerAsksAgainLater) {
    // Replaces the logging opener from SetUp, so that opening the rate page fails. The dialog
    // closes even so, but the game is not marked as rated, which keeps the question open for a
    // later run.
    engine::UrlOpener::install(engine::UrlOpener::Mode::None);
    engine::RefPtr<RateDialog> dialog(RateDialog::createNode());
    scene->addChild(dialog.get());
    advance(0.4f);
    LogCapture log;
    tap(dialog.get(), "RateButton");
    EXPECT_TRUE(
        log.contains("RateDialog: the rate page did not open; the game will ask again in a later run"));
    EXPECT_FALSE(AppSettings::getInstance()->isAlreadyRated());
    EXPECT_TRUE(dialog->isClosing());
}

TEST_F(DialogTest, RateCloseChangesNothing) {
    engine::RefPtr<RateDialog> dialog(RateDialog::createNode());
    scene->addChild(dialog.get());
    advance(0.4f);
    LogCapture log;
    tap(dialog.get(), "Close");
    advance(0.4f);
    EXPECT_EQ(events(), std::vector<std::string>{"Rate Dialog|Show Dialog|"});
    // Searches for the opener's prefix alone, so a link to any address would fail the test.
    EXPECT_FALSE(log.contains("URL opener"));
    EXPECT_FALSE(AppSettings::getInstance()->isAlreadyRated());
    EXPECT_EQ(dialog->getParent(), nullptr);
}

TEST_F(DialogTest, TheBackKeyClosesTheDialogBeforeTheScreenBelowHearsIt) {
    int screen = 0;
    // The comma expression counts the key and then returns true, which reports it as handled. The
    // listener belongs to the scene, below the dialog that is added to it afterwards, so the
    // dialog is asked first.
    engine::App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(
        engine::EventListenerBack::create([&] { return ++screen, true; }), scene.get());
    engine::RefPtr<RateDialog> dialog(RateDialog::createNode());
    scene->addChild(dialog.get());
    advance(0.4f);
    EXPECT_TRUE(engine::App::getInstance().getEventDispatcher().dispatchBack());
    EXPECT_TRUE(dialog->isClosing());
    EXPECT_EQ(screen, 0);
    // No frame runs between the two presses, so the dialog is closing but still in the scene. It
    // has to take this key as well.
    EXPECT_TRUE(engine::App::getInstance().getEventDispatcher().dispatchBack());
    EXPECT_EQ(screen, 0) << "a second quick press is the closing dialog's too, or the menu would quit";
    advance(0.4f);
    EXPECT_EQ(dialog->getParent(), nullptr);
    // The dispatch still returns true, but now because the scene's listener handled the key.
    EXPECT_TRUE(engine::App::getInstance().getEventDispatcher().dispatchBack());
    EXPECT_EQ(screen, 1) << "once the dialog is gone the screen hears the key";
    EXPECT_FALSE(AppSettings::getInstance()->isAlreadyRated());
    EXPECT_EQ(events(), std::vector<std::string>{"Rate Dialog|Show Dialog|"});
}

TEST_F(DialogTest, AnOpenDialogSwallowsTouchesMeantForTheSceneBelow) {
    int below = 0;
    auto* listener = engine::TouchListener::create();
    // Returning true claims the touch, so a press that got past the dialog would raise the
    // counter.
    listener->onPress = [&](engine::Touch*, engine::Event*) { return ++below, true; };
    engine::App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener,
                                                                                           scene.get());
    engine::RefPtr<RateDialog> dialog(RateDialog::createNode());
    scene->addChild(dialog.get());
    advance(0.4f);
    auto& dispatcher = engine::App::getInstance().getEventDispatcher();
    // The point lies near a corner of the 320 by 480 window. The touch goes straight to the
    // dispatcher because no named node is meant to be hit.
    dispatcher.handleTouch(engine::EventTouch::Phase::Began, 1, engine::Vec2(10, 10));
    dispatcher.handleTouch(engine::EventTouch::Phase::Ended, 1, engine::Vec2(10, 10));
    EXPECT_EQ(below, 0);
}

TEST_F(DialogTest, ALayoutWithoutItsMembersIsLoggedAndTheDialogStillWorks) {
    // A RateDialog layout ahead of the shipped one: a title, a rate button that is no button, no
    // description, close button, content node or timelines.
    testing_support::ScratchDir folder{"ringshot-bare-dialog"};
    std::filesystem::create_directories(folder.path() + "/UI/Dialogs");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the dialog reads it.
    std::ofstream(folder.path() + "/UI/Dialogs/RateDialog.ccbi")
        << R"({"format": "ringshot-layout", "version": 1, "timelines": [], "root": {"class": "RateDialog",
              "children": [{"class": "Label", "member": "DialogTitleLabel"},
                           {"class": "Sprite", "member": "RateButton"}]}})";
    engine::Files* files = engine::Files::getInstance();
    const std::vector<std::string> saved = files->searchFolders();
    std::vector<std::string> folders = saved;
    // Folders are searched in order, so the bare layout has to stand first to win over the shipped
    // one.
    folders.insert(folders.begin(), folder.path() + "/");
    files->setSearchFolders(folders);
    LogCapture log;
    engine::RefPtr<RateDialog> dialog(RateDialog::createNode());
    // The layout is read while the node is created, so the usual folders can return at once. This
    // also comes before the assertion, so a failure there cannot leave the bare layout in place
    // for later tests.
    files->setSearchFolders(saved);
    ASSERT_NE(dialog, nullptr);
    for (const char* missing : {"DescriptionLabel", "Close", "ContentNode"})
        EXPECT_EQ(log.count(std::string("has no member \"") + missing + "\"; it is left out"), 1u) << missing;
    EXPECT_EQ(log.count("has no member \"RateButton\""), 0u) << "present, though of the wrong kind";
    scene->addChild(dialog.get());
    frames(2);
    // Called directly, because the layout's "RateButton" is a sprite and cannot be pressed.
    dialog->openAppStorePage();
    frames(2);
    EXPECT_TRUE(AppSettings::getInstance()->isAlreadyRated());
    EXPECT_EQ(dialog->getParent(), nullptr) << "without a Dismiss timeline the dialog leaves at once";
}

// [SECTION] Cross-promotion dialog

std::shared_ptr<CrossPromoKit::AppInfo> promotedApp() {
    engine::VariantMap fields;
    fields.set("entry_id", "glyphdrop");
    fields.set("name", "Glyph Drop");
    fields.set("about", "Catch the falling letters.");
    fields.set("android_package_name", "com.veltrix.glyphdrop");
    // The entry gives a market link, while the button test expects the opener to receive the https
    // store page with the same package id.
    fields.set("android_store_url", "market://details?id=com.veltrix.glyphdrop");
    // The second argument is the base for the images: with the entry id it gives
    // ".../promo/glyphdrop/banner.png", which the button test compares.
    return std::make_shared<CrossPromoKit::AppInfo>(fields, "http://api.test.invalid/promo");
}

// One row of the table: the case name, the node to tap, and whether that tap leads to the store.
// The flag sets both the expected event and the expected log line.
struct CrossPromoButtonCase {
    const char* name;
    const char* button;
    bool opensStore;
};

const CrossPromoButtonCase CROSS_PROMO_BUTTONS[] = {
    {"PlayButton", "PlayButton", true},
    {"Banner", "TouchArea", true},
    {"Close", "Close", false},
};

// Takes its setup from DialogTest and its row from the parameter, so SetUp and TearDown run around
// each row separately.
class CrossPromoButtons : public DialogTest, public ::testing::WithParamInterface<CrossPromoButtonCase> {};

TEST_P(CrossPromoButtons, OpenTheStoreAndReportOrOnlyClose) {
    CrossPromoDialog* dialog = CrossPromoDialog::createNodeWithApp(promotedApp());
    ASSERT_NE(dialog, nullptr);
    engine::RefPtr<CrossPromoDialog> keep(dialog);
    // Texts and image address are already set here, before the dialog joins a scene.
    EXPECT_EQ(dialog->getNameLabel()->getString(), "Glyph Drop");
    EXPECT_EQ(dialog->getDescriptionLabel()->getString(), "Catch the falling letters.");
    EXPECT_EQ(dialog->getImage()->getImageUrl(), "http://api.test.invalid/promo/glyphdrop/banner.png");
    scene->addChild(dialog);
    advance(0.4f);
    EXPECT_FALSE(dialog->getDialogTitleLabel()->getString().empty());
    LogCapture log;
    tap(dialog, GetParam().button);
    std::vector<std::string> expected{"Cross Promo|Show Dialog|glyphdrop"};
    if (GetParam().opensStore) expected.push_back("Cross Promo|View From Dialog|glyphdrop");
    EXPECT_EQ(events(), expected);
    // Comparing with the flag checks both directions: the link has to be logged for the play
    // button and the banner, and must be absent for the close button.
    EXPECT_EQ(
        log.contains(
            "URL opener: would open https://play.google.com/store/apps/details?id=com.veltrix.glyphdrop"),
        GetParam().opensStore);
    advance(0.4f);
    EXPECT_EQ(dialog->getParent(), nullptr);
}

// The case name becomes the end of the test's name. Google Test accepts letters, digits and
// underscores there and needs the names to differ, which a new row has to respect.
INSTANTIATE_TEST_SUITE_P(Table, CrossPromoButtons, ::testing::ValuesIn(CROSS_PROMO_BUTTONS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, ACrossPromoDialogWithoutItsMembersOrAppLogsAndCarriesOn) {
    // create() makes the node without its layout, so it has neither labels nor an app. Both calls
    // on it have to return without using them.
    engine::RefPtr<CrossPromoDialog> bare(CrossPromoDialog::create());
    LogCapture log;
    bare->setupWithApp();
    EXPECT_TRUE(log.contains("WARNING: CrossPromoDialog: no app to show"));
    bare->openAppStorePage();
    // The factory refuses a missing app by returning null, so its callers have to check the result
    // before adding it to a scene.
    EXPECT_EQ(CrossPromoDialog::createNodeWithApp(nullptr), nullptr);
    EXPECT_TRUE(log.contains("WARNING: CrossPromoDialog: no app to promote; the dialog is not shown"));
    EXPECT_TRUE(events().empty());
}

// [SECTION] Offers at the end of a level

class OffersTest : public DialogTest {
protected:
    void SetUp() override {
        // The base goes first: it moves storage to the scratch directory, and the level and the
        // played scenes below should be counted there.
        DialogTest::SetUp();
        PostLevelOffers::resetRun();
        // Replaces the random draw with the fixed number in `draw` and counts how often it is
        // asked for. Tests change `draw` between calls to win or lose an offer.
        PostLevelOffers::setDraw([this] { return ++draws, draw; });
        GameManager::getInstance()->setCurrentLevel(12);
        // Every level started counts: play up to ten of them.
        while (GameScene::getPlayedCount() < 10) engine::RefPtr<engine::Scene>(GameScene::createScene(false));
        // Reports no game as installed, so the catalogue entries remain candidates for the offer.
        CrossPromoKit::getInstance()->setInstalledCheck([](const std::string&) { return false; });
        menu = engine::Scene::create();
    }
    void TearDown() override {
        // The draw function holds a pointer to this fixture and has to go before the fixture does.
        PostLevelOffers::setDraw(nullptr);
        PostLevelOffers::resetRun();
        CrossPromoKit::getInstance()->setInstalledCheck(nullptr);
        DialogTest::TearDown();
    }
    template <typename DialogClass>
    int count() {
        // Counts direct children of the menu by their real type. The offers add their dialogs to
        // the menu itself, so deeper levels are not searched.
        int found = 0;
        for (engine::Node* child : menu->getChildren())
            if (dynamic_cast<DialogClass*>(child)) ++found;
        return found;
    }
    long draw = 5;
    int draws = 0;
    engine::RefPtr<engine::Scene> menu;
};

TEST_F(OffersTest, TheRateDialogIsOfferedOncePerRunAndNeverOnceRated) {
    draw = 133;  // 33 in 100: outside the 33 chances
    EXPECT_FALSE(GameScene::showRateDialog(menu.get()));
    // 132 leaves 32 when divided by 100, the last of the winning remainders 0 to 32, while 133
    // above leaves 33 and just misses.
    draw = 132;
    EXPECT_TRUE(GameScene::showRateDialog(menu.get()));
    EXPECT_EQ(count<RateDialog>(), 1);
    EXPECT_FALSE(GameScene::showRateDialog(menu.get())) << "once per run";
    // Lifts the once-per-run limit while the draw stays a winning one, so the refusal below can
    // come from the rated mark alone.
    PostLevelOffers::resetRun();
    AppSettings::getInstance()->setGameRated();
    EXPECT_FALSE(GameScene::showRateDialog(menu.get()));
    EXPECT_EQ(count<RateDialog>(), 1);
    EXPECT_EQ(draws, 4) << "every offer draws first, whatever follows";
}

TEST_F(OffersTest, TheCrossPromotionDialogShowsAGameNotInstalledAndMovesTheThreshold) {
    // Fills the five fields of an entry. Apart from the store address they share the value
    // "orbit2", since the test looks at whether the dialog appears and not at its texts.
    engine::VariantMap fields;
    for (const char* key : {"entry_id", "name", "about", "android_package_name", "android_store_url"})
        fields.set(key, std::string(key) == "android_store_url"
                            ? "https://play.google.com/store/apps/details?id=x"
                            : std::string("orbit2"));
    CrossPromoKit::getInstance()->parseData({engine::Variant(fields)});
    EXPECT_TRUE(GameScene::showCrossPromoDialog(menu.get()));
    EXPECT_EQ(count<CrossPromoDialog>(), 1);
    // SetUp has played ten levels. The first offer is granted at ten and moves the threshold to
    // twenty, so the second call is refused although its draw is the same.
    EXPECT_EQ(PostLevelOffers::getCrossPromoThreshold(), 20);
    EXPECT_FALSE(GameScene::showCrossPromoDialog(menu.get()))
        << "ten levels played, the next offer needs twenty";
    EXPECT_EQ(draws, 2);
}

// [SECTION] How the dialogs sit over the menu

/// A dialog over the menu either hides a menu button or leaves it whole (none peeks out from
/// under its card), and its texts stay clear of its buttons, in both languages, on the design
/// window and on taller ones (where the menu's rows spread out).
TEST_F(DialogTest, EachDialogHidesMenuButtonsWholeOrNotAtAllAndKeepsItsTextOffItsButtons) {
    // The main menu is built from its layout in this test, which needs more node classes than the
    // two that SetUp registers.
    GameApplication::registerCustomNodeLoaders();
    LayoutButton::setSoundPlayer([](const std::string&) {});
    // Uses the catalogue from the source tree, so the real texts are measured and a new, longer
    // description can fail this test.
    std::ifstream file(std::string(RINGSHOT_SOURCE_DIR) + "/server/data/promo/info.json");
    std::stringstream catalogue;
    catalogue << file.rdbuf();
    struct Layout {
        const char* dialog;
        const char* text;    // the lowest text of the card
        const char* button;  // the button under it
        float widestGap;     // points between them at most (no empty band; the skip message has 2 or 3 lines)
    };
    const Layout layouts[] = {{"rate", "DescriptionLabel", "RateButton", 24},
                              {"cross-promo", "DescriptionLabel", "PlayButton", 24},
                              {"skip", "Message", "SkipOption1", 36}};
    for (const char* language : {"en", "ru"}) {
        Localization::getInstance()->setLanguage(language);
        // The promoted game's texts follow the language, so the catalogue is read again.
        CrossPromoKit::getInstance()->parseData(
            JsonValueConverter::fromJsonString(catalogue.str()).asVector());
        // Stops here when the catalogue is missing or empty; otherwise `longest` would stay null
        // and no cross-promotion dialog could be made.
        ASSERT_FALSE(CrossPromoKit::getInstance()->getApps().empty());
        // The promoted game with the longest description.
        std::shared_ptr<CrossPromoKit::AppInfo> longest;
        for (const auto& app : CrossPromoKit::getInstance()->getApps())
            if (!longest || app->getDesciption().size() > longest->getDesciption().size()) longest = app;
        // The width stays 320 while the height grows. With two languages, three heights and three
        // dialogs the body below runs 18 times, each time with a new menu.
        for (float height : {480.0f, 711.0f, 800.0f}) {
            engine::App::getInstance().setDesignSize(engine::Size(320, height));
            for (const Layout& layout : layouts) {
                SCOPED_TRACE(std::string(language) + " " + std::to_string(int(height)) + " " + layout.dialog);
                engine::App::getInstance().start(MainMenuScene::createScene());
                frames(1);
                MainMenuScene* menu = MainMenuScene::getRunning();
                ASSERT_NE(menu, nullptr);
                engine::Node* dialog = nullptr;
                if (layout.dialog == std::string("rate")) dialog = RateDialog::createNode();
                if (layout.dialog == std::string("skip")) dialog = SkipLevelDialog::createNode();
                if (layout.dialog == std::string("cross-promo"))
                    dialog = CrossPromoDialog::createNodeWithApp(longest);
                ASSERT_NE(dialog, nullptr);
                engine::App::getInstance().getRunningScene()->addChild(dialog);
                // 36 frames. Measured earlier, the boxes would be those of nodes still in motion.
                advance(0.6f);  // the menu's intro and the dialog's appearance are over
                const engine::Rect card = GuiUtils::getBoundingBoxInWorldSpace(find(dialog, "Panel"));
                for (const char* name : {"PlayButton", "SkipButton", "LevelsButton", "ToggleSoundButton"}) {
                    const engine::Rect below =
                        GuiUtils::getBoundingBoxInWorldSpace(menu->getChildByName(name));
                    // Only the vertical spans count, and y grows upwards. With a card from 100 to
                    // 380, a button from 120 to 160 is hidden and one from 50 to 100 is clear,
                    // while one from 90 to 130 is neither and fails, because 10 points of it would
                    // show below the card.
                    const bool hidden =
                        below.getMinY() >= card.getMinY() && below.getMaxY() <= card.getMaxY();
                    const bool clear = below.getMaxY() <= card.getMinY() || below.getMinY() >= card.getMaxY();
                    EXPECT_TRUE(hidden || clear)
                        << name << " spans " << below.getMinY() << " to " << below.getMaxY() << ", the card "
                        << card.getMinY() << " to " << card.getMaxY();
                }
                const engine::Rect text = GuiUtils::getBoundingBoxInWorldSpace(find(dialog, layout.text));
                const engine::Rect button = GuiUtils::getBoundingBoxInWorldSpace(find(dialog, layout.button));
                // The text stands above the button, so the gap is the text's lower edge minus the
                // button's upper edge. A text ending at 150 over a button reaching 130 leaves 20,
                // inside the 4 to 24 allowed for the rate dialog. An overlap gives a negative gap
                // and fails.
                EXPECT_GE(text.getMinY() - button.getMaxY(), 4) << "the text runs into the button";
                EXPECT_LE(text.getMinY() - button.getMaxY(), layout.widestGap)
                    << "an empty band above the button";
                engine::App::getInstance().reset();
                // Set again after the reset, so the next dialog is measured at the same height.
                engine::App::getInstance().setDesignSize(engine::Size(320, height));
            }
        }
    }
    // The language belongs to a shared object, so it goes back to English for the tests that
    // follow.
    Localization::getInstance()->setLanguage("en");
}

// [SECTION] Skip-level dialog

/// Seeds the generator so that the dialog's one draw offers `option` (video chance 0.1, outside
/// VKontakte countries, no share blocked).
void seedFor(Option option) {
    for (long seed = 1;; ++seed) {
        srand48(seed);
        const double draw = SkipLevelDialog::drawUniform();
        // Compares two yes-or-no answers: a draw of 0.05 suits the video, 0.5 suits the share, and
        // a mismatch moves on to the next seed. The limit 0.1 has to agree with the dialog's own
        // video chance.
        if ((draw <= 0.1) == (option == Option::RewardedVideo)) {
            // The trial has used up the first number of this seed. Seeding again rewinds the
            // generator, so the dialog draws the same number. Nothing else may draw from the
            // generator between this call and the dialog's creation.
            srand48(seed);
            return;
        }
    }
}

class SkipTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The tests count from this level: a skip moves the current level to 38, and without one
        // it stays at 37.
        GameManager::getInstance()->setCurrentLevel(37);
    }
    // Shows the dialog through its public entry, which puts it into the running scene by itself,
    // and waits until it has appeared. Seeding comes directly before, so that the draw is the
    // expected one.
    SkipLevelDialog* open(Option option) {
        seedFor(option);
        SkipLevelDialog* dialog =
            SkipLevelDialog::showWithCompletion([this](bool skipped) { results.push_back(skipped); });
        // ASSERT_NE needs a function returning void, so a null dialog is reported here and
        // returned by hand on the next line.
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return nullptr;
        // Keeps the dialog alive after it has closed, so that tests can still ask for its parent
        // through the plain pointer.
        kept = dialog;
        EXPECT_EQ(dialog->getSecondOption(), option);
        advance(0.4f);
        return dialog;
    }
    int current() { return GameManager::getInstance()->getCurrentLevelNumber(); }
    // Holds one entry for each call of the completion. An empty list means it was not called, and
    // two entries would reveal a double answer.
    std::vector<bool> results;
    engine::RefPtr<SkipLevelDialog> kept;
};

TEST_F(SkipTest, AWatchedVideoSkipsTheLevelAndCompletesOneSecondLater) {
    SkipLevelDialog* dialog = open(Option::RewardedVideo);
    EXPECT_EQ(events(), std::vector<std::string>{"Skip|Show Dialog|"});
    tap(dialog, "SkipOption2");
    EXPECT_TRUE(appodeal()->hasPendingRewardedVideo());
    EXPECT_EQ(music->volume, 0.0f) << "silent while the video plays";
    // The dialog closes at the press, before the video has an answer, so the result has to reach
    // the completion without the open dialog.
    EXPECT_TRUE(dialog->isClosing());

    appodeal()->completeRewardedVideo(true);
    // The skip takes effect in the answer itself, with no frame in between; only the completion is
    // delayed. The completed count goes from 0 to 37, since it covers the levels up to the skipped
    // one.
    EXPECT_EQ(current(), 38);
    EXPECT_EQ(GameManager::getInstance()->getCompletedLevelsCount(), 37);
    EXPECT_EQ(events(), (std::vector<std::string>{"Skip|Show Dialog|", "Skip|Skipped Level|37|37",
                                                  "Skip|Skipped From|RewardedVideo"}));
    EXPECT_FLOAT_EQ(music->volume, MainMenuScene::MUSIC_VOLUME);
    advance(0.9f);
    EXPECT_TRUE(results.empty()) << "the completion waits one second";
    // 54 frames have passed and 12 more make 66, beyond the 60 frames of the one-second delay.
    advance(0.2f);
    EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(SkipTest, ASkippedVideoChangesNothingAndBringsTheMusicBack) {
    SkipLevelDialog* dialog = open(Option::RewardedVideo);
    tap(dialog, "SkipOption2");
    appodeal()->completeRewardedVideo(false);
    advance(1.2f);
    // A video that was not watched still calls the completion, once and with false, so the opener
    // learns that the attempt is over.
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(current(), 37);
    EXPECT_EQ(GameManager::getInstance()->getCompletedLevelsCount(), 0);
    EXPECT_FLOAT_EQ(music->volume, MainMenuScene::MUSIC_VOLUME);
}

TEST_F(SkipTest, TwoQuickPressesSkipOneLevel) {
    SkipLevelDialog* dialog = open(Option::RewardedVideo);
    tap(dialog, "SkipOption2");
    dialog->skipForRewardedVideo();  // a second press that reached the button before it disabled
    tap(dialog, "SkipOption1");
    appodeal()->completeRewardedVideo(true);
    // The first answer used up the request. A second one has to find nothing waiting, or level 38
    // would be skipped as well.
    appodeal()->completeRewardedVideo(true);
    advance(1.2f);
    EXPECT_EQ(current(), 38);
    EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(SkipTest, AVideoAnswerThatNeverComesDoesNotKeepTheMusicSilent) {
    SkipLevelDialog* dialog = open(Option::RewardedVideo);
    tap(dialog, "SkipOption2");
    EXPECT_EQ(music->volume, 0.0f);
    // A newer rewarded request replaces the pending answer: the first video will never answer.
    appodeal()->presentRewardedVideo([](bool) {});
    // The volume returns as soon as the request is replaced, without a frame and without an answer
    // from the first video.
    EXPECT_FLOAT_EQ(music->volume, MainMenuScene::MUSIC_VOLUME);
    advance(1.2f);
    // A replaced request counts neither as watched nor as refused: the completion is not called
    // and the level stays.
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(current(), 37);
}

TEST_F(SkipTest, TheResultIsDroppedWhenTheOpeningScreenIsGone) {
    SkipLevelDialog* dialog = open(Option::RewardedVideo);
    tap(dialog, "SkipOption2");
    engine::App::getInstance().show(engine::Scene::create());
    // Gives the app time to change scenes, so the screen that opened the dialog has left before
    // the answer arrives.
    frames(2);
    LogCapture log;
    appodeal()->completeRewardedVideo(true);
    advance(1.2f);
    EXPECT_EQ(current(), 38) << "the video was watched: the level is skipped all the same";
    EXPECT_TRUE(results.empty()) << "but the gone menu is not called";
    EXPECT_TRUE(
        log.contains("SkipLevelDialog: the screen that opened the dialog is gone; the result is dropped"));
}

TEST_F(SkipTest, CancelClosesWithoutACompletion) {
    SkipLevelDialog* dialog = open(Option::ShareFacebook);
    tap(dialog, "CancelButton");
    advance(1.5f);
    EXPECT_EQ(dialog->getParent(), nullptr);
    // Pressing the button leaves the completion uncalled, unlike a direct call of cancel(), which
    // answers false.
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(events(), std::vector<std::string>{"Skip|Show Dialog|"});
}

TEST_F(SkipTest, TheBackKeyIsTheCancelButton) {
    SkipLevelDialog* dialog = open(Option::RewardedVideo);
    EXPECT_TRUE(engine::App::getInstance().getEventDispatcher().dispatchBack());
    advance(1.5f);
    EXPECT_EQ(dialog->getParent(), nullptr);
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(appodeal()->hasPendingRewardedVideo());
}

TEST_F(SkipTest, CancelAnswersFalseAtOnceAndNothingLater) {
    SkipLevelDialog* dialog = open(Option::ShareFacebook);
    dialog->cancel();
    // Checked before a frame runs: this answer does not wait the one second that a video or share
    // result does.
    EXPECT_EQ(results, std::vector<bool>{false});
    // The second call meets a dialog that has already answered, so the list has to keep its single
    // entry.
    dialog->cancel();
    advance(1.5f);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(dialog->getParent(), nullptr);
    EXPECT_EQ(current(), 37);
}

TEST_F(SkipTest, ASuccessfulFacebookShareSkipsAndBlocksTheShareForFourDays) {
    SkipLevelDialog* dialog = open(Option::ShareFacebook);
    tap(dialog, "SkipOption2");
    facebook()->completeShare(true);
    advance(1.2f);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(current(), 38);
    EXPECT_EQ(events().back(), "Skip|Skipped From|ShareFacebook");
    EXPECT_FALSE(SkipLevelDialog::canShareTo(SkipLevelDialog::SHARE_TO_FB_KEY));
    // The next opening offers the video in the share's place, whatever the draw.
    seedFor(Option::ShareFacebook);
    // The second option is chosen while the node is created, so the dialog need not be shown to
    // check it.
    engine::RefPtr<SkipLevelDialog> next(SkipLevelDialog::createNode());
    EXPECT_EQ(next->getSecondOption(), Option::RewardedVideo);
}

TEST_F(SkipTest, EachChoiceSaysWhatItDoesAndWhatItCostsOnOneLineEach) {
    struct Case {
        const char* name;
        const char* language;
        Option second;
        int invitesUsed;
        const char* inviteCost;
        const char* secondTitle;
        const char* secondCost;
    };
    const Case cases[] = {
        {"video, no invite used", "en", Option::RewardedVideo, 0, "2 left today", "Watch a video",
         "One short ad"},
        {"Facebook share, one invite used", "en", Option::ShareFacebook, 1, "1 left today", "Facebook post",
         "One post"},
        {"invites used up", "en", Option::RewardedVideo, 2, "0 left today", "Watch a video", "One short ad"},
        {"Russian video", "ru", Option::RewardedVideo, 0, "Сегодня ещё 2", "Смотреть видео",
         "Короткая реклама"},
        {"Russian share", "ru", Option::ShareFacebook, 2, "Сегодня ещё 0", "Пост в Facebook", "Одна запись"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Localization::getInstance()->setLanguage(c.language);
        // Stores the number of invites already used. The button shows what is left of two: 0 used
        // gives "2 left today", 1 gives "1 left today" and 2 gives "0 left today".
        ExpirableValueStore::getInstance()->setValue(
            SkipLevelDialog::INVITE_FB_KEY, engine::Variant(c.invitesUsed), SkipLevelDialog::INVITE_LIFETIME);
        seedFor(c.second);
        engine::RefPtr<SkipLevelDialog> dialog(SkipLevelDialog::createNode());
        ASSERT_NE(dialog, nullptr);
        // Ends the test when the other option was drawn, since the expected title and cost belong
        // to this one.
        ASSERT_EQ(dialog->getSecondOption(), c.second);
        struct Expected {
            int option;
            const char* title;
            const char* cost;
        };
        // Kept in a named string because the loop below holds a pointer to its characters, which
        // have to last until the loop ends.
        const std::string inviteTitle = c.language == std::string("en") ? "Invite friends" : "Позвать друзей";
        for (const Expected& e :
             {Expected{1, inviteTitle.c_str(), c.inviteCost}, Expected{2, c.secondTitle, c.secondCost}}) {
            SCOPED_TRACE(e.option);
            LayoutButton* option = dialog->getOption(e.option);
            ASSERT_NE(option, nullptr);
            ASSERT_NE(option->getTitle(), nullptr);
            auto* cost = dynamic_cast<engine::Label*>(option->getChildByName("Cost"));
            ASSERT_NE(cost, nullptr);
            EXPECT_EQ(option->getTitle()->getString(), e.title);
            EXPECT_EQ(cost->getString(), e.cost);
            // Each label fits the button's width on one line.
            for (engine::Label* label : {option->getTitle(), cost}) {
                // Leaves 8 points of the button's width free: on a button 120 wide a label may
                // take up to 112.
                EXPECT_LE(label->getContentSize().width, option->getContentSize().width - 8)
                    << label->getString();
                // Detects a wrapped label by its height. At font size 10 the limit is 18, which
                // leaves room for one line with its spacing but not for two lines of about 10 or
                // more each.
                EXPECT_LT(label->getContentSize().height, label->getFontSize() * 1.8f) << label->getString();
            }
        }
    }
    Localization::getInstance()->setLanguage("en");
}

TEST_F(SkipTest, AFailedShareChangesNothing) {
    SkipLevelDialog* dialog = open(Option::ShareFacebook);
    tap(dialog, "SkipOption2");
    facebook()->completeShare(false);
    advance(1.2f);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(current(), 37);
    // The share is blocked by success alone, so after a failure the player can try again.
    EXPECT_TRUE(SkipLevelDialog::canShareTo(SkipLevelDialog::SHARE_TO_FB_KEY));
}

TEST_F(SkipTest, NothingToSkipOnceTheLastLevelIsCompletedAndCurrent) {
    GameManager* manager = GameManager::getInstance();
    const int last = manager->getLevelsCount();
    // Both conditions are set: the last level is completed and it is the current one. Being
    // current alone does not rule out a skip, as the next test shows.
    manager->setLevelCompleted(last);
    manager->setCurrentLevel(last);
    LogCapture log;
    EXPECT_FALSE(SkipLevelDialog::isSkipOffered());
    // The refusal is a null result, with no dialog put on the screen, so a caller has to be ready
    // for null.
    EXPECT_EQ(SkipLevelDialog::showWithCompletion([](bool) {}), nullptr);
    EXPECT_TRUE(
        log.contains("SkipLevelDialog: the last level is already completed; there is nothing to skip"));
}

TEST_F(SkipTest, SkippingTheLastLevelCompletesItAndLeavesItCurrent) {
    GameManager* manager = GameManager::getInstance();
    const int last = manager->getLevelsCount();
    manager->setCurrentLevel(last);
    // Runs the skip without a dialog. There is no level after the last one, so the completed count
    // reaches the end while the current level number stays within the existing levels.
    SkipLevelDialog::performLevelSkip("RewardedVideo");
    EXPECT_EQ(manager->getCompletedLevelsCount(), last);
    EXPECT_EQ(manager->getCurrentLevelNumber(), last);
}

}  // namespace
