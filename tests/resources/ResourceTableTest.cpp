// Every constant of the R table must name something that ships: each path a file (or folder)
// under Resources/, each text key a string in both string tables. Failures list exactly what is
// missing, one line each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/R.h"
#include "Classes/ResourceCheck.h"
#include "Support/data/ValueSerialization.h"
#include "engine/platform/Files.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Compares the constants of R.h with the resources on disk and with the launch check built into
// the game. The first tests walk hand-written lists of name and value pairs, gather every miss in
// a vector and assert once at the end, so one run reports them all. The later ones hold
// ResourceCheck to the literals found in the text of R.h, then point Files at linked copies of the
// resources with chosen entries left out. That root is shared by the process and must be set back
// afterwards.
struct Constant {
    const char* name;
    const char* value;
};
// Pairs the constant's spelling with its value, so a failure can show both. As the name is real
// code too, a constant renamed in R.h breaks the build here instead of going stale.
#define R_CONSTANT(constant) \
    Constant {               \
#constant, constant  \
    }

// The resolution folders the game searches before the root; "resources-iphone" is always searched.
const std::vector<std::string> RESOLUTION_FOLDERS{"resources-iphone", "resources-iphonehd", "resources-ipad",
                                                  "resources-ipadhd"};

// Paths are relative to the resource root or to a resolution folder. The list is kept by hand: a
// new constant of R.h is looked up on disk only once it is added here.
const std::vector<Constant> FILES{
    R_CONSTANT(R::COLOR_SCHEME),
    R_CONSTANT(R::LEVEL_TEMPLATE),
    R_CONSTANT(R::FILE_LOOKUP),
    R_CONSTANT(R::APP_SETTINGS_IOS),
    R_CONSTANT(R::APP_SETTINGS_ANDROID),
    R_CONSTANT(R::Localization::en::STRINGS),
    R_CONSTANT(R::Localization::ru::STRINGS),
    R_CONSTANT(R::UI::Game::BULLET_OLD),
    R_CONSTANT(R::UI::Game::CENTRAL_NODE),
    R_CONSTANT(R::UI::Game::BULLET),
    R_CONSTANT(R::UI::Game::SCENE),
    R_CONSTANT(R::UI::Support::LOADING_INDICATOR),
    R_CONSTANT(R::UI::Support::PROGRESS_HUD),
    R_CONSTANT(R::UI::Dialogs::RATE_DIALOG),
    R_CONSTANT(R::UI::Dialogs::SKIP_LEVEL),
    R_CONSTANT(R::UI::Dialogs::STARS),
    R_CONSTANT(R::UI::Dialogs::SKIP_OPTION_BUTTON),
    R_CONSTANT(R::UI::Dialogs::BUTTON),
    R_CONSTANT(R::UI::Dialogs::CROSS_PROMO_DIALOG),
    R_CONSTANT(R::UI::Dialogs::CROSS_PROMO_DIALOG_BUTTON),
    R_CONSTANT(R::UI::MainMenu::SCENE),
    R_CONSTANT(R::UI::MainMenu::ROUND_BUTTON),
    R_CONSTANT(R::UI::MainMenu::BACKGROUND),
    R_CONSTANT(R::UI::MainMenu::PLAY_BUTTON_ANIMATED_BACKGROUND),
    R_CONSTANT(R::UI::MainMenu::PLAY_BUTTON_BACKGROUND),
    R_CONSTANT(R::UI::MainMenu::FRAME_BUTTON),
    R_CONSTANT(R::UI::MainMenu::PLAY_BUTTON),
    R_CONSTANT(R::UI::LevelSelection::LEVEL_ITEM),
    R_CONSTANT(R::UI::LevelSelection::BACK_BUTTON),
    R_CONSTANT(R::UI::LevelSelection::SCENE),
    R_CONSTANT(R::Images::Menu::BACK_BUTTON_IMG),
    R_CONSTANT(R::Images::Menu::PLAY_BUTTON_IMG),
    R_CONSTANT(R::Images::Menu::SHARE_IMG),
    R_CONSTANT(R::Images::Menu::RATE_IMG),
    R_CONSTANT(R::Images::Menu::SOUND_OFF_IMG),
    R_CONSTANT(R::Images::Menu::ROUND_BUTTON_BACKGROUND_IMG),
    R_CONSTANT(R::Images::Menu::FACEBOOK_IMG),
    R_CONSTANT(R::Images::Menu::SOUND_ON_IMG),
    R_CONSTANT(R::Images::Menu::SHAPES_ON_IMG),
    R_CONSTANT(R::Images::Menu::SHAPES_OFF_IMG),
    R_CONSTANT(R::Images::Menu::PLAY_BUTTON_BACKGROUND_IMG),
    R_CONSTANT(R::Images::Menu::LEADERBOARD_IMG),
    R_CONSTANT(R::Images::Menu::PLAY_BUTTON_SHADOW_IMG),
    R_CONSTANT(R::Images::Game::BULLET_IMG),
    R_CONSTANT(R::Images::Game::CENTRAL_NODE_IMG),
    R_CONSTANT(R::Images::Dialogs::INVITE_FRIENDS_IMG),
    R_CONSTANT(R::Images::Dialogs::WATCH_VIDEO_IMG),
    R_CONSTANT(R::Images::Dialogs::VKONTAKTE_IMG),
    R_CONSTANT(R::Images::Dialogs::FACEBOOK_IMG),
    R_CONSTANT(R::Images::Support::CROSS_IMG),
    R_CONSTANT(R::Images::Support::FRAMED_RECT_IMG),
    R_CONSTANT(R::Images::Support::STAR_IMG),
    R_CONSTANT(R::Images::Support::CIRCLE_IMG),
    R_CONSTANT(R::Images::Support::ROUNDED_RECTANGLE_IMG),
    R_CONSTANT(R::Images::Support::CHECK_IMG),
    R_CONSTANT(R::Audio::MUSIC),
    R_CONSTANT(R::Audio::TAP),
    R_CONSTANT(R::Audio::BUTTON),
    R_CONSTANT(R::Audio::LOSE),
    R_CONSTANT(R::Audio::WIN),
};

