/*
 * Checks that saved values come back from disk after a reload, a restart, a killed writer, a
 * damaged file or a spell in which writes fail. The fixture points the process's one shared store
 * at a scratch folder. A test then sets values or plants file contents, calls reload() to replace
 * what memory holds with what the disk holds, and examines the values and the captured log. Any
 * change made to the file behind the store's back needs that reload() before it can be seen. Two
 * tests use a second process: one runs this binary again to print the values, the other forks a
 * writer and kills it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "engine/base/NumberText.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "tests/TestSupport.h"
#include "tests/platform/XmlTextCases.h"

using engine::Files;
using engine::UserDefaults;
using testing_support::LogCapture;
using testing_support::ScratchDir;

namespace {

// Set only in the command line of the restart test; its presence turns this binary into a reader
// of saved values.
constexpr const char* kChildModeVariable = "RINGSHOT_USERDEFAULTS_CHILD";

// A re-executed copy of this binary reads the values a parent wrote, as a fresh process would
// after a restart, and prints them instead of running the tests.
int runChildIfAsked() {
    const char* mode = std::getenv(kChildModeVariable);
    if (!mode || std::string(mode) != "print") return 0;
    UserDefaults* defaults = UserDefaults::getInstance();
    // 17 significant digits are enough to tell any two doubles apart, so the parent can compare
    // text and still notice a lost bit.
    std::printf("bool=%d int=%d double=%.17g string=[%s] missing=%d\n", defaults->getBoolForKey("bool"),
                defaults->getIntegerForKey("int"), defaults->getDoubleForKey("double"),
                defaults->getStringForKey("string").c_str(), defaults->getIntegerForKey("missing", -5));
    // _Exit does not flush stdio, and output to a pipe is buffered, so without this the parent
    // would read nothing.
    std::fflush(stdout);
    std::_Exit(0);
}
// The variable exists for its initialiser, which runs before main and so before gtest starts any
// test. Code reached from here cannot count on dynamically initialised globals of other source
// files being ready, nor on those further down in this one.
const int childHook = runChildIfAsked();

// A missing file also reads as an empty string, so a test for absence needs another check.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so all bytes are in the file before a
// following reload(). Existing content is replaced.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

/// Points the writable folder at a scratch folder and restores the default afterwards.
class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Files::getInstance()->setWritableFolder(dir.path());
        // The instance outlives each test and still holds earlier values, so it is reloaded after
        // the folder is switched, not before.
        defaults = UserDefaults::getInstance();
        defaults->reload();
    }
    void TearDown() override {
        Files::getInstance()->setWritableFolder("");
        // Drops this test's values from the shared store while the scratch folder still exists; it
        // goes with the fixture.
        defaults->reload();
    }
    std::string mainFile() const { return dir.file(UserDefaults::FILE_NAME); }
    /// A name a write killed before its rename leaves behind.
    std::string unfinishedSave() const { return Files::temporaryPrefixFor(mainFile()) + "-k1ll3d"; }
    /// The copies of damaged files kept beside the values file.
    std::vector<std::string> damagedCopies() const {
        std::vector<std::string> copies;
        // Matches on the prefix only, since the rest of a copy's name is chosen by the store. The
        // order of the results is unspecified.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with(std::string(UserDefaults::FILE_NAME) +
                                                             ".damaged-"))
                copies.push_back(entry.path().string());
        return copies;
    }

    ScratchDir dir{"ringshot-userdefaults"};
    UserDefaults* defaults = nullptr;
};

// A complete file with three entries. The string entry stands last on purpose for the damage test,
// which cuts inside it and expects the two before it to survive.
const std::string kSoundFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaults>\n"
    "<integer key=\"level\" value=\"7\"/>\n"
    "<bool key=\"sound\" value=\"true\"/>\n"
    "<string key=\"name\" value=\"Ann &amp; Bob\"/>\n"
    "</userDefaults>\n";

}  // namespace

// First every getter must hand back the caller's default, then the stored values must return after
// a reload, which takes them from the file and not from memory.
TEST_F(UserDefaultsTest, StoresEachKindAndAnswersDefaultsForMissingKeys) {
    EXPECT_EQ(defaults->getIntegerForKey("level", 3), 3);
    EXPECT_TRUE(defaults->getBoolForKey("flag", true));
    EXPECT_DOUBLE_EQ(defaults->getDoubleForKey("ratio", 0.5), 0.5);
    EXPECT_EQ(defaults->getStringForKey("name", "none"), "none");
    EXPECT_FALSE(defaults->hasKey("level"));

    EXPECT_TRUE(defaults->setIntegerForKey("level", -12));
    EXPECT_TRUE(defaults->setBoolForKey("flag", false));
    EXPECT_TRUE(defaults->setDoubleForKey("ratio", 0.1));
    // Blanks at both ends, quotes, markup characters, a line feed, a tab and non-ASCII letters:
    // all of it has to pass through an XML attribute unchanged.
    EXPECT_TRUE(defaults->setStringForKey("name", "  \"Ирина\" <&>\n\ttab "));
    // Stored as a string but read below as an integer: the getter converts the text instead of
    // insisting on the kind it was saved as.
    EXPECT_TRUE(defaults->setStringForKey("numeric", "12"));
    defaults->reload();

    EXPECT_EQ(defaults->getIntegerForKey("level", 3), -12);
    EXPECT_FALSE(defaults->getBoolForKey("flag", true));
    // Exact equality, not EXPECT_DOUBLE_EQ: the text in the file must restore the very same
    // double.
    EXPECT_EQ(defaults->getDoubleForKey("ratio"), 0.1);
    EXPECT_EQ(defaults->getStringForKey("name"), "  \"Ирина\" <&>\n\ttab ");
    EXPECT_EQ(defaults->getIntegerForKey("numeric"), 12);
    EXPECT_TRUE(defaults->hasKey("level"));

    EXPECT_TRUE(defaults->removeValueForKey("level"));
    defaults->reload();
    EXPECT_EQ(defaults->getIntegerForKey("level", 3), 3);
    EXPECT_TRUE(Files::leftoverTemporariesOf(mainFile()).empty());
}

TEST_F(UserDefaultsTest, ValuesSurviveARestart) {
    defaults->setBoolForKey("bool", true);
    // The largest 32-bit signed integer, so a reader that overflows or narrows would show.
    defaults->setIntegerForKey("int", 2147483647);
    defaults->setDoubleForKey("double", 1.0 / 3.0);
    defaults->setStringForKey("string", "Привет, <world> & \"you\"");

    // popen runs the command through a shell, so /proc/self/exe could name the shell; the explicit
    // process id names this test binary. The two assignments in front apply to the child alone.
    std::string command = std::string(kChildModeVariable) + "=print RINGSHOT_DATA_DIR='" + dir.path() +
                          "' /proc/" + std::to_string(getpid()) + "/exe";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    char line[512] = {};
    std::string output;
    while (std::fgets(line, sizeof line, child)) output += line;
    EXPECT_EQ(pclose(child), 0);
    const std::string expectedDouble = engine::formatSignificant(1.0 / 3.0, 17);  // "%.17g"
    EXPECT_EQ(output, "bool=1 int=2147483647 double=" + expectedDouble +
                          " string=[Привет, <world> & \"you\"] missing=-5\n");
}

// In each of 25 rounds a forked writer saves a growing counter without pause and reports each
// number through a pipe, until the parent kills it at a random moment. Whatever the kill
// interrupts, the file must load without a warning and hold at least the last reported number.
TEST_F(UserDefaultsTest, KilledWriterNeverLeavesATornFile) {
    std::random_device seeder;
    const unsigned seed = seeder();
    // Names the seed in a failure message, so the same delays can be drawn again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int lastAcknowledged = 0;
    for (int round = 0; round < 25; ++round) {
        int ack[2];
        ASSERT_EQ(pipe(ack), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ack[0]);
            UserDefaults* writer = UserDefaults::getInstance();
            writer->reload();
            // Goes on from the number on disk, so the counter rises across rounds and an old file
            // cannot pass for a new one.
            for (int value = writer->getIntegerForKey("counter") + 1;; ++value) {
                writer->setIntegerForKey("counter", value);
                // The length runs from 0 to 3999 and starts over, so the file keeps changing size
                // and an incomplete write would leave a visible cut or tail.
                writer->setStringForKey("padding", std::string(static_cast<size_t>(value % 4000), 'x'));
                // Sent only after both saves have returned. That order is what entitles the parent
                // to demand this number from the file.
                if (write(ack[1], &value, sizeof value) != sizeof value) std::_Exit(1);
            }
        }
        // The parent's copy of the write end must go, or the draining loop below would never see
        // the end of the pipe once the child is dead.
        close(ack[1]);
        int value = 0;
        // Blocks until the first save is done, so the delay is spent while the child is saving and
        // not while it starts up.
        ASSERT_EQ(read(ack[0], &value, sizeof value), static_cast<ssize_t>(sizeof value));  // the child runs
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Confirms that the signal ended the child, rather than its own exit after a failed write.
        ASSERT_TRUE(WIFSIGNALED(status));
        lastAcknowledged = value;
        // Reads the reports sent before the kill. If the first was 8 and the pipe still holds 9,
        // 10 and 11, the last acknowledged number is 11.
        while (read(ack[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            lastAcknowledged = value;
        close(ack[0]);

        SCOPED_TRACE("round " + std::to_string(round));
        LogCapture log;
        defaults->reload();
        // A temporary file cut short by the kill is no damage as long as the main file is whole.
        EXPECT_EQ(log.count("WARNING"), 0u);
        // At least, not equal: the child may have saved 12 and died before reporting it, when 11
        // was the last number received.
        EXPECT_GE(defaults->getIntegerForKey("counter"), lastAcknowledged);
    }
    // Each round adds at least one, so 25 is reached even if every writer died right after its
    // first report. More than that shows that some went on saving.
    EXPECT_GT(lastAcknowledged, 25);
}

TEST_F(UserDefaultsTest, DamagedFilesAreRecoveredWithOneWarning) {
    // "<string key=" is 12 characters long, so the text ends right after the equals sign and
    // leaves the level and sound entries whole.
    const std::string truncated = kSoundFile.substr(0, kSoundFile.find("<string") + 12);
    std::string deep = "<userDefaults>\n";
    // A reader that calls itself for each level would need 100000 nested calls here and could run
    // out of stack. The level entry behind the nest must still be found.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    deep += "\n<integer key=\"level\" value=\"7\"/>\n</userDefaults>";
    // Loses only the final ">", so the root element is never closed while the nest and the entry
    // stay whole.
    const std::string tornDeep = deep.substr(0, deep.size() - 1);
    // The number after "kept" counts the entries that could be used. In the last row "x7" is no
    // integer and 99999999999 does not fit in 32 bits, so only the sound entry counts and level
    // reads as 0. A null mainContent means no file, while an empty text means a file of zero
    // length.
    struct Case {
        const char* name;
        const char* mainContent;  // nullptr: no file
        const char* temporaryContent;
        int level;
        bool sound;
        std::string nameValue;
        const char* warning;
    } cases[] = {
        {"only a temporary file", nullptr, kSoundFile.c_str(), 7, true, "Ann & Bob", "recovered 3 values"},
        {"only a torn temporary file", nullptr, truncated.c_str(), 7, true, "", "is damaged; kept 2"},
        {"zero-length main file", "", nullptr, 0, false, "", "is damaged; kept 0"},
        {"zero-length main file, sound temporary", "", kSoundFile.c_str(), 7, true, "Ann & Bob",
         "recovered 3"},
        {"truncated main file", truncated.c_str(), nullptr, 7, true, "", "is damaged; kept 2"},
        {"garbage main file", "\x01\xff<<not xml & at all", nullptr, 0, false, "", "is damaged; kept 0"},
        {"cut inside a value: the cut entry is not read",
         "<userDefaults>\n<bool key=\"sound\" value=\"true\"/>\n<integer key=\"level\" value=\"1", nullptr, 0,
         true, "", "is damaged; kept 1"},
        {"entries around a broken line",
         "<userDefaults>\n<integer key=\"level\" value=\"7\"/>\n<bool key=\"sound\" value=\"true/>\n"
         "<string key=\"name\" value=\"Ann\"/>\n</userDefaults>\n",
         nullptr, 7, false, "Ann", "is damaged; kept 2"},
        {"deep nesting in a sound document", deep.c_str(), nullptr, 7, false, "", "is damaged; kept 1"},
        {"deep nesting in a torn document", tornDeep.c_str(), nullptr, 7, false, "", "is damaged; kept 1"},
        {"wrong entries in a sound document",
         "<userDefaults>\n<integer key=\"level\" value=\"x7\"/>\n<bool key=\"sound\" value=\"true\"/>\n"
         "<integer key=\"big\" value=\"99999999999\"/>\n</userDefaults>",
         nullptr, 0, true, "", "is damaged; kept 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one scratch folder, so the main file, temporaries and damaged copies of
        // the row before must go first, or they would take part in this recovery.
        std::filesystem::remove(mainFile());
        for (const std::string& path : Files::leftoverTemporariesOf(mainFile()))
            std::filesystem::remove(path);
        for (const std::string& path : damagedCopies()) std::filesystem::remove(path);
        if (c.mainContent) writeFile(mainFile(), c.mainContent);
        if (c.temporaryContent) writeFile(unfinishedSave(), c.temporaryContent);
        {
            LogCapture log;
            defaults->reload();
            // One warning per reload however many entries are bad; the next check ties it to the
            // expected reason.
            EXPECT_EQ(log.count("WARNING: UserDefaults"), 1u);
            EXPECT_EQ(log.count(c.warning), 1u) << (log.lines.empty() ? "" : log.lines.front());
            // The damaged bytes are kept beside the mended file, and the line says where.
            const auto copies = damagedCopies();
            // An empty or absent main file has no bytes worth keeping, so no copy is expected for
            // it.
            if (c.mainContent && *c.mainContent) {
                ASSERT_EQ(copies.size(), 1u);
                EXPECT_EQ(readFile(copies.front()), c.mainContent);
                EXPECT_EQ(log.count("the damaged file is kept as \"" + copies.front() + "\""), 1u);
            } else {
                EXPECT_TRUE(copies.empty());
            }
            // The reload also clears away the unfinished save, whether its values were used or
            // not.
            EXPECT_TRUE(Files::leftoverTemporariesOf(mainFile()).empty());
        }
        EXPECT_EQ(defaults->getIntegerForKey("level"), c.level);
        EXPECT_EQ(defaults->getBoolForKey("sound"), c.sound);
        EXPECT_EQ(defaults->getStringForKey("name"), c.nameValue);
        // The file was mended: the next start reads it without a warning.
        LogCapture log;
        // Nothing was set in between, so silence here proves that the first reload wrote the
        // mended file itself.
        defaults->reload();
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(defaults->getIntegerForKey("level"), c.level);
    }
}

TEST_F(UserDefaultsTest, AwkwardTextsReadBackAsKeysAndValues) {
    for (const auto& c : xml_text_cases::awkwardTexts()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(defaults->setStringForKey("value", c.text));
        // The same text is tried as a key too. The prefix keeps that key from being empty or equal
        // to "value".
        ASSERT_TRUE(defaults->setStringForKey("key:" + c.text, "key"));
        // Starts after the saves, so only lines logged by the reload count.
        LogCapture log;
        defaults->reload();
        EXPECT_TRUE(log.lines.empty()) << readFile(mainFile());
        // Compared with readBack, which the table gives separately from the text that was put in.
        EXPECT_EQ(defaults->getStringForKey("value"), c.readBack) << readFile(mainFile());
        EXPECT_EQ(defaults->getStringForKey("key:" + c.readBack), "key") << readFile(mainFile());
        // One entry per line, whatever the text holds: a damaged file stays readable line by line.
        const std::string file = readFile(mainFile());
        EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 5) << file;  // head, root, two entries, end
        // Without this the keys would pile up, and the next case would find six line ends instead
        // of five.
        defaults->removeValueForKey("key:" + c.readBack);
    }
}

TEST_F(UserDefaultsTest, ReadsEntriesWrittenByHandAsXmlReadersDo) {
    // In the first row &#1046; is the decimal reference for Ж, and &#x1F600; must come out as the
    // four UTF-8 bytes F0 9F 98 80.
    struct Case {
        const char* name;
        std::string entry;
        std::string value;
    } cases[] = {
        {"entities and references", "<string key=\"s\" value=\"&lt;&amp;&gt;&quot;&apos;&#1046;&#x1F600;\"/>",
         "<&>\"'Ж\xF0\x9F\x98\x80"},
        {"single quotes", "<string key='s' value='say \"hi\"'/>", "say \"hi\""},
        {"a raw tab and line feed stay as written", "<string key=\"s\" value=\"a\tb\nc\"/>", "a\tb\nc"},
        {"a raw carriage return and line feed read as a line feed", "<string key=\"s\" value=\"a\r\nb\"/>",
         "a\nb"},
        {"an element with content", "<string key=\"s\" value=\"v\">ignored</string>", "v"},
        {"a comment beside it", "<!-- note --><string key=\"s\" value=\"v\"/>", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written without an XML declaration, which a hand-made file may leave out; the load must
        // stay silent all the same.
        writeFile(mainFile(), "<userDefaults>\n" + c.entry + "\n</userDefaults>\n");
        LogCapture log;
        defaults->reload();
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(defaults->getStringForKey("s"), c.value);
    }
}

TEST_F(UserDefaultsTest, ASoundFileWinsOverAStaleTemporaryFile) {
    writeFile(mainFile(), kSoundFile);
    // Has another level and no closing tag, so using it would show as 99 and complaining about it
    // would show in the log.
    writeFile(unfinishedSave(), "<userDefaults>\n<integer key=\"level\" value=\"99\"/>\n");
    LogCapture log;
    defaults->reload();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(defaults->getIntegerForKey("level"), 7);
    EXPECT_EQ(defaults->getStringForKey("name"), "Ann & Bob");
    // Loading a sound file must not rewrite it; the bytes stay as they were.
    EXPECT_EQ(readFile(mainFile()), kSoundFile);
}

TEST_F(UserDefaultsTest, WhatIsNotARegularFileIsNamedAndNotRead) {
    // Holds the link targets outside the data folder, so a save that went through a link would
    // leave a trace here.
    ScratchDir elsewhere;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
        const char* warning;
        // A rename puts the new file in place of a FIFO or of a link itself, but a file cannot be
        // renamed over a folder, so that row expects the save to fail.
        bool savable;  // a save replaces what was planted
    } cases[] = {
        {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
         "is a FIFO, not a regular file; starting without saved values", true},
        {"dangling link",
         [&](const std::string& path) { std::filesystem::create_symlink(elsewhere.file("gone.xml"), path); },
         "is a link to \"", true},
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         "is a folder, not a regular file; starting without saved values", false},
        {"link to a folder",
         [&](const std::string& path) { std::filesystem::create_symlink(elsewhere.path(), path); },
         "which is a folder, not a regular file", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all, because the row before may have left a folder. Given a link, it removes the
        // link and not its target.
        std::filesystem::remove_all(mainFile());
        c.plant(mainFile());
        {
            LogCapture log;
            // Opening a FIFO for reading with no writer at the other end would block, and this
            // call would hang.
            defaults->reload();  // returns: a FIFO is never opened for reading
            ASSERT_EQ(log.count("WARNING: UserDefaults"), 1u) << (log.lines.empty() ? "" : log.lines.front());
            EXPECT_EQ(log.count(c.warning), 1u) << log.lines.front();
            EXPECT_EQ(log.count(mainFile()), 1u);
            // The caller's default comes back, so nothing was taken from the planted object.
            EXPECT_EQ(defaults->getIntegerForKey("level", -1), -1);
            EXPECT_EQ(defaults->setIntegerForKey("level", 4), c.savable);
        }
        EXPECT_TRUE(damagedCopies().empty());
        if (c.savable) {
            // symlink_status looks at the entry itself; plain status would follow a link and
            // accept one that leads to a file.
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(mainFile())));
            // A save written through the dangling link would have created its target.
            EXPECT_FALSE(std::filesystem::exists(elsewhere.file("gone.xml")));
            LogCapture log;
            defaults->reload();
            EXPECT_TRUE(log.lines.empty());
            EXPECT_EQ(defaults->getIntegerForKey("level"), 4);
        }
    }
}

// The second copy must get a name of its own even when it is made right after the first, or it
// would overwrite the earlier evidence.
TEST_F(UserDefaultsTest, TwoDamagedStartsKeepTwoCopies) {
    for (const char* garbage : {"first garbage", "second garbage"}) {
        writeFile(mainFile(), garbage);
        LogCapture log;
        defaults->reload();
    }
    std::vector<std::string> contents;
    for (const std::string& path : damagedCopies()) contents.push_back(readFile(path));
    // The folder is listed in no particular order, so the contents are sorted before the
    // comparison.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first garbage", "second garbage"}));
}

namespace {

/// While alive, every write of this process that would grow a file fails as on a full disk
/// (EFBIG, the signal ignored), whoever runs the suite: root writes into read-only folders.
class FullDisk {
public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &previous_);
        // Crossing the size limit raises SIGXFSZ, which by default ends the process. Once it is
        // ignored, the write returns an error that the store can report.
        previousSignal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit none = previous_;
        // Only the soft limit drops to 0. The hard limit stays, since a process without privileges
        // could not raise it again and the destructor's restore would fail.
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() {
        // The limit goes back before the signal handler, so there is no moment when a write could
        // meet the zero limit with the deadly default action.
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previousSignal_);
    }

private:
    rlimit previous_{};
    sighandler_t previousSignal_ = SIG_DFL;
};

}  // namespace

TEST_F(UserDefaultsTest, AFolderThatTakesNoSavesIsNamedOnceAsProgressNotSaved) {
    const std::string line =
        "WARNING: progress will not be saved: cannot write to the data folder \"" + dir.path() + "\"";
    // Lives across both full-disk spells, so the counts below add up over the whole test.
    LogCapture log;
    {
        FullDisk full;
        EXPECT_FALSE(defaults->setIntegerForKey("level", 2));
        EXPECT_FALSE(defaults->setIntegerForKey("level", 3));
        // Another key and another kind, yet no new progress warning: the notice concerns the
        // folder, not the value.
        EXPECT_FALSE(defaults->setBoolForKey("sound", false));
    }
    EXPECT_EQ(log.count(line), 1u);
    EXPECT_EQ(log.count("WARNING: Files: can't write"), 3u);  // each write still names its reason
    // Saving works again; a later failure is news again.
    EXPECT_TRUE(defaults->setIntegerForKey("level", 4));
    {
        FullDisk full;
        EXPECT_FALSE(defaults->setIntegerForKey("level", 5));
    }
    // One from each spell. The successful save between them is what makes the store speak up
    // again.
    EXPECT_EQ(log.count(line), 2u);
}
