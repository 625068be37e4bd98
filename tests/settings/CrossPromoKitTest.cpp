// The cross-promotion kit on a catalogue already in the cache: parsing and validity, the first
// check, rewards once per game, the shuffled pick, localized texts and joined URLs.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "Support/analytics/Analytics.h"
#include "Support/data/FilePath.h"
#include "Support/data/JsonValueConverter.h"
#include "Support/data/Localization.h"
#include "Support/net/FileUrlCache.h"
#include "Support/promo/CrossPromoKit.h"
#include "Support/promo/CrossPromoRewarder.h"
#include "tests/TestSupport.h"
#include "tests/settings/SettingsTestSupport.h"

using testing_support::LogCapture;
using testing_support::OfflineScratch;

namespace {

constexpr const char* BASE = "http://promo.test.invalid/apps/promo";

// Keeps one list of identifiers per call, empty lists included, so tests can check how often the
// rewarder was told as well as what it was told.
class RecordingRewarder : public CrossPromoKit::Rewarder {
public:
    void makeRewardsForInstallingCrossPromoApps(const CrossPromoKit::AppList& apps) override {
        std::vector<std::string> ids;
        for (const auto& app : apps) ids.push_back(app->getEntryIdentifier());
        calls.push_back(ids);
    }
    std::vector<std::vector<std::string>> calls;
};

// Joins the three texts of an event with bars, as in "Cross Promo|Installed|b". The overload with
// a number leaves the number out and records through the first one, so both kinds end up in the
// same list.
class RecordingProvider : public AnalyticsProvider {
public:
    void sendEvent(const std::string& c, const std::string& a, const std::string& l) override {
        events.push_back(c + "|" + a + "|" + l);
    }
    void sendEvent(const std::string& c, const std::string& a, const std::string& l, int32_t) override {
        sendEvent(c, a, l);
    }
    void trackScreenView(const std::string&) override {}
    std::vector<std::string> events;
};

// Builds a catalogue entry with the five required keys, all derived from the id: entry("a") has
// the package com.test.a and the name "Game a". The extra text is placed just before the closing
// brace, so it must begin with a comma. The id is inserted without escaping.
std::string entry(const std::string& id, const std::string& extra = "") {
    return R"({"entry_id": ")" + id + R"(", "name": "Game )" + id + R"(", "about": "About )" + id +
           R"(", "android_package_name": "com.test.)" + id +
           R"(", "android_store_url": "https://store.test/)" + id + "\"" + extra + "}";
}

// Runs the single shared kit against scratch storage, with a set standing in for the installed
// packages and a list for the opened addresses. The check looks at the set when it is called, so a
// test can "install" a game halfway through by inserting its package.
class CrossPromo : public ::testing::Test {
protected:
    void SetUp() override {
        kit()->setInstalledCheck([this](const std::string& package) { return installed.count(package) > 0; });
        kit()->setUrlOpener([this](const std::string& url) { opened.push_back(url); });
    }
    void TearDown() override {
        // The kit outlives the fixture, and its two callbacks hold a pointer to the fixture, so
        // they are cleared before the members they use are destroyed.
        kit()->setInstalledCheck(nullptr);
        kit()->setUrlOpener(nullptr);
    }
    static CrossPromoKit* kit() { return CrossPromoKit::getInstance(); }
    // Stores the text where the cache keeps the download of info.json under this base, so the kit
    // finds it as if it had been fetched earlier.
    void writeCatalogue(const std::string& base, const std::string& json) {
        std::ofstream(
            FileUrlCache::getInstance()->getFileCacheForUrl(FilePath::appendPathComponent(base, "info.json")))
            << json;
    }
    // The catalogue has to be in the cache before the kit starts, because starting reads it and
    // runs the first check on its entries.
    void start(const std::string& json, const std::string& base = BASE) {
        writeCatalogue(base, json);
        kit()->startWithBaseUrl(base, rewarder);
    }
    std::vector<std::string> ids(const CrossPromoKit::AppList& apps) {
        std::vector<std::string> result;
        for (const auto& app : apps) result.push_back(app->getEntryIdentifier());
        return result;
    }

