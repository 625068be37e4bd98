// The URL opener: which links open (and as what), which are refused, and that the system mode
// hands the link to the opener program as one argument, with no shell in between, and none of
// the game's descriptors beyond stdin, stdout and stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "engine/platform/UrlOpener.h"
#include "tests/TestSupport.h"

using engine::UrlOpener;
using testing_support::LogCapture;
using testing_support::ScratchDir;

namespace {

// The mode and the launcher are set through static calls and outlast a test, so each test in this
// fixture or a derived one has to end by putting them back.
class UrlOpenerTest : public ::testing::Test {
protected:
    void TearDown() override {
        UrlOpener::install(UrlOpener::Mode::None);
        // A launcher left in place would answer for the SystemOpener tests, which set none and
        // expect a real program to start.
        UrlOpener::setLauncher(nullptr);
    }
};

// One row of the link table: the link as the game passes it and the address expected to open. The
// name becomes part of the test's name.
struct LinkCase {
    const char* name;
    std::string url;
    std::string opened;  // "" = refused
};

const LinkCase LINKS[] = {
    {"https", "https://example.com/rate?id=1", "https://example.com/rate?id=1"},
    {"http", "http://example.com", "http://example.com"},
    {"scheme in capitals", "HTTPS://example.com/x", "https://example.com/x"},
    {"market details", "market://details?id=com.veltrix.orbit2",
     "https://play.google.com/store/apps/details?id=com.veltrix.orbit2"},
    {"market search", "market://search?q=veltrix", "https://play.google.com/store/search?q=veltrix"},
    {"market developer", "market://dev?id=42", "https://play.google.com/store/apps/dev?id=42"},
    {"shell characters stay one argument", "https://example.com/a;b$(c)`d`|e&f",
     "https://example.com/a;b$(c)`d`|e&f"},
    {"empty", "", ""},
    {"no scheme", "example.com/rate", ""},
    {"file", "file:///etc/passwd", ""},
    {"javascript", "javascript://alert(1)", ""},
    {"intent", "intent://scan/#Intent;scheme=zxing;end", ""},
    {"ftp", "ftp://example.com/a", ""},
    {"option-like host", "https://--help", ""},
    {"no host", "https:///path", ""},
    {"credentials", "https://play.google.com@evil.example/", ""},
    {"space", "https://example.com/a b", ""},
    {"newline", "https://example.com/\nrm", ""},
    {"market without a known route", "market://launch?id=x", ""},
    {"market route without a value", "market://details?id=", ""},
    {"too long", "https://example.com/" + std::string(3000, 'a'), ""},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from UrlOpenerTest.
class UrlOpenerLinks : public UrlOpenerTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(UrlOpenerLinks, OpensOnlyAllowedLinksAsTheirWebAddress) {
    const LinkCase& link = GetParam();
    EXPECT_EQ(UrlOpener::toOpenableUrl(link.url), link.opened);

    UrlOpener::install(UrlOpener::Mode::LogOnly);
    LogCapture log;
    const UrlOpener::Result result = UrlOpener::open(link.url);
    // An assertion that stops the test, because the checks below index lines[0].
    ASSERT_EQ(log.lines.size(), 1u);
    if (link.opened.empty()) {
        EXPECT_EQ(result, UrlOpener::Result::Refused);
        EXPECT_NE(log.lines[0].find("URL opener: refused"), std::string::npos) << log.lines[0];
    } else {
        EXPECT_EQ(result, UrlOpener::Result::Opened);
        EXPECT_EQ(log.lines[0], "URL opener: would open " + link.opened);
    }
    // Matters for the "newline" row: its link printed raw would split the log entry in two.
    EXPECT_EQ(log.lines[0].find('\n'), std::string::npos);
}

// gtest accepts only letters, digits and underscores in these names, while rows such as
// "option-like host" hold spaces and hyphens, hence the pass through caseName.
INSTANTIATE_TEST_SUITE_P(Table, UrlOpenerLinks, ::testing::ValuesIn(LINKS),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

// Installs nothing itself: it relies on no opener being the starting state, which TearDown also
// restores after other tests.
TEST_F(UrlOpenerTest, WithoutAnOpenerNothingOpensAndTheLinkIsLogged) {
    LogCapture log;
    EXPECT_EQ(UrlOpener::open("https://example.com"), UrlOpener::Result::NotInstalled);
    EXPECT_TRUE(log.contains("URL opener: no opener installed for https://example.com"));
}

TEST_F(UrlOpenerTest, AFailingLauncherIsReportedAsFailed) {
    UrlOpener::install(UrlOpener::Mode::System);
    // Takes the place of starting a program, so the failure path runs without touching the system.
    UrlOpener::setLauncher([](const std::string&) { return false; });
    LogCapture log;
    EXPECT_EQ(UrlOpener::open("https://example.com"), UrlOpener::Result::Failed);
    EXPECT_TRUE(log.contains("URL opener: could not open https://example.com"));
}

/// PATH points at a folder whose xdg-open writes its arguments, one per line, to a file.
class SystemOpener : public UrlOpenerTest {
protected:
    // Puts a fake xdg-open at the front of PATH. The old PATH stays behind it because the script
    // itself needs mv, and one test's script needs ls.
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // Copied into a string because the setenv below may invalidate the pointer from getenv,
        // which is also null when PATH is unset.
        savedPath = path ? path : "";
        script = folder.file("xdg-open");
        std::ofstream(script)
            << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
               "mv \"$0.args.tmp\" \"$0.args\"\n";
        // A file made by ofstream has no execute permission, and without it the script could not
        // be started.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("PATH", (folder.path() + ":" + savedPath).c_str(), 1);
        UrlOpener::install(UrlOpener::Mode::System);
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        UrlOpenerTest::TearDown();
    }
    /// The arguments the fake opener saw (waits for it to finish, a few seconds at most).
    std::string arguments() {
        // Up to 500 waits of 10 ms, so about 5 seconds. The script writes to a temporary name and
        // renames it, so once ".args" exists it is complete. If it never appears, the result is an
        // empty string and the caller's comparison fails instead of hanging.
        for (int i = 0; i < 500 && !std::filesystem::exists(script + ".args"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(script + ".args");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    ScratchDir folder{"ringshot-opener"};
    std::string script;
    std::string savedPath;
};

TEST_F(SystemOpener, StartsXdgOpenWithTheLinkAsItsOneArgument) {
    LogCapture log;
    // A shell would end the command at ";", expand $IFS to blanks and run the part in backquotes.
    // The script prints one line per argument, so the exact match also shows that there was just
    // one.
    const std::string url = "https://example.com/a;touch$IFS/tmp/x`id`";
    EXPECT_EQ(UrlOpener::open(url), UrlOpener::Result::Opened);
    EXPECT_EQ(arguments(), url + "\n");
    EXPECT_TRUE(log.contains("URL opener: opening " + url));
}

// The conversion to a web address has to happen before the launch: the program sees the store
// page, not the market link.
TEST_F(SystemOpener, AMarketLinkOpensTheWebStore) {
    EXPECT_EQ(UrlOpener::open("market://details?id=com.veltrix.orbit2"), UrlOpener::Result::Opened);
    EXPECT_EQ(arguments(), "https://play.google.com/store/apps/details?id=com.veltrix.orbit2\n");
}

/// The descriptor numbers in a listing of /proc/self/fd, one per line.
std::set<int> descriptorsIn(const std::string& listing) {
    // A set, because ls sorts names as text and would list 10 before 2.
    std::set<int> numbers;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) numbers.insert(std::stoi(line));
    return numbers;
}

// Rewriting the script in place keeps the execute permission that SetUp gave it.
TEST_F(SystemOpener, TheOpenerGetsOnlyStdinStdoutAndStderr) {
    // This opener lists what it was handed; ls itself opens one descriptor for the listing.
    std::ofstream(script, std::ios::trunc)
        << "#!/bin/sh\nls /proc/self/fd > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\n";
    // What a running game holds: a writable log, a pipe's two ends, one close-on-exec file, and
    // a descriptor far up the table.
    const int log = ::open(folder.file("host-events.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // This one would close by itself when the program starts. The log, the pipe ends and the copy
    // at 200 carry no such flag, so they stay open unless the launch deals with them.
    const int closeOnExec = ::open(script.c_str(), O_RDONLY | O_CLOEXEC);
    // Leaves a wide gap in the table, so closing that stops at the first unused number would miss
    // this one.
    const int high = ::dup2(log, 200);
    ASSERT_GE(log, 0);
    ASSERT_GE(closeOnExec, 0);
    ASSERT_EQ(high, 200);

    EXPECT_EQ(UrlOpener::open("https://example.com"), UrlOpener::Result::Opened);
    // Waits for the listing before the descriptors are closed, so they are open during the whole
    // launch. One that leaked would show up as an extra number.
    const std::set<int> handed = descriptorsIn(arguments());
    for (const int fd : {log, pipeEnds[0], pipeEnds[1], closeOnExec, high}) ::close(fd);
    // 0, 1 and 2, and ls's own listing at the lowest free number.
    EXPECT_EQ(handed, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(SystemOpener, AMissingOpenerProgramFails) {
    // Replaces PATH entirely, so neither the fake nor an installed xdg-open can be found. TearDown
    // restores the saved value.
    setenv("PATH", "/nonexistent", 1);
    LogCapture log;
    EXPECT_EQ(UrlOpener::open("https://example.com"), UrlOpener::Result::Failed);
    EXPECT_TRUE(log.contains("URL opener: could not start xdg-open for https://example.com"));
}

TEST(UrlOpenerPrintable, EscapesControlCharactersAndCutsLongLinks) {
    // The line feed is byte 0x0a and the quote 0x22, each written as \x and two hex digits, so a
    // link can neither break a log line nor close a quoted text.
    EXPECT_EQ(UrlOpener::printable("a\nb\"c"), "a\\x0ab\\x22c");
    // 400 characters are cut to 300 and the dots added, 303 in all.
    EXPECT_EQ(UrlOpener::printable(std::string(400, 'a')), std::string(300, 'a') + "...");
}

}  // namespace
