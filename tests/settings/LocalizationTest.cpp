// Localization: choosing the language, lookups with their warning, fmt formatting that never
// throws, and the two shipped string tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Classes/R.h"
#include "Support/data/Localization.h"
#include "engine/platform/Files.h"
#include "tests/TestSupport.h"

using testing_support::LogCapture;
using testing_support::ScratchDir;

namespace {

/// Sets the available languages for one test and puts them back afterwards.
class Languages {
public:
    // The initializer copies the current list before the body replaces it, so saved_ holds what
    // the previous test left. The list is shared by the whole process, and without the copy a
    // later test would run with these codes. The resource root is set here too but is not put back
    // by the destructor.
    explicit Languages(std::vector<std::string> codes) : saved_(Localization::sAvailableLanguages) {
        Localization::sAvailableLanguages = std::move(codes);
        // Has to happen before a Localization is built, because the constructor is what reads the
        // string table. A test that wants another root must set it after creating this object, or
        // this call overrides it.
        engine::Files::getInstance()->setResourceRoot(testing_support::resourcesDir());
    }
    ~Languages() { Localization::sAvailableLanguages = saved_; }

private:
    std::vector<std::string> saved_;
};

// One row of the language table. The name becomes the suffix of the generated test's name, so it
// must be unique and made of letters, digits and underscores.
struct ChoiceCase {
    const char* name;
    std::vector<std::string> available;
    std::string preferred;
    std::string chosen;
};

class LanguageChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The list must be in place before the Localization is constructed, since the language is picked
// there. Locals are destroyed in reverse order, so the old list returns only after the
// Localization is gone.
TEST_P(LanguageChoice, PicksTheCodeOrFallsBack) {
    const ChoiceCase& c = GetParam();
    Languages languages(c.available);
    Localization localization(c.preferred);
    EXPECT_EQ(localization.getLanguage(), c.chosen);
}

// A code matches only as a whole and in the same case: "ru-RU" and "RU" both end up as "en"
// although "ru" is available. The fallback is "en" when the list has it, otherwise the first
// entry, so {"ru"} with "de" gives "ru".
INSTANTIATE_TEST_SUITE_P(
    Table, LanguageChoice,
    ::testing::Values(ChoiceCase{"russian", {"en", "ru"}, "ru", "ru"},
                      ChoiceCase{"english", {"en", "ru"}, "en", "en"},
                      ChoiceCase{"german_falls_back_to_english", {"en", "ru"}, "de", "en"},
                      ChoiceCase{"empty_code", {"en", "ru"}, "", "en"},
                      ChoiceCase{"regional_code_does_not_match", {"en", "ru"}, "ru-RU", "en"},
                      ChoiceCase{"case_sensitive", {"en", "ru"}, "RU", "en"},
                      ChoiceCase{"no_english_takes_the_first", {"ru"}, "de", "ru"}),
    [](const auto& info) { return std::string(info.param.name); });

// With nothing to choose from, the language is the empty string and the warning comes from the
// constructor, which is why the log capture starts before it. Lookups still work afterwards and
// give back the caller's default.
TEST(Localization, NoLanguagesWarnsAndLeavesTheTableEmpty) {
    Languages languages({});
    LogCapture log;
    Localization localization("ru");
    EXPECT_EQ(localization.getLanguage(), "");
    EXPECT_EQ(log.count("WARNING: no localization available."), 1u);
    EXPECT_EQ(localization.getString(R::Strings::Menu::LEVELS, "fallback"), "fallback");
}

// Each temporary loads the table of its own language, so the same key gives two different texts
// within one test.
TEST(Localization, ShippedTablesLoadPerLanguage) {
    Languages languages({"en", "ru"});
    EXPECT_EQ(Localization("en").getString(R::Strings::Menu::LEVELS), "Levels");
    EXPECT_EQ(Localization("ru").getString(R::Strings::Menu::LEVELS), "Уровни");
}

// A key path that leads to no text. The name is again the suffix of the test's name.
struct MissingCase {
    const char* name;
    std::string keyPath;
};

class MissingTexts : public ::testing::TestWithParam<MissingCase> {};

// The capture starts after construction, so it holds only what the lookup writes. Comparing the
// full list of lines proves that one failed lookup logs exactly one warning, naming both the
// language and the path. The formatted lookup takes no default and yields an empty string; it runs
// after the comparison so that its own output cannot disturb it.
TEST_P(MissingTexts, WarnWithLanguageAndKeyPathAndGiveTheDefault) {
    Languages languages({"en", "ru"});
    Localization localization("ru");
    LogCapture log;
    EXPECT_EQ(localization.getString(GetParam().keyPath, "default"), "default");
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"WARNING: Localization ru - value for keyPath " + GetParam().keyPath +
                                        " not convertible to string or doesn't exist"}));
    EXPECT_EQ(localization.getFormattedString(GetParam().keyPath, 3), "");
}