    // Declared first, so it is set up before the other members and destroyed after them.
    OfflineScratch scratch;
    std::set<std::string> installed;
    std::vector<std::string> opened;
    // Shared with the kit, so the test can still read the recorded calls after handing it over.
    std::shared_ptr<RecordingRewarder> rewarder = std::make_shared<RecordingRewarder>();
};

// The number and the text are skipped without a word, while the object b, which lacks "about", is
// dropped with a warning. One faulty entry read twice gives the count of 2.
TEST_F(CrossPromo, KeepsValidEntriesInCatalogueOrder) {
    LogCapture log;
    start(
        "[" + entry("a") +
        R"(, 42, "text", {"entry_id": "b", "name": "B", "android_package_name": "p", "android_store_url": "u"}, )" +
        entry("c") + "]");
    EXPECT_EQ(ids(kit()->getApps()), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(log.count("Warning: find incorrect definition for app in CrossPromoKit"),
              2u);  // read twice: cache, then refresh
    EXPECT_EQ(kit()->getApps()[0]->getFields().at("android_store_url").asString(), "https://store.test/a");
}

// Leaves out one required key at a time and expects a single warning for each incomplete entry,
// wherever the gap falls in the list.
TEST_F(CrossPromo, ValidityWarnsOnceAtTheFirstMissingKey) {
    const char* keys[] = {"entry_id", "name", "about", "android_package_name", "android_store_url"};
    for (const char* missing : keys) {
        engine::VariantMap fields;
        for (const char* key : keys)
            if (std::string(key) != missing) fields.set(key, "x");
        LogCapture log;
        EXPECT_FALSE(CrossPromoKit::AppInfo(fields, BASE).isValid()) << missing;
        EXPECT_EQ(log.count("Warning: find incorrect definition for app in CrossPromoKit"), 1u) << missing;
    }
}

struct BadCatalogueCase {
    const char* name;
    std::string text;
};

class BadCatalogues : public CrossPromo, public ::testing::WithParamInterface<BadCatalogueCase> {};

// Starts with a good catalogue, overwrites the cached file with the bad text and has it read
// again. The names a and b must survive in every case, including the valid but empty array.
TEST_P(BadCatalogues, LeaveThePreviousListInPlace) {
    start("[" + entry("a") + "," + entry("b") + "]");
    ASSERT_EQ(kit()->getApps().size(), 2u);
    writeCatalogue(BASE, GetParam().text);
    // Capturing begins after the good start, so the line count covers the second read alone.
    LogCapture log;
    kit()->loadCachedAppInfos();
    EXPECT_EQ(ids(kit()->getApps()), (std::vector<std::string>{"a", "b"}));
    // What is not a catalogue at all is dropped, to be downloaded again; an empty one is kept.
    const bool unusable = std::string(GetParam().name) != "empty_array";
    EXPECT_EQ(log.count("WARNING: FileUrlCache: the cached copy of " + kit()->getInfoUrl() +
                        " is unusable (not a JSON array, or nested too deep); dropped"),
              unusable ? 1u : 0u);
    EXPECT_EQ(log.lines.size(), unusable ? 1u : 0u);
    EXPECT_EQ(FileUrlCache::getInstance()->hasCachedDataForUrl(kit()->getInfoUrl()), !unusable);
}

// The brackets are balanced and the root is an array, as a catalogue requires, so depth is the one
// reason to refuse it.
std::string overDeep() {
    return std::string(600, '[') + std::string(600, ']');
}

INSTANTIATE_TEST_SUITE_P(Table, BadCatalogues,
                         ::testing::Values(BadCatalogueCase{"empty_array", "[]"},
                                           BadCatalogueCase{"root_is_an_object", R"({"entry_id": "x"})"},
                                           BadCatalogueCase{"malformed_json", "[{"},
                                           BadCatalogueCase{"empty_file", ""},
                                           BadCatalogueCase{"garbage", "\x7f\x01 binary \xff"},
                                           BadCatalogueCase{"over_deep", overDeep()}),
                         [](const auto& info) { return std::string(info.param.name); });

// Game a is installed before the start, so the first check marks it as rewarded without an event,
// and the first makeRewards() has nothing to report. Game b is installed later: the next call
// sends one event and the call after that sends none.
TEST_F(CrossPromo, FirstCheckMarksInstalledGamesSilentlyThenRewardsEachNewInstallOnce) {
    auto provider = std::make_shared<RecordingProvider>();
    Analytics::getInstance()->addProvider(provider);
    installed = {"com.test.a"};
    writeCatalogue(BASE, "[" + entry("a") + "," + entry("b") + "]");
    kit()->startWithBaseUrl(BASE, std::make_shared<CrossPromoRewarder>());
    // The reward mark is stored under the bare entry identifier, which is why identifiers must not
    // match keys the game uses for itself.
    EXPECT_TRUE(engine::UserDefaults::getInstance()->getBoolForKey("a"));
    EXPECT_FALSE(engine::UserDefaults::getInstance()->getBoolForKey("CrPrFirstCheck", true));

    kit()->makeRewards();
    EXPECT_TRUE(provider->events.empty());
    installed.insert("com.test.b");
    kit()->makeRewards();
    kit()->makeRewards();
    EXPECT_EQ(provider->events, (std::vector<std::string>{"Cross Promo|Installed|b"}));
    EXPECT_TRUE(kit()->getApps()[1]->wasRewarded());
}

// Game b is installed after the start, so the first check does not mark it. The first call passes
// b on, and the second passes an empty list instead of being left out.
TEST_F(CrossPromo, RewarderIsToldOnEveryCallEvenWithNothingNew) {
    start("[" + entry("a") + "," + entry("b") + "]");
    installed = {"com.test.b"};
    kit()->makeRewards();
    kit()->makeRewards();
    EXPECT_EQ(rewarder->calls, (std::vector<std::vector<std::string>>{{"b"}, {}}));
}

// The start uses up the first check while no game is installed. If reading the catalogue again
// repeated that check, game a would be marked silently and its reward would be lost.
TEST_F(CrossPromo, LaterRunsDoNotRepeatTheFirstCheck) {
    start("[" + entry("a") + "]");
    installed = {"com.test.a"};
    kit()->loadCachedAppInfos();  // a later catalogue read: the first check is over
    EXPECT_FALSE(kit()->getApps()[0]->wasRewarded());
    kit()->makeRewards();
    EXPECT_EQ(rewarder->calls, (std::vector<std::vector<std::string>>{{"a"}}));
}

// Game a drops out because it was installed before the start, and game b because it is marked as
// rewarded although it is not installed. The random pick must return null for an empty choice
// instead of taking the first element.
TEST_F(CrossPromo, NoGameLeftToPromoteGivesNull) {
    installed = {"com.test.a"};
    start("[" + entry("a") + "," + entry("b") + "]");
    kit()->getApps()[1]->markRewarded();
    EXPECT_TRUE(kit()->getNotInstalledApps().empty());
    EXPECT_EQ(kit()->getRandomNotInstalledApp(), nullptr);
}

// With b installed, the candidates are a, c and d in catalogue order. If the first draw is even, a
// and c change places; if the second then leaves a remainder of 2 by 3, d stays where it is and c
// is picked.
TEST_F(CrossPromo, RandomPickShufflesWithTheSystemGenerator) {
    start("[" + entry("a") + "," + entry("b") + "," + entry("c") + "," + entry("d") + "]");
    installed = {"com.test.b"};
    for (long seed : {1L, 7L, 12345L}) {
        // Expected: for i = 1 .. n-1 swap element i with element (r mod (i + 1)).
        srand48(seed);
        std::vector<std::string> order = {"a", "c", "d"};
        for (size_t i = 1; i < order.size(); ++i)
            std::swap(order[i], order[static_cast<size_t>(lrand48()) % (i + 1)]);
        // Seeding again with the same value makes the kit draw the numbers just used for the
        // expected order. An extra draw inside the kit before its shuffle would break the match.
        srand48(seed);
        const auto picked = kit()->getRandomNotInstalledApp();
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(picked->getEntryIdentifier(), order.front()) << seed;
    }
    std::set<std::string> seen;
    // The generator continues from the last seed, so these 60 picks are the same on each run with
    // the same generator. Together they must reach all three candidates and leave out the
    // installed b.
    for (int i = 0; i < 60; ++i) seen.insert(kit()->getRandomNotInstalledApp()->getEntryIdentifier());
    EXPECT_EQ(seen, (std::set<std::string>{"a", "c", "d"}));
}

struct LocalizedCase {
    const char* name;
    std::string language;
    std::string fields;  // extra JSON members
    std::string expectedName, expectedDescription;
};

class LocalizedTexts : public CrossPromo, public ::testing::WithParamInterface<LocalizedCase> {};

// Language and language list are shared by the whole process, so both are saved first and put back
// at the end. The entry is built directly from its fields, without the validity check, which lets
// a case leave out the name and the description.
TEST_P(LocalizedTexts, PreferTheLanguageSuffix) {
    const LocalizedCase& c = GetParam();
    const auto saved = Localization::sAvailableLanguages;
    Localization::sAvailableLanguages = {"en", "ru"};
    const std::string previous = Localization::getInstance()->getLanguage();
    Localization::getInstance()->setLanguage(c.language);
    engine::Variant parsed = JsonValueConverter::fromJsonString("{" + c.fields + "}");
    CrossPromoKit::AppInfo app(parsed.asMap(), BASE);
    EXPECT_EQ(app.getName(), c.expectedName);
    EXPECT_EQ(app.getDesciption(), c.expectedDescription);
    // An empty previous language is replaced by "en" when the setting is put back.
    Localization::getInstance()->setLanguage(previous.empty() ? "en" : previous);
    Localization::sAvailableLanguages = saved;
}

// The cases follow the order of preference: the key with the language suffix, then the plain key,
// then a fixed default text. The English case shows that a suffix for another language is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, LocalizedTexts,
    ::testing::Values(
        LocalizedCase{"russian_suffix_wins", "ru",
                      R"("name": "Orbit", "name_ru": "Орбита", "about": "A", "about_ru": "Б")", "Орбита",
                      "Б"},
        LocalizedCase{"plain_key_without_suffix", "ru", R"("name": "Orbit", "about": "A")", "Orbit", "A"},
        LocalizedCase{"english_ignores_russian", "en",
                      R"("name": "Orbit", "name_ru": "Орбита", "about": "A")", "Orbit", "A"},
        LocalizedCase{"neither_gives_the_default", "ru", R"("entry_id": "x")", "Noname", "No description"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UrlCase {
    const char* name;
    std::string base;
    std::string infoUrl, bannerUrl;
};

class JoinedUrls : public CrossPromo, public ::testing::WithParamInterface<UrlCase> {};

// Both bases, with and without a final slash, must lead to the same catalogue and banner
// addresses. The cache paths are derived from those addresses, so a doubled slash would also make
// the kit look for a different file.
TEST_P(JoinedUrls, HaveNoDoubledSlashes) {
    const UrlCase& c = GetParam();
    start("[" + entry("orbit2") + "]", c.base);
    EXPECT_EQ(kit()->getInfoUrl(), c.infoUrl);
    ASSERT_EQ(kit()->getApps().size(), 1u);
    EXPECT_EQ(kit()->getApps()[0]->getUrlForResource("banner.png"), c.bannerUrl);
    EXPECT_EQ(kit()->getFullPathForCacheFile(), FileUrlCache::getInstance()->getFileCacheForUrl(c.infoUrl));
    EXPECT_EQ(kit()->getApps()[0]->getResourceLocalPath("banner.png"),
              FileUrlCache::getInstance()->getFileCacheForUrl(c.bannerUrl));
    // Having a local path does not mean that the file is there: no banner was stored in this test.
    EXPECT_FALSE(kit()->getApps()[0]->isResourceDownloaded("banner.png"));
}

INSTANTIATE_TEST_SUITE_P(Table, JoinedUrls,
                         ::testing::Values(UrlCase{"without_slash", "http://h.test.invalid/apps/promo",
                                                   "http://h.test.invalid/apps/promo/info.json",
                                                   "http://h.test.invalid/apps/promo/orbit2/banner.png"},
                                           UrlCase{"with_slash", "http://h.test.invalid/apps/promo/",
                                                   "http://h.test.invalid/apps/promo/info.json",
                                                   "http://h.test.invalid/apps/promo/orbit2/banner.png"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A complete entry hands its store address to the opener. One without the address or the package
// name logs a line instead, opens nothing and counts as not installed.
TEST_F(CrossPromo, StorePageAndMissingFields) {
    CrossPromoKit::AppInfo full(JsonValueConverter::fromJsonString(entry("a")).asMap(), BASE);
    full.showInAppStore();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store.test/a"}));

    CrossPromoKit::AppInfo bare(JsonValueConverter::fromJsonString(R"({"entry_id": "z"})").asMap(), BASE);
    LogCapture log;
    bare.showInAppStore();
    EXPECT_FALSE(bare.isInstalled());
    EXPECT_EQ(opened.size(), 1u);
    // The lines follow the order of the calls above: first the store page, then the installed
    // check.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"CrossPromoKit: undefined url for play google",
                                        "CrossPromoKit: android_package_name not provided for app z"}));
}

}  // namespace

namespace {

struct EntryIdCase {
    const char* name;
    const char* id;
    bool usable;
};

// Refused names fall into groups: keys the game stores itself, the two key shapes used by the file
// cache, and texts unfit as a plain file name. The accepted rows mark the limits: "tidalblocks"
// passes although "t1234567890" does not, and "GlyphDrop" shows that capitals alone are no reason
// to refuse.
const EntryIdCase ENTRY_ID_CASES[] = {
    {"plain name", "orbit2", true},
    {"dots dashes and underscores", "glyph-drop_v2.1", true},
    {"capitals", "GlyphDrop", true},
    {"a word starting with t", "tidalblocks", true},
    {"empty", "", false},
    {"current level key", "PramataYou", false},
    {"completed levels key", "HuricainPsi", false},
    {"volume flag", "KTVolumeEnabled", false},
    {"rated flag", "KTAlreadyRated", false},
    {"first start flag", "KTFirstStart", false},
    {"shapes flag", "ShapesEnabled", false},
    {"first check flag", "CrPrFirstCheck", false},
    {"cache date key", "1234567890.json", false},
    {"cache check time key", "t1234567890", false},
    {"path", "../progress", false},
    {"slash", "a/b", false},
    {"leading dot", ".hidden", false},
    {"space", "a b", false},
    {"too long", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
};

class EntryIdentifier : public ::testing::TestWithParam<EntryIdCase> {};

TEST_P(EntryIdentifier, IsAPlainNameThatIsNoneOfTheGamesOwnKeys) {
    EXPECT_EQ(CrossPromoKit::isUsableEntryIdentifier(GetParam().id), GetParam().usable);
}

// The case names contain spaces, which test names may not, so they go through caseName() first.
INSTANTIATE_TEST_SUITE_P(Table, EntryIdentifier, ::testing::ValuesIn(ENTRY_ID_CASES),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

// A reward mark for this entry would be written under the same key as the stored number and
// replace the 37. The entry therefore has to be refused before the first check sees it, while its
// valid neighbour a is still listed.
TEST_F(CrossPromo, AnEntryNamedAfterTheProgressKeyIsRefusedAndProgressStays) {
    engine::UserDefaults::getInstance()->setIntegerForKey("PramataYou", 37);
    installed.insert("com.test.PramataYou");  // the first check would mark it rewarded
    LogCapture log;
    start("[" + entry("PramataYou") + ", " + entry("a") + "]");
    EXPECT_EQ(ids(kit()->getApps()), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(log.contains("CrossPromoKit refuses entry_id \"PramataYou\""));
    EXPECT_EQ(engine::UserDefaults::getInstance()->getIntegerForKey("PramataYou", 0), 37);
}

}  // namespace
