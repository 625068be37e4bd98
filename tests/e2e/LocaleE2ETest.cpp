// The real program on comma-decimal desktops (ru_RU and de_DE write 1,5 for one and a half; the
// JVM puts the process in the user's locale at start): the menu looks exactly as in the C locale,
// and progress won there is stored and read back unchanged. The locales come from the suite's
// set-up (scripts/make-test-locales, RINGSHOT_LOCALE_DIR).
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/TestSupport.h"
#include "tests/e2e/E2ESupport.h"

namespace {

using namespace e2e;

std::string localeDir() {
    const char* dir = std::getenv("RINGSHOT_LOCALE_DIR");
    return dir ? dir : buildDir() + "/locales";
}

/// The start of a command that runs the program in the locale set by `assignments` (for
/// example "LC_ALL=de_DE.UTF-8"), with no other locale variable from the test's own environment,
/// and with the developer lines the checks look for.
std::string inLocale(const std::string& assignments) {
    return "env -u LANG -u LANGUAGE -u LC_ALL -u LC_NUMERIC -u LC_MESSAGES LOCPATH='" + localeDir() +
           "' RINGSHOT_API_BASE=http://127.0.0.1:9 " + VERBOSE + assignments + " ";
}

/// The locale exists under the suite's LOCPATH and writes a decimal comma, so a run in it really
/// is a run on such a desktop (a missing locale would silently leave the C one).
void expectCommaLocale(const char* name) {
    setenv("LOCPATH", localeDir().c_str(), 1);
    locale_t locale = newlocale(LC_ALL_MASK, name, locale_t(nullptr));
    unsetenv("LOCPATH");
    ASSERT_NE(locale, locale_t(nullptr)) << name << " is missing from " << localeDir();
    EXPECT_STREQ(nl_langinfo_l(RADIXCHAR, locale), ",") << name;
    freelocale(locale);
}

using testing_support::readFile;

TEST(LocaleE2ETest, TheMenuUnderACommaLocaleIsPixelIdenticalToTheCLocales) {
    expectCommaLocale("ru_RU.UTF-8");
    testing_support::ScratchDir cData("e2e-locale-c"), ruData("e2e-locale-ru");
    const std::string arguments = std::string(COMMON) + " --show menu --frames 60 --screenshot ";
    const ProgramRun c =
        runRingshot(arguments + cData.file("menu.png") + " --data-dir " + cData.path(), inLocale("LC_ALL=C"));
    const ProgramRun ru = runRingshot(arguments + ruData.file("menu.png") + " --data-dir " + ruData.path(),
                                      inLocale("LC_NUMERIC=ru_RU.UTF-8"));
    ASSERT_EQ(c.status, 0) << c.output;
    ASSERT_EQ(ru.status, 0) << ru.output;
    EXPECT_EQ(ru.output.find("Layout error"), std::string::npos) << ru.output;
    EXPECT_NE(ru.output.find("MainMenuScene: the play button opens level 1"), std::string::npos) << ru.output;

    const engine::Image cShot = loadShot(cData.file("menu.png"));
    const engine::Image ruShot = loadShot(ruData.file("menu.png"));
    keepForLooking(ruData.file("menu.png"), "menu-ru_RU.png");
    ASSERT_EQ(ruShot.getWidth(), cShot.getWidth());
    ASSERT_EQ(ruShot.getHeight(), cShot.getHeight());
    size_t differing = 0;
    for (size_t i = 0; i < cShot.getPixels().size(); i += 4)
        differing += !std::equal(&cShot.getPixels()[i], &cShot.getPixels()[i] + 4, &ruShot.getPixels()[i]);
    EXPECT_EQ(differing, 0u) << "pixels that differ from the C locale's menu";
}

TEST(LocaleE2ETest, ALevelWonUnderAGermanLocaleIsStoredAndReadBackTheSame) {
    expectCommaLocale("de_DE.UTF-8");
    testing_support::ScratchDir data("e2e-locale-de");
    // A stored fraction, which the game reads at launch and writes back with its progress.
    ASSERT_TRUE(defaultsIn(data.path())->setDoubleForKey("ratio", 0.1));
    const std::string german = inLocale("LC_ALL=de_DE.UTF-8");
    const ProgramRun won = runRingshot(
        std::string(COMMON) + " --data-dir " + data.path() + " --level 1 --autoplay --frames 330", german);
    ASSERT_EQ(won.status, 0) << won.output;
    EXPECT_NE(won.output.find("GameScene: level 1 won"), std::string::npos) << won.output;
    const std::string stored = readFile(data.file("UserDefaults.xml"));
    EXPECT_NE(stored.find("<double key=\"ratio\" value=\"0.10000000000000001\"/>"), std::string::npos)
        << stored;

    // The next launch, in the same locale, reads it all back and carries on at level 2.
    const ProgramRun next =
        runRingshot(std::string(COMMON) + " --data-dir " + data.path() + " --frames 30", german);
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find("MainMenuScene: the play button opens level 2"), std::string::npos)
        << next.output;
    EXPECT_EQ(next.output.find("damaged"), std::string::npos) << next.output;
    EXPECT_EQ(next.output.find("Layout error"), std::string::npos) << next.output;
    auto [current, completed] = progressIn(data.path());
    EXPECT_EQ(current, 2);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(defaultsIn(data.path())->getDoubleForKey("ratio"), 0.1);
}

}  // namespace