// Folders follow a looser rule than files: one place that has the folder is enough, be it the root
// or a single resolution folder.
const std::vector<Constant> FOLDERS{
    R_CONSTANT(R::Localization::DIR_PATH),
    R_CONSTANT(R::Localization::en::DIR_PATH),
    R_CONSTANT(R::Localization::ru::DIR_PATH),
    R_CONSTANT(R::Fonts::DIR_PATH),
    R_CONSTANT(R::UI::DIR_PATH),
    R_CONSTANT(R::UI::Game::DIR_PATH),
    R_CONSTANT(R::UI::Support::DIR_PATH),
    R_CONSTANT(R::UI::Dialogs::DIR_PATH),
    R_CONSTANT(R::UI::MainMenu::DIR_PATH),
    R_CONSTANT(R::UI::LevelSelection::DIR_PATH),
    R_CONSTANT(R::Images::DIR_PATH),
    R_CONSTANT(R::Images::Menu::DIR_PATH),
    R_CONSTANT(R::Images::Game::DIR_PATH),
    R_CONSTANT(R::Images::Dialogs::DIR_PATH),
    R_CONSTANT(R::Images::Support::DIR_PATH),
    R_CONSTANT(R::Audio::DIR_PATH),
};

// Group constants (VAL) name a group of the string tables; the others name one text.
const std::vector<Constant> TEXT_KEYS{
    R_CONSTANT(R::Strings::Menu::VAL),
    R_CONSTANT(R::Strings::Menu::SKIP),
    R_CONSTANT(R::Strings::Menu::LEVEL_NUMBER),
    R_CONSTANT(R::Strings::Menu::LEVELS),
    R_CONSTANT(R::Strings::Menu::ALL_DONE),
    R_CONSTANT(R::Strings::Levels::VAL),
    R_CONSTANT(R::Strings::Levels::TITLE),
    R_CONSTANT(R::Strings::SkipLevelDialog::VAL),
    R_CONSTANT(R::Strings::SkipLevelDialog::CANCEL),
    R_CONSTANT(R::Strings::SkipLevelDialog::MESSAGE),
    R_CONSTANT(R::Strings::SkipLevelDialog::TITLE),
    R_CONSTANT(R::Strings::RateDialog::VAL),
    R_CONSTANT(R::Strings::RateDialog::MESSAGE),
    R_CONSTANT(R::Strings::RateDialog::BUTTON_TITLE),
    R_CONSTANT(R::Strings::RateDialog::TITLE),
    R_CONSTANT(R::Strings::CrossPromoDialog::VAL),
    R_CONSTANT(R::Strings::CrossPromoDialog::BUTTON_TITLE),
    R_CONSTANT(R::Strings::CrossPromoDialog::TITLE),
    R_CONSTANT(R::Strings::Share::VAL),
    R_CONSTANT(R::Strings::Share::SIMPLE_SHARE_MESSAGE),
    R_CONSTANT(R::Strings::Share::DIRECT_TITLE),
    R_CONSTANT(R::Strings::Share::DIRECT_MESSAGE),
    R_CONSTANT(R::Strings::LocalNotification::VAL),
    R_CONSTANT(R::Strings::LocalNotification::ACTION),
    R_CONSTANT(R::Strings::LocalNotification::MESSAGE),
    R_CONSTANT(R::Strings::Hints::VAL),
    R_CONSTANT(R::Strings::Hints::MIRT),
    R_CONSTANT(R::Strings::Hints::DOUBLE_ORBIT),
    R_CONSTANT(R::Strings::Hints::RADIUS_CHANGE),
    R_CONSTANT(R::Strings::Hints::SNIPE_THEM_OUT),
    R_CONSTANT(R::Strings::Hints::SPEED_CHANGE_BY_TAP),
    R_CONSTANT(R::Strings::Hints::TRIPLE_ORBIT),
    R_CONSTANT(R::Strings::Hints::DIRECTION_CHANGE),
    R_CONSTANT(R::Strings::Hints::FOURTH_ORBIT),
    R_CONSTANT(R::Strings::Hints::SPEED_CHANGE),
    R_CONSTANT(R::Strings::Game::VAL),
    R_CONSTANT(R::Strings::Game::LEVEL_CLEARED),
};