// The ways a path can miss: it stops at a group, names an absent key or group, has no components
// to follow, or tries to go on below a text.
INSTANTIATE_TEST_SUITE_P(Table, MissingTexts,
                         ::testing::Values(MissingCase{"a_group_not_a_text", "Menu"},
                                           MissingCase{"unknown_key", "Menu/NoSuchKey"},
                                           MissingCase{"unknown_group", "Nowhere/Title"},
                                           MissingCase{"empty_path", ""},
                                           MissingCase{"too_deep", "Menu/Levels/Deeper"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses a table written on the spot to show that an integer and a boolean are converted to "12" and
// "true" instead of counting as missing texts.
TEST(Localization, NumbersAndBooleansInATableComeBackAsText) {
    ScratchDir root;
    std::filesystem::create_directories(root.path() + "/Localization/en");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the Localization below opens it.
    std::ofstream(root.path() + "/Localization/en/strings.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Numbers</key><dict>
<key>Count</key><integer>12</integer><key>Flag</key><true/><key>Text</key><string>Level {} of {}</string>
</dict></dict></plist>)";
    Languages languages({"en"});
    // Comes after the Languages object, whose constructor points the root at the shipped
    // resources. The root is switched back before the first lookup, which works because the table
    // was already read during construction.
    engine::Files::getInstance()->setResourceRoot(root.path());
    Localization localization("en");
    engine::Files::getInstance()->setResourceRoot(testing_support::resourcesDir());
    EXPECT_EQ(localization.getString("Numbers/Count"), "12");
    EXPECT_EQ(localization.getString("Numbers/Flag"), "true");
    EXPECT_EQ(localization.getFormattedString("Numbers/Text", 3, 7), "Level 3 of 7");
}

// One pattern and the text expected from it; a pattern that cannot be formatted is expected back
// unchanged.
struct FormatCase {
    const char* name;
    std::string pattern;
    std::string expected;  // with the arguments 7 and "x" where the pattern asks
};

class Formatting : public ::testing::TestWithParam<FormatCase> {};

// "Missing/Key" is in no table, so the pattern passed as the default is what gets formatted. That
// lets the rows try malformed patterns without putting them into a string table.
TEST_P(Formatting, FormatsOrReturnsThePatternUnformatted) {
    Languages languages({"en"});
    Localization localization("en");
    const FormatCase& c = GetParam();
    // Declared outside the macro so that the value assigned inside the checked statement can still
    // be compared afterwards.
    std::string result;
    EXPECT_NO_THROW(result = localization.getFormattedStringF("Missing/Key", c.pattern, 7, std::string("x")));
    EXPECT_EQ(result, c.expected);
}

// Unused arguments are no error, so "Just text" passes through. A failure returns the whole
// pattern and never a half-filled one: "{} {} {}" with two arguments does not become "7 x {}".
// "{5}" fails because only indexes 0 and 1 exist, and "{1:d}" because it asks for an integer where
// the argument is a string.
INSTANTIATE_TEST_SUITE_P(Table, Formatting,
                         ::testing::Values(FormatCase{"next_fields", "Level {} {}", "Level 7 x"},
                                           FormatCase{"fields_by_position", "{1} then {0}", "x then 7"},
                                           FormatCase{"no_fields", "Just text", "Just text"},
                                           FormatCase{"escaped_braces", "{{}} {}", "{} 7"},
                                           FormatCase{"unclosed_brace", "Level {", "Level {"},
                                           FormatCase{"stray_closing_brace", "Level }", "Level }"},
                                           FormatCase{"more_fields_than_arguments", "{} {} {}", "{} {} {}"},
                                           FormatCase{"index_out_of_range", "{5}", "{5}"},
                                           FormatCase{"wrong_type_spec", "{1:d}", "{1:d}"},
                                           FormatCase{"empty_pattern", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the pattern comes from the shipped table, so the number lands inside the sentence of each
// language.
TEST(Localization, TypedFormOfOneInteger) {
    Languages languages({"en", "ru"});
    EXPECT_EQ(Localization("en").getFormattedString(R::Strings::Share::SIMPLE_SHARE_MESSAGE, 7),
              "I just reached level 7 in Ringshot! Can you beat that?");
    EXPECT_EQ(Localization("ru").getFormattedString(R::Strings::Menu::LEVEL_NUMBER, 42), "Уровень 42");
}

// Every key the game asks for, and whether the screens format it with a level number.
struct TableKey {
    const char* keyPath;
    // True when the text must hold exactly one "{}"; false when it must hold none.
    bool formatted;
};

// Runs the same key list against both languages, so a key added to one table only, or a
// placeholder lost in translation, fails with the language and key in the message. A new key has
// to be added to this list to be covered.
TEST(StringTables, EveryKeyInBothLanguagesWithTheFieldsTheScreensFormat) {
    const std::vector<TableKey> keys = {{R::Strings::Menu::VAL, false},
                                        {R::Strings::Menu::SKIP, false},
                                        {R::Strings::Menu::LEVEL_NUMBER, true},
                                        {R::Strings::Menu::LEVELS, false},
                                        {R::Strings::Levels::VAL, false},
                                        {R::Strings::Levels::TITLE, false},
                                        {R::Strings::SkipLevelDialog::VAL, false},
                                        {R::Strings::SkipLevelDialog::CANCEL, false},
                                        {R::Strings::SkipLevelDialog::MESSAGE, false},
                                        {R::Strings::SkipLevelDialog::TITLE, false},
                                        {R::Strings::RateDialog::VAL, false},
                                        {R::Strings::RateDialog::MESSAGE, false},
                                        {R::Strings::RateDialog::BUTTON_TITLE, false},
                                        {R::Strings::RateDialog::TITLE, false},
                                        {R::Strings::CrossPromoDialog::VAL, false},
                                        {R::Strings::CrossPromoDialog::BUTTON_TITLE, false},
                                        {R::Strings::CrossPromoDialog::TITLE, false},
                                        {R::Strings::Share::VAL, false},
                                        {R::Strings::Share::SIMPLE_SHARE_MESSAGE, true},
                                        {R::Strings::Share::DIRECT_TITLE, false},
                                        {R::Strings::Share::DIRECT_MESSAGE, true},
                                        {R::Strings::LocalNotification::VAL, false},
                                        {R::Strings::LocalNotification::ACTION, false},
                                        {R::Strings::LocalNotification::MESSAGE, false},
                                        {R::Strings::Hints::VAL, false},
                                        {R::Strings::Hints::MIRT, false},
                                        {R::Strings::Hints::DOUBLE_ORBIT, false},
                                        {R::Strings::Hints::RADIUS_CHANGE, false},
                                        {R::Strings::Hints::SNIPE_THEM_OUT, false},
                                        {R::Strings::Hints::SPEED_CHANGE_BY_TAP, false},
                                        {R::Strings::Hints::TRIPLE_ORBIT, false},
                                        {R::Strings::Hints::DIRECTION_CHANGE, false},
                                        {R::Strings::Hints::FOURTH_ORBIT, false},
                                        {R::Strings::Hints::SPEED_CHANGE, false}};
    Languages languages({"en", "ru"});
    for (const char* code : {"en", "ru"}) {
        Localization localization(code);
        // Started after construction and checked at the end of the pass: a lookup that misses logs
        // a warning, so an empty log confirms that every key was found.
        LogCapture log;
        size_t groups = 0;
        for (const TableKey& key : keys) {
            const std::string text = localization.getString(key.keyPath);
            EXPECT_FALSE(text.empty()) << code << " " << key.keyPath;
            // Counts bare "{}" fields up to two, which is enough to tell one from too many. In
            // "Level {}" the first is at 6 and the search from 8 finds nothing, giving 1 + 0 = 1.
            // A field written as "{0}" is not counted.
            const size_t fields = text.find("{}") == std::string::npos
                                      ? 0
                                      : 1 + (text.find("{}", text.find("{}") + 2) != std::string::npos);
            EXPECT_EQ(fields, key.formatted ? 1u : 0u) << code << " " << key.keyPath << ": " << text;
            if (key.formatted) {
                // A text that failed to format would come back with its placeholder and without
                // the number.
                EXPECT_NE(localization.getFormattedString(key.keyPath, 57).find("57"), std::string::npos);
            }
            // Adds 1 for a path ending in "/VAL" and 0 otherwise. The list has one such entry for
            // each of its eight groups, so a new group changes the expected total below.
            groups += std::string(key.keyPath).ends_with("/VAL");
        }
        EXPECT_EQ(groups, 8u);
        EXPECT_TRUE(log.lines.empty()) << code << ": " << (log.lines.empty() ? "" : log.lines.front());
    }
}

}  // namespace
