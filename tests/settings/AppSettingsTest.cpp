// Settings: the merge rules, the protected keys, the cached copy at start-up, readers' defaults,
// numbers given as strings, and the shipped files.
#include <gtest/gtest.h>

#include <fstream>

#include "Classes/R.h"
#include "Support/data/JsonValueConverter.h"
#include "Support/jni/AppUtils.h"
#include "Support/net/AppSettings.h"
#include "Support/net/FileUrlCache.h"
#include "engine/base/NumberText.h"
#include "tests/settings/SettingsTestSupport.h"

using testing_support::LogCapture;
using testing_support::OfflineScratch;

namespace {

// Not on the API host, so the refresh at construction answers at once from the cache alone.
constexpr const char* REMOTE_URL = "http://elsewhere.test.invalid/apps/com.example.android.json";

// Builds settings from a shipped file written into the scratch directory. Construction also reads
// the cached copy for REMOTE_URL, so a test that wants one must write it before calling this.
std::unique_ptr<BaseAppSettings> settingsFrom(const OfflineScratch& scratch, const std::string& shipped) {
    return std::make_unique<BaseAppSettings>(REMOTE_URL, scratch.write("shipped.json", shipped));
}

// Merging is shallow: an incoming top-level key replaces the old map instead of being combined
// with it. The shipped count of 3 therefore disappears when the remote ads_settings holds just the
// interval, and the reader falls back to its default of 5.
TEST(BaseAppSettings, RefreshReplacesAWholeTopLevelMap) {
    OfflineScratch scratch;
    auto settings = settingsFrom(
        scratch,
        R"({"ads_settings": {"interstitial_min_events_count": 3, "min_interval_b_interstitials": 30}})");
    EXPECT_EQ(settings->getInterstitialMinEventsCount(), 3);
    LogCapture log;
    // The second argument says whether the file is trusted. With false the protected keys are
    // filtered out, but ads_settings is not one of them and gets through.
    settings->loadFromFile(
        scratch.write("remote.json", R"({"ads_settings": {"min_interval_b_interstitials": 90}})"), false);
    EXPECT_EQ(settings->getInterstitialMinEventsCount(), 5);
    EXPECT_EQ(settings->getValueForKeyPath({"ads_settings", "min_interval_b_interstitials"}).asDouble(),
              90.0);
    // Comparing the whole log also shows that a single merge took place and that no other key was
    // reported.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Merge keys into settings:", "  ads_settings"}));
}

class ProtectedKeys : public ::testing::TestWithParam<std::string> {};

// The same remote file is loaded twice, first untrusted and then trusted, so the flag alone
// explains the different results. The unprotected rate_url travels with the protected key to show
// that filtering drops single keys and not the whole file.
TEST_P(ProtectedKeys, KeepTheirValueWhenUntrustedAndChangeWhenTrusted) {
    const std::string key = GetParam();
    OfflineScratch scratch;
    // For the parameter admob this gives {"admob": {"id": "shipped"}, "rate_url": "old"}.
    auto settings = settingsFrom(scratch, R"({")" + key + R"(": {"id": "shipped"}, "rate_url": "old"})");
    const std::string remote =
        scratch.write("remote.json", R"({")" + key + R"(": {"id": "remote"}, "rate_url": "new"})");
    LogCapture log;
    settings->loadFromFile(remote, false);
    EXPECT_EQ(settings->getStringValueForKeyPath({key, "id"}), "shipped");
    EXPECT_EQ(settings->getRateUrl(), "new");
    // The log names the keys that were accepted; the protected key that was held back leaves no
    // line of its own.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Merge keys into settings:", "  rate_url"}));
    settings->loadFromFile(remote, true);
    EXPECT_EQ(settings->getStringValueForKeyPath({key, "id"}), "remote");
}

// These names are written out here instead of being taken from PROTECTED_REMOTE_KEYS, so a key
// added to the class needs a row here to have its behaviour tested.
INSTANTIATE_TEST_SUITE_P(Table, ProtectedKeys,
                         ::testing::Values("admob", "chartboost", "adcolony", "unityads", "cross_promo",
                                           "analytics", "social"));

// The vectors are compared element by element, so a reordered list fails as well as a longer or
// shorter one.
TEST(BaseAppSettings, ProtectedKeyListIsTheSevenKeys) {
    EXPECT_EQ(BaseAppSettings::PROTECTED_REMOTE_KEYS,
              (std::vector<std::string>{"admob", "chartboost", "adcolony", "unityads", "cross_promo",
                                        "analytics", "social"}));
}

// Start-up layers the cached copy over the shipped file. The analytics map is a protected key and
// still comes from the cache, unlike in an untrusted loadFromFile, while share_url, which the
// cached copy lacks, keeps its shipped value.
TEST(BaseAppSettings, CachedCopyFromAnEarlierRunWinsAtStartUp) {
    OfflineScratch scratch;
    const std::string cached = FileUrlCache::getInstance()->getFileCacheForUrl(REMOTE_URL);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the settings read it.
    std::ofstream(cached) << R"({"analytics": {"flurry_key": "cached"}, "rate_url": "cached-rate"})";
    auto settings =
        settingsFrom(scratch, R"({"analytics": {"flurry_key": "shipped"}, "share_url": "shipped-share"})");
    EXPECT_EQ(settings->getStringValueForKeyPath({"analytics", "flurry_key"}), "cached");
    EXPECT_EQ(settings->getRateUrl(), "cached-rate");
    EXPECT_EQ(settings->getShareUrl(), "shipped-share");
}

// Wraps the inner text in a number of opening and closing pieces: nested("[", "", "]", 3) gives
// "[[[]]]". A depth of 0 returns the inner text unchanged.
std::string nested(const std::string& open, const std::string& inner, const std::string& close, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

struct UnusableCopyCase {
    const char* name;
    std::string content;
};

class UnusableCachedCopies : public ::testing::TestWithParam<UnusableCopyCase> {};

// A cached copy that cannot serve as settings must not spoil start-up: the shipped value is used,
// one warning is logged, and the file and both of its date entries are removed. Leaving the dates
// behind would make the missing copy look recently fetched and hold back the next download.
TEST_P(UnusableCachedCopies, AreDroppedWithOneLineAndTheirDatesForgotten) {
    OfflineScratch scratch;
    FileUrlCache* cache = FileUrlCache::getInstance();
    const std::string cached = cache->getFileCacheForUrl(REMOTE_URL);
    // Binary mode writes the bytes of the case exactly as given.
    std::ofstream(cached, std::ios::binary) << GetParam().content;
    // Dated as fresh, so only dropping the copy brings a new download.
    const std::string name = cache->getFileNameForUrl(REMOTE_URL);
    engine::UserDefaults::getInstance()->setStringForKey(name, "4000000000");
    engine::UserDefaults::getInstance()->setStringForKey(FileUrlCache::getCheckTimeKey(name), "4000000000");
    // The capture has to begin before construction, because that is when the cached copy is read
    // and dropped.
    LogCapture log;
    auto settings = settingsFrom(scratch, R"({"rate_url": "shipped"})");
    EXPECT_EQ(settings->getRateUrl(), "shipped");
    // The general count and the exact text are checked together: the first rules out further
    // warnings, the second shows that the single one is the expected message.
    EXPECT_EQ(log.count("WARNING"), 1u);
    EXPECT_EQ(log.count(std::string("WARNING: FileUrlCache: the cached copy of ") + REMOTE_URL +
                        " is unusable (not a JSON object, or nested too deep); dropped, it is fetched again at "
                        "the next check"),
              1u)
        << (log.lines.empty() ? "" : log.lines.front());
    EXPECT_FALSE(cache->hasCachedDataForUrl(REMOTE_URL));
    // The date is stored under the cache file's name and the check time under a key derived from
    // that name, so both have to go.
    EXPECT_FALSE(engine::UserDefaults::getInstance()->hasKey(name));
    EXPECT_FALSE(engine::UserDefaults::getInstance()->hasKey(FileUrlCache::getCheckTimeKey(name)));
}

// The cases fail for different reasons: the array is valid JSON with the wrong root, the empty one
// is a file that exists with no content, and the last two are well formed but too deep. In
// over_deep_arrays the root is an object, so its 5000 nested arrays are what rules it out. The
// lambda turns the case names into test names, which must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, UnusableCachedCopies,
    ::testing::Values(UnusableCopyCase{"garbage", "\x01\xfe garbage {"}, UnusableCopyCase{"empty", ""},
                      UnusableCopyCase{"array", "[1, 2]"},
                      UnusableCopyCase{"over_deep", nested("{\"a\": ", "1", "}", 600)},
                      UnusableCopyCase{"over_deep_arrays", "{\"a\": " + nested("[", "", "]", 5000) + "}"}),
    [](const auto& info) { return std::string(info.param.name); });

// With nothing loaded yet there is no earlier value to protect, so the analytics and social maps
// enter although both keys are protected. The capture starts before construction to show that this
// first load writes no merge lines.
TEST(BaseAppSettings, FirstLoadIsTakenWholeWithoutFilteringOrLog) {
    OfflineScratch scratch;
    LogCapture log;
    auto settings =
        settingsFrom(scratch, R"({"analytics": {"flurry_key": "k"}, "social": {"vk_app_id": "1"}})");
    EXPECT_EQ(settings->getStringValueForKeyPath({"social", "vk_app_id"}), "1");
    EXPECT_FALSE(log.contains("Merge keys"));
}

// An empty fileName means that no file is written, and the content is then ignored.
struct BadFileCase {
    const char* name;
    const char* fileName;
    const char* content;
};

class BadSettingsFiles : public ::testing::TestWithParam<BadFileCase> {};

// A file that cannot be read counts as an empty map: the merge still writes its heading but lists
// no keys, and the settings loaded earlier stay as they were.
TEST_P(BadSettingsFiles, GiveAnEmptyMapAndOnlyTheMergeLine) {
    OfflineScratch scratch;
    auto settings = settingsFrom(scratch, R"({"rate_url": "kept"})");
    LogCapture log;
    // The missing-file case needs a path in the scratch directory at which nothing was created;
    // the others write their bad content first.
    const std::string path = std::string(GetParam().fileName).empty()
                                 ? scratch.dir().file("missing.json")
                                 : scratch.write(GetParam().fileName, GetParam().content);
    settings->loadFromFile(path, false);
    EXPECT_EQ(settings->getRateUrl(), "kept");
    // One entry means that rate_url is all there is, so nothing from the bad file slipped in
    // beside it.
    EXPECT_EQ(settings->getSettings().size(), 1u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Merge keys into settings:"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadSettingsFiles,
    ::testing::Values(BadFileCase{"missing_file", "", ""},
                      BadFileCase{"json_that_does_not_parse", "broken.json", "{\"rate_url\": "},
                      BadFileCase{"json_root_is_an_array", "array.json", "[1, 2]"},
                      BadFileCase{"plist_that_is_not_a_plist", "broken.plist", "not xml"}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings start from an empty object, so the value read at the end can have come from nowhere
// but the plist. Since rate_url is not a protected key, the trusted flag does not decide the
// result.
TEST(BaseAppSettings, NonJsonFilesAreReadAsPlistMaps) {
    OfflineScratch scratch;
    auto settings = settingsFrom(scratch, "{}");
    settings->loadFromFile(scratch.write("settings.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>rate_url</key><string>from-plist</string></dict></plist>)"),
                           true);
    EXPECT_EQ(settings->getRateUrl(), "from-plist");
}

// One setting together with the text its reader should give in two situations. Turning each result
// into text lets a single test body compare numbers, booleans and strings.
struct ReaderCase {
    const char* name;
    std::function<std::string(const BaseAppSettings&)> read;
    std::string withNoFile;
    std::string fromStrings;  // the same key given as a string in the file
};

// Six significant digits keep the expected texts short: 75.0 becomes "75" and 12.5 stays "12.5".
std::string number(double value) {
    return engine::formatSignificant(value, 6);  // "%g"
}

class Readers : public ::testing::TestWithParam<ReaderCase> {};

// Reads each setting twice: from an object whose shipped file does not exist, and from one whose
// file holds the value in another type where conversion matters. Nothing is cached in the scratch
// directory, so the first object has no source at all.
TEST_P(Readers, DefaultWithoutAFileAndConvertStrings) {
    OfflineScratch scratch;
    const ReaderCase& c = GetParam();
    BaseAppSettings empty(REMOTE_URL, scratch.dir().file("no-such-file.json"));
    EXPECT_EQ(c.read(empty), c.withNoFile);
    // Types are swapped on purpose: numbers and booleans are given as strings, while rate_url and
    // vk_app_id are numbers where text is expected. The appodeal map has no app_id, which tests a
    // missing key inside a map that exists.
    auto strings = settingsFrom(scratch, R"({
        "appodeal": {"video_chance": "0.25"},
        "ads_settings": {"interstitial_min_events_count": "3", "min_interval_b_interstitials": "75",
                         "min_interval_from_app_launch": "12.5"},
        "ads_on_victory": "true", "skip_for_video_chance": "0.5", "skips_per_day_for_invite": "7",
        "rate_url": 12, "share_url": "s", "game_center": {"main_leaderboard": "lb"},
        "cross_promo": {"source_url": "u"}, "analytics": {"google_analytics_id": "g", "flurry_key": "f"},
        "social": {"vk_app_id": 99, "facebook_invite_link": "fb"}, "appodeal_app": {}
    })");
    EXPECT_EQ(c.read(*strings), c.fromStrings);
}

// The key path is captured by value because the returned reader is stored in the test table and
// runs long after this function has returned.
auto pathString(std::vector<std::string> keys) {
    return [keys](const BaseAppSettings& s) { return s.getStringValueForKeyPath(keys); };
}
// Makes a reader for settings that are looked up by path. The fallback comes from the table row
// and is used when the path gives Null, so the empty-file result of such a row shows that a
// missing path reads as Null, not that the settings class holds that default.
template <typename Convert>
auto pathValue(std::vector<std::string> keys, std::string fallback, Convert convert) {
    return [keys, fallback, convert](const BaseAppSettings& s) {
        const engine::Variant value = s.getValueForKeyPath(keys);
        return value.isNull() ? fallback : convert(value);
    };
}

// Rows that call a getter, such as video_chance with its default of -1, test the defaults of the
// class itself; rows built with pathValue supply their own. In map_as_string_is_empty the key
// exists but holds a map, which reads as empty text and not as some rendering of its contents.
INSTANTIATE_TEST_SUITE_P(
    Table, Readers,
    ::testing::Values(
        ReaderCase{"video_chance",
                   [](const BaseAppSettings& s) { return number(s.getAppodealVideoChance()); }, "-1", "0.25"},
        ReaderCase{"interstitial_min_events_count",
                   [](const BaseAppSettings& s) { return std::to_string(s.getInterstitialMinEventsCount()); },
                   "5", "3"},
        ReaderCase{"min_interval_b_interstitials",
                   pathValue({"ads_settings", "min_interval_b_interstitials"}, "60",
                             [](const engine::Variant& v) { return number(v.asDouble()); }),
                   "60", "75"},
        ReaderCase{"min_interval_from_app_launch",
                   pathValue({"ads_settings", "min_interval_from_app_launch"}, "45",
                             [](const engine::Variant& v) { return number(v.asDouble()); }),
                   "45", "12.5"},
        ReaderCase{
            "ads_on_victory",
            pathValue({"ads_on_victory"}, "false",
                      [](const engine::Variant& v) { return std::string(v.asBool() ? "true" : "false"); }),
            "false", "true"},
        ReaderCase{"skip_for_video_chance",
                   pathValue({"skip_for_video_chance"}, "0.1",
                             [](const engine::Variant& v) { return number(v.asFloat()); }),
                   "0.1", "0.5"},
        ReaderCase{"skips_per_day_for_invite",
                   pathValue({"skips_per_day_for_invite"}, "2",
                             [](const engine::Variant& v) { return std::to_string(v.asInt()); }),
                   "2", "7"},
        ReaderCase{"rate_url_number_as_text", [](const BaseAppSettings& s) { return s.getRateUrl(); }, "",
                   "12"},
        ReaderCase{"share_url", [](const BaseAppSettings& s) { return s.getShareUrl(); }, "", "s"},
        ReaderCase{"source_url", pathString({"cross_promo", "source_url"}), "", "u"},
        ReaderCase{"google_analytics_id", pathString({"analytics", "google_analytics_id"}), "", "g"},
        ReaderCase{"flurry_key", pathString({"analytics", "flurry_key"}), "", "f"},
        ReaderCase{"appodeal_app_id", pathString({"appodeal", "app_id"}), "", ""},
        ReaderCase{"vk_app_id", pathString({"social", "vk_app_id"}), "", "99"},
        ReaderCase{"facebook_invite_link", pathString({"social", "facebook_invite_link"}), "", "fb"},
        ReaderCase{"map_as_string_is_empty", pathString({"game_center"}), "", ""},
        ReaderCase{"leaderboard", pathString({"game_center", "main_leaderboard"}), "", "lb"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text other than these two false forms counts as true here, so "yes" is true without being a
// recognised word.
TEST(BaseAppSettings, BooleanStringsAreFalseOnlyForZeroAndFalse) {
    OfflineScratch scratch;
    auto settings = settingsFrom(scratch, R"({"a": "0", "b": "false", "c": "yes", "d": "1"})");
    EXPECT_FALSE(settings->getValueForKey("a").asBool());
    EXPECT_FALSE(settings->getValueForKey("b").asBool());
    EXPECT_TRUE(settings->getValueForKey("c").asBool());
    EXPECT_TRUE(settings->getValueForKey("d").asBool());
}

// Constructing the object uses up the first start: the stored flag turns false at once, while the
// object that found it unset goes on answering true. The second object finds the stored false.
TEST(AppSettings, FirstStartIsTrueOnlyInTheFirstRun) {
    OfflineScratch scratch;
    const std::string shipped = scratch.write("shipped.json", "{}");
    AppSettings first(REMOTE_URL, shipped);
    EXPECT_TRUE(first.isFirstStart());
    // The fallback passed here is true, so a false answer proves that the flag was really stored.
    EXPECT_FALSE(engine::UserDefaults::getInstance()->getBoolForKey(AppSettings::FIRST_START_KEY, true));
    engine::UserDefaults::getInstance()->reload();
    AppSettings second(REMOTE_URL, shipped);
    EXPECT_FALSE(second.isFirstStart());
}

// With nothing stored, volume is on and the game is unrated. Both values are then flipped and read
// again after a reload, so they must come from the stored flags and not from fields of the
// settings object.
TEST(AppSettings, FlagsLiveInUserDefaults) {
    OfflineScratch scratch;
    AppSettings settings(REMOTE_URL,
                         scratch.write("shipped.json", R"({"game_center": {"main_leaderboard": "board"}})"));
    EXPECT_TRUE(settings.isVolumeEnabled());
    EXPECT_FALSE(settings.isAlreadyRated());
    settings.seVolumeEnabled(false);
    settings.setGameRated();
    engine::UserDefaults::getInstance()->reload();
    EXPECT_FALSE(settings.isVolumeEnabled());
    EXPECT_TRUE(settings.isAlreadyRated());
    // The raw key names are pinned because renaming one would lose the choices players have
    // already saved. The same names are among the refused entry identifiers in
    // CrossPromoKitTest.cpp and have to change there too.
    EXPECT_TRUE(engine::UserDefaults::getInstance()->getBoolForKey("KTAlreadyRated"));
    EXPECT_FALSE(engine::UserDefaults::getInstance()->getBoolForKey("KTVolumeEnabled", true));
    EXPECT_EQ(settings.getLeaderboardName(), "board");
    EXPECT_STREQ(AppSettings::ScreenshotImage, "screenshot.png");
    EXPECT_STREQ(AppSettings::CrossPromoResourceBanner, "banner.png");
}

// The base address ends in a slash and the expected result has just one before "apps", so the join
// must not add another.
TEST(AppSettings, RemoteAddressIsTheAppsPathOnTheApiBase) {
    OfflineScratch scratch;
    FileUrlCache::getInstance()->setApiBaseUrl("https://api.example.test/");
    EXPECT_EQ(AppSettings::getRemoteSettingsUrl(),
              "https://api.example.test/apps/" + AppUtils::getBundleIdentifier() + ".android.json");
}

// Every key of the schema, with the kind its reader expects.
struct SchemaKey {
    std::vector<std::string> path;
    // The exact stored type, compared without conversion.
    engine::Variant::Type type;
};

// Checks the real resource files of both platforms against one schema. Types must match exactly:
// an event count written as a string would fail here, although the reader could convert it.
TEST(ShippedSettings, HaveEveryKeyOfTheSchema) {
    using T = engine::Variant::Type;
    const std::vector<SchemaKey> schema = {{{"analytics", "google_analytics_id"}, T::String},
                                           {{"analytics", "flurry_key"}, T::String},
                                           {{"appodeal", "app_id"}, T::String},
                                           {{"appodeal", "video_chance"}, T::Double},
                                           {{"ads_settings", "interstitial_min_events_count"}, T::Integer},
                                           {{"ads_settings", "min_interval_b_interstitials"}, T::Double},
                                           {{"ads_settings", "min_interval_from_app_launch"}, T::Double},
                                           {{"ads_on_victory"}, T::Boolean},
                                           {{"cross_promo", "source_url"}, T::String},
                                           {{"social", "vk_app_id"}, T::String},
                                           {{"social", "facebook_invite_link"}, T::String},
                                           {{"skip_for_video_chance"}, T::Double},
                                           {{"skips_per_day_for_invite"}, T::Integer},
                                           {{"rate_url"}, T::String},
                                           {{"share_url"}, T::String},
                                           {{"game_center", "main_leaderboard"}, T::String},
                                           {{"admob"}, T::Map},
                                           {{"chartboost"}, T::Map},
                                           {{"adcolony"}, T::Map},
                                           {{"unityads"}, T::Map}};
    for (const char* file : {R::APP_SETTINGS_ANDROID, R::APP_SETTINGS_IOS}) {
        std::ifstream stream(testing_support::resourcesDir() + "/" + file);
        // The empty braces stand for the end-of-stream iterator, so the whole file is read.
        const std::string text((std::istreambuf_iterator<char>(stream)), {});
        const engine::Variant root = JsonValueConverter::fromJsonString(text);
        // The rest of the loop relies on a map at the root, so the test stops here if there is
        // none, leaving a later file unchecked.
        ASSERT_TRUE(root.isMap()) << file;
        for (const SchemaKey& key : schema) {
            // Walks down the path by pointer, without copying maps. When a step meets something
            // that is not a map, the pointer moves to the shared Null value, so a broken path
            // shows up as a type mismatch naming the file and the last key.
            const engine::Variant* value = &root;
            for (const std::string& part : key.path)
                value = value->isMap() ? &value->asMap().at(part) : &engine::Variant::Null;
            EXPECT_EQ(value->getType(), key.type) << file << " " << key.path.back();
        }
        EXPECT_TRUE(
            root.asMap().at("cross_promo").asMap().at("source_url").asString().starts_with("https://"))
            << file;
    }
}

}  // namespace