// Gives a heading with the count, then one indented line per entry, as in "2 text keys missing:"
// followed by two lines. The assertions stream it, so it is built only when they fail.
std::string report(const std::string& title, const std::vector<std::string>& missing) {
    std::string text = std::to_string(missing.size()) + " " + title + ":";
    for (const auto& line : missing) text += "\n  " + line;
    return text;
}

fs::path resources() {
    return fs::path(testing_support::resourcesDir());
}

// Looks in the root first and then in each resolution folder, and skips the remaining disk lookups
// once one has matched. A path that does not exist counts as false and does not throw.
bool folderExistsAnywhere(const std::string& folder) {
    bool found = fs::is_directory(resources() / folder);
    for (const auto& resolution : RESOLUTION_FOLDERS) found = found || fs::is_directory(resources() / resolution / folder);
    return found;
}

TEST(ResourceTable, EveryPathNamesAShippedFile) {
    std::vector<std::string> missing;
    for (const Constant& constant : FILES) {
        const std::string entry = std::string(constant.name) + " = \"" + constant.value + "\"";
        // A file in the root serves every screen, so the resolution folders need no look.
        if (fs::is_regular_file(resources() / constant.value)) continue;
        // Not in the root: it must be in every resolution folder, since the game searches only
        // the folders chosen for the screen (and "resources-iphone" last).
        std::vector<std::string> lacking;
        for (const auto& folder : RESOLUTION_FOLDERS)
            if (!fs::is_regular_file(resources() / folder / constant.value)) lacking.push_back(folder);
        // Missing everywhere gives the bare entry; missing in some folders adds their names. A
        // file present only in the two iphone folders is reported with "(not in resources-ipad,
        // resources-ipadhd)".
        if (lacking.size() == RESOLUTION_FOLDERS.size()) {
            missing.push_back(entry);
        } else if (!lacking.empty()) {
            std::string folders;
            // The separator goes before every name but the first. The parentheses matter, since +
            // binds tighter than the conditional.
            for (const auto& folder : lacking) folders += (folders.empty() ? "" : ", ") + folder;
            missing.push_back(entry + " (not in " + folders + ")");
        }
    }
    EXPECT_TRUE(missing.empty()) << report("resource files missing under " + resources().string(), missing);
}

