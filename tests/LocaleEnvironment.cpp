// Linked into every suite. With RINGSHOT_TEST_LOCALE set (the suites' second run, see
// cmake/RingshotTesting.cmake) the whole process takes that locale before any test, both the C
// library's and the C++ global one, as a desktop whose JVM or toolkit calls setlocale would
// (messages excepted), and refuses to run when the locale did not give the decimal comma it is
// there to exercise.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <string>

namespace {

class LocaleEnvironment : public testing::Environment {
public:
    void SetUp() override {
        const char* name = std::getenv("RINGSHOT_TEST_LOCALE");
        if (!name || !*name) return;
        try {
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error& error) {
            FAIL() << "the test locale \"" << name << "\" is not available (LOCPATH="
                   << (std::getenv("LOCPATH") ? std::getenv("LOCPATH") : "") << "): " << error.what();
        }
        // Messages stay English: the suites match the system's error texts.
        std::setlocale(LC_MESSAGES, "C");
        ASSERT_STREQ(std::localeconv()->decimal_point, ",")
            << "the test locale \"" << name << "\" does not write a decimal comma";
    }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new LocaleEnvironment);

}  // namespace
