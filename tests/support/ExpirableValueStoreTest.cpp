/*
 * Tests a store whose values carry an expiry moment and are kept in a file in the writable folder.
 * The fixture replaces the clock with a plain number, so tests move time by assigning it and can
 * check the exact second a value disappears. Calling load() again stands in for a restart, as it
 * replaces what is in memory with the file's content. The store is a singleton, so each test has
 * to leave it detached from its folder and clock.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Support/data/ExpirableValueStore.h"
#include "Support/data/ValueSerialization.h"
#include "engine/platform/Files.h"
#include "tests/TestSupport.h"

using engine::Variant;
using engine::VariantMap;

namespace {

// A fixed start makes each expiry an exact sum.
constexpr long kStart = 1700000000;

/// A store on a scratch writable folder with a hand-driven clock.
class ExpirableValueStoreTest : public ::testing::Test {
protected:
    // The folder must be set before load(), which reads the store's file from it; a fresh scratch
    // folder means an empty store.
    void SetUp() override {
        engine::Files::getInstance()->setWritableFolder(dir.path());
        store = ExpirableValueStore::getInstance();
        store->setTimeSource([this] { return clock; });
        store->load();
    }
    // The clock function captures this fixture and has to be removed before it is destroyed.
    // Reloading after the folder change drops the test's entries from memory.
    void TearDown() override {
        store->setTimeSource({});
        engine::Files::getInstance()->setWritableFolder("");
        store->load();
    }

    testing_support::ScratchDir dir{"ringshot-expirable"};
    ExpirableValueStore* store = nullptr;
    long clock = kStart;
};

}  // namespace

// The second write changes the value but not the expiry: it stays at 0 + 60, not 30 + 3600. The
// value is still readable at 60 itself and gone at 61.
TEST_F(ExpirableValueStoreTest, RewritingWithinTheLifetimeKeepsTheFirstExpiry) {
    store->setValue("k", Variant(1), 60);
    clock = kStart + 30;
    store->setValue("k", Variant(2), 3600);
    struct Case {
        long time;
        Variant expected;
    } cases[] = {{kStart + 30, Variant(2)},
                 {kStart + 60, Variant(2)},
                 {kStart + 61, Variant()},
                 {kStart + 4000, Variant()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time - kStart);
        clock = c.time;
        EXPECT_EQ(store->getValueForKey("k"), c.expected);
    }
    EXPECT_TRUE(store->getValueForKey("never set").isNull());
}

TEST_F(ExpirableValueStoreTest, AnExpiredKeyStartsANewLifetime) {
    store->setValue("k", Variant(1), 10);
    clock = kStart + 11;  // expired at kStart + 10
    // The old entry has expired, so this lifetime counts from now: 11 + 100 = 111, the last second
    // at which the value can be read.
    store->setValue("k", Variant(5), 100);
    clock = kStart + 111;
    EXPECT_EQ(store->getValueForKey("k"), Variant(5));
    clock = kStart + 112;
    EXPECT_TRUE(store->getValueForKey("k").isNull());
}

TEST_F(ExpirableValueStoreTest, ValuesAndExpiryMomentsSurviveARestart) {
    store->setValue("count", Variant(3), 86400);
    store->setValue("ratio", Variant(0.5f), 100);
    store->setValue("list", Variant(engine::VariantVector{Variant("a"), Variant(true)}), 100);
    // No explicit save comes before this, so setValue must already have written the file.
    store->load();  // as a fresh start would
    EXPECT_EQ(store->getValueForKey("count"), Variant(3));
    EXPECT_EQ(store->getValueForKey("ratio"), Variant(0.5));
    EXPECT_EQ(store->getValueForKey("list"), Variant(engine::VariantVector{Variant("a"), Variant(true)}));

    // Reads the file directly to pin its layout: each key maps to the absolute expiry, stored as a
    // double, and the value. Changing either name would make existing files read as expired.
    VariantMap file = ValueSerialization::valueMapFromData(
        engine::Files::getInstance()->readText(dir.file(ExpirableValueStore::STORAGE_FILE_NAME)));
    EXPECT_EQ(file.at("count"),
              Variant(VariantMap{{"expiration", Variant(static_cast<double>(kStart + 86400))},
                                 {"value", Variant(3)}}));
    EXPECT_EQ(store->getFullFilePath(), dir.file(ExpirableValueStore::STORAGE_FILE_NAME));
    clock = kStart + 101;
    EXPECT_TRUE(store->getValueForKey("ratio").isNull());
    EXPECT_EQ(store->getValueForKey("count"), Variant(3));
}

// An entry needs both a numeric expiry and a value. The one without a value expires far beyond the
// test clock, so time is not what makes it null.
TEST_F(ExpirableValueStoreTest, EntriesThisStoreCannotHaveWrittenReadAsExpired) {
    std::ofstream(dir.file(ExpirableValueStore::STORAGE_FILE_NAME)) << ValueSerialization::dataForValueMap({
        {"scalar", Variant(4)},
        {"no expiry", Variant(VariantMap{{"value", Variant(1)}})},
        {"no value", Variant(VariantMap{{"expiration", Variant(1e12)}})},
        {"text expiry", Variant(VariantMap{{"expiration", Variant("never")}, {"value", Variant(1)}})},
    });
    store->load();
    EXPECT_TRUE(store->getValueForKey("scalar").isNull());
    EXPECT_TRUE(store->getValueForKey("no expiry").isNull());
    EXPECT_TRUE(store->getValueForKey("no value").isNull());
    EXPECT_TRUE(store->getValueForKey("text expiry").isNull());
    // A malformed entry does not block its key; a new write replaces it.
    store->setValue("scalar", Variant(9), 5);
    EXPECT_EQ(store->getValueForKey("scalar"), Variant(9));

    // Content that is empty, unparsable or not a dictionary gives an empty store without a log
    // line, and the 9 written above does not survive the load.
    for (const char* content : {"", "garbage <<", "<plist><array/></plist>"}) {
        SCOPED_TRACE(content);
        std::ofstream(dir.file(ExpirableValueStore::STORAGE_FILE_NAME)) << content;
        testing_support::LogCapture log;
        store->load();
        EXPECT_TRUE(store->getValueForKey("scalar").isNull());
        EXPECT_TRUE(log.lines.empty());
    }
}