TEST(ResourceTable, EveryFolderExists) {
    std::vector<std::string> missing;
    for (const Constant& constant : FOLDERS) {
        // The name goes into the message beside the value, so the constant can be found in R.h
        // directly.
        if (!folderExistsAnywhere(constant.value)) missing.push_back(std::string(constant.name) + " = \"" + constant.value + "\"");
    }
    EXPECT_TRUE(missing.empty()) << report("resource folders missing under " + resources().string(), missing);
}

// Reads the table from the resource root only, not from the resolution folders. Binary mode hands
// the bytes to the parser unchanged. A file that cannot be opened leaves the text empty, and the
// caller reports an empty map as unreadable.
engine::VariantMap readStringTable(const char* path) {
    std::ifstream in(resources() / path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return ValueSerialization::valueMapFromData(text.str());
}

TEST(ResourceTable, EveryTextKeyIsInBothStringTables) {
    std::vector<std::string> missing;
    for (const char* table : {R::Localization::en::STRINGS, R::Localization::ru::STRINGS}) {
        const engine::VariantMap strings = readStringTable(table);
        // One line for an unreadable table replaces a line for every key, and the other table is
        // still checked.
        if (strings.empty()) {
            missing.push_back(std::string(table) + ": no readable string table");
            continue;
        }
        for (const Constant& constant : TEXT_KEYS) {
            const std::string keyPath = constant.value;
            // The value is split at its first slash: "a/b" gives group "a" and key "b". Without a
            // slash, npos + 1 wraps round to 0, so group and key are both the whole text.
            const size_t slash = keyPath.find('/');
            const std::string group = keyPath.substr(0, slash);
            const std::string key = keyPath.substr(slash + 1);
            const engine::Variant& groupValue = strings.at(group);
            bool found;
            // The choice depends on the constant's value, not on its name. For VAL it is enough
            // that the group is a map; any other key must be a string inside it. isMap is tested
            // first, so asMap is not called on something else.
            if (key == "VAL")
                found = groupValue.isMap();
            else
                found = groupValue.isMap() && groupValue.asMap().at(key).isString();
            if (!found)
                missing.push_back(std::string(table) + ": " + constant.name + " = \"" + keyPath + "\"" +
                                  (key == "VAL" ? " (group)" : ""));
        }
    }
    EXPECT_TRUE(missing.empty()) << report("text keys missing", missing);
}

/// A copy of the shipped resources made of links, without the entries named (paths below the
/// root); removed with the scratch folder.
void linkResourcesWithout(const std::vector<std::string>& left, const fs::path& from, const fs::path& to) {
    // Creates the parents too, so the first call can name a folder inside an empty scratch
    // directory.
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        // Taken relative to the resource root and not to the folder being walked, so the names in
        // the list match at every depth of the recursion.
        const std::string relative = fs::relative(entry.path(), resources()).string();
        // Leaving out a folder drops everything below it, because no link to it is made.
        if (std::find(left.begin(), left.end(), relative) != left.end()) continue;
        bool above = false;  // a folder holding something left out is copied level by level
        // The added slash keeps "resources-iphone" from counting as a parent of entries under
        // "resources-iphonehd".
        for (const auto& name : left) above = above || name.starts_with(relative + "/");
        // To drop "resources-iphone/Images/Menu/share.png", three nested folders are made as real
        // directories and all their other entries are linked. Linking one of these folders whole
        // would bring the file back. A link keeps its target as written, so the resource path has
        // to be absolute for the links to resolve.
        if (above)
            linkResourcesWithout(left, entry.path(), to / entry.path().filename());
        else
            fs::create_symlink(entry.path(), to / entry.path().filename());
    }
}

TEST(ResourceTable, TheLaunchCheckCoversEveryLayoutAndImageOfTheTable) {
    // Every ".ccbi" and ".png" literal of R.h, in its order.
    std::ifstream in(RINGSHOT_SOURCE_DIR "/Classes/R.h");
    std::stringstream header;
    header << in.rdbuf();
    const std::string text = header.str();
    std::vector<std::string> named;
    // Each round starts on an opening quote and looks for the closing one. This relies on the
    // quotes of the header coming in pairs, comments included; a single stray quote would shift
    // every literal after it.
    for (size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 1)) {
        const size_t end = text.find('"', at + 1);
        // With the quotes of "a.png" at 10 and 16, this takes 16 - 10 - 1 = 5 characters from 11.
        const std::string literal = text.substr(at + 1, end - at - 1);
        if (literal.ends_with(".ccbi") || literal.ends_with(".png")) named.push_back(literal);
        // Moves on to the closing quote, so the next search starts behind it and does not take it
        // for an opening one.
        at = end;
    }
    // If the header could not be read, the list would be empty, and the comparison below could
    // then pass without having checked anything.
    ASSERT_FALSE(named.empty());
    // The two ends come from separate calls, so requiredFiles must refer to the same sequence each
    // time and not return a fresh copy.
    std::vector<std::string> checked(ResourceCheck::requiredFiles().begin(),
                                     ResourceCheck::requiredFiles().end());
    // Order and repeats count as well: a layout or image added to R.h has to be added to the
    // launch check at the same position.
    EXPECT_EQ(checked, named);
}

TEST(ResourceTable, TheLaunchCheckNamesTheFirstMissingFile) {
    // The field left holds the entries to leave out of the copy, and missing the path the check
    // must then return, empty when nothing is lacking. For the emptied menu folder several files
    // are gone, so the case also fixes which one is named first.
    struct Case {
        const char* name;
        std::vector<std::string> left;
        std::string missing;
    } cases[] = {
        {"all shipped", {}, ""},
        {"an emptied menu folder", {"UI/MainMenu"}, R::UI::MainMenu::SCENE},
        {"one image from the folder every screen searches",
         {"resources-iphone/Images/Menu/share.png"},
         R::Images::Menu::SHARE_IMG},
        {"an image only in the larger screens' folders is not enough",
         {"resources-iphone/Images/Game"},
         R::Images::Game::BULLET_IMG},
    };
    engine::Files* files = engine::Files::getInstance();
    // A copy of the root, taken before the loop replaces it.
    const std::string shippedRoot = files->getResourceRoot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, deleted at the end of its round. The root then points at
        // nothing until the next case or the line after the loop sets it again, so no resource may
        // be read in between.
        testing_support::ScratchDir scratch;
        linkResourcesWithout(c.left, resources(), fs::path(scratch.path()) / "Resources");
        files->setResourceRoot(scratch.path() + "/Resources");
        // Non-fatal, so a failed case neither stops the others nor skips restoring the root.
        EXPECT_EQ(ResourceCheck::firstMissingFile(), c.missing);
    }
    // Files is shared by the process; tests that run later need the shipped resources again.
    files->setResourceRoot(shippedRoot);
}

}  // namespace
