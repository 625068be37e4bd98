/*
 * Holds nothing but constants, so a wrong path or key still compiles and shows up only when
 * something looks it up at run time. The layout and image paths have a second reader:
 * ResourceCheck copies them by hand into its launch list, so adding, renaming or removing one here
 * means editing that list too. The text keys are not files; code such as RateDialog::bindMember
 * passes them to Localization to get the words to show. Folder namespaces carry DIR_NAME and
 * DIR_PATH beside their files, while the string groups carry keys alone.
 */
#pragma once
// R: every resource path and text key the game names, one nested namespace per resource folder
// (R::UI::Dialogs is "UI/Dialogs") and one per string-table group (R::Strings::Menu). Paths are
// relative to the resource root and resolved along the search paths; text keys are key paths
// "Group/Key". Constants are compile-time C strings, so they are ready before any static
// initializer runs; build longer texts with std::string(R::Localization::DIR_PATH) + "/...".

namespace R {

// The constants are inline, which needs C++17 and gives the whole program one definition of each,
// however many sources include this header. The constexpr makes the pointer itself constant, not
// just the characters it points to.
inline constexpr const char* DIR_NAME = "R";
// These five names have no folder part: the files sit directly at the resource root. ResourceCheck
// does not list them, so its launch check says nothing about their absence.
inline constexpr const char* COLOR_SCHEME = "color_scheme.plist";
inline constexpr const char* LEVEL_TEMPLATE = "LevelTemplate.json";
inline constexpr const char* FILE_LOOKUP = "fileLookup.plist";
// The two settings names differ only in the platform suffix. Nothing here chooses between them;
// that is left to the code that loads the settings.
inline constexpr const char* APP_SETTINGS_IOS = "AppSettings_ios.json";
inline constexpr const char* APP_SETTINGS_ANDROID = "AppSettings_android.json";
/// Levels run from 1 to LEVELS_COUNT.
inline constexpr int LEVELS_COUNT = 100;

namespace Localization {
// DIR_NAME is the folder's own last part and DIR_PATH its full path from the resource root. The
// two are equal for a top-level folder such as this one and differ from the next level down.
inline constexpr const char* DIR_NAME = "Localization";
inline constexpr const char* DIR_PATH = "Localization";
namespace en {
// An inner DIR_NAME or DIR_PATH hides the outer one of the same name, so always qualify them:
// Localization::DIR_PATH is "Localization", Localization::en::DIR_PATH is "Localization/en".
inline constexpr const char* DIR_NAME = "en";
inline constexpr const char* DIR_PATH = "Localization/en";
// Each language keeps its table under the same file name, so only the folder tells them apart. A
// path built as Localization::DIR_PATH + "/" + "en" + "/strings.plist" gives exactly this text,
// which holds only while the folder and file names stay regular.
inline constexpr const char* STRINGS = "Localization/en/strings.plist";
}  // namespace en
namespace ru {
// Mirrors the en namespace constant for constant; keep the two in step.
inline constexpr const char* DIR_NAME = "ru";
inline constexpr const char* DIR_PATH = "Localization/ru";
inline constexpr const char* STRINGS = "Localization/ru/strings.plist";
}  // namespace ru
}  // namespace Localization

namespace Fonts {
// Only the folder is named. Font files have no constants here, so they are not in ResourceCheck's
// list either.
inline constexpr const char* DIR_NAME = "Fonts";
inline constexpr const char* DIR_PATH = "Fonts";
}  // namespace Fonts

namespace UI {
inline constexpr const char* DIR_NAME = "UI";
inline constexpr const char* DIR_PATH = "UI";
namespace Game {
// Game is also a namespace under Images and under Strings. Write at least UI::Game, even after
// "using namespace R", as ResourceCheck does.
inline constexpr const char* DIR_NAME = "Game";
inline constexpr const char* DIR_PATH = "UI/Game";
// This layout is in ResourceCheck's required list just like BULLET, so deleting the file without
// also removing the entry there makes the check report it missing.
inline constexpr const char* BULLET_OLD = "UI/Game/BulletOld.ccbi";
inline constexpr const char* CENTRAL_NODE = "UI/Game/CentralNode.ccbi";
inline constexpr const char* BULLET = "UI/Game/Bullet.ccbi";
// Three folders have a SCENE constant for a file called Scene.ccbi: Game, MainMenu and
// LevelSelection. The folder is the only difference, so a wrong qualifier compiles and names
// another screen's layout.
inline constexpr const char* SCENE = "UI/Game/Scene.ccbi";
}  // namespace Game
namespace Support {
inline constexpr const char* DIR_NAME = "Support";
inline constexpr const char* DIR_PATH = "UI/Support";
inline constexpr const char* LOADING_INDICATOR = "UI/Support/LoadingIndicator.ccbi";
inline constexpr const char* PROGRESS_HUD = "UI/Support/ProgressHUD.ccbi";
}  // namespace Support
namespace Dialogs {
inline constexpr const char* DIR_NAME = "Dialogs";
inline constexpr const char* DIR_PATH = "UI/Dialogs";
// RateDialog::createNode reads this layout. The member names inside it must match those
// RateDialog::requiredMembers lists, so rename them in both places together.
inline constexpr const char* RATE_DIALOG = "UI/Dialogs/RateDialog.ccbi";
inline constexpr const char* SKIP_LEVEL = "UI/Dialogs/SkipLevel.ccbi";
inline constexpr const char* STARS = "UI/Dialogs/Stars.ccbi";
inline constexpr const char* SKIP_OPTION_BUTTON = "UI/Dialogs/SkipOptionButton.ccbi";
inline constexpr const char* BUTTON = "UI/Dialogs/Button.ccbi";
inline constexpr const char* CROSS_PROMO_DIALOG = "UI/Dialogs/CrossPromoDialog.ccbi";
inline constexpr const char* CROSS_PROMO_DIALOG_BUTTON = "UI/Dialogs/CrossPromoDialogButton.ccbi";
}  // namespace Dialogs
namespace MainMenu {
inline constexpr const char* DIR_NAME = "MainMenu";
inline constexpr const char* DIR_PATH = "UI/MainMenu";
inline constexpr const char* SCENE = "UI/MainMenu/Scene.ccbi";
inline constexpr const char* ROUND_BUTTON = "UI/MainMenu/RoundButton.ccbi";
inline constexpr const char* BACKGROUND = "UI/MainMenu/Background.ccbi";
// One of three similar names: this one, PLAY_BUTTON_BACKGROUND and PLAY_BUTTON are separate layout
// files, and each is required at launch.
inline constexpr const char* PLAY_BUTTON_ANIMATED_BACKGROUND =
    "UI/MainMenu/PlayButtonAnimatedBackground.ccbi";
inline constexpr const char* PLAY_BUTTON_BACKGROUND = "UI/MainMenu/PlayButtonBackground.ccbi";
inline constexpr const char* FRAME_BUTTON = "UI/MainMenu/FrameButton.ccbi";
inline constexpr const char* PLAY_BUTTON = "UI/MainMenu/PlayButton.ccbi";
}  // namespace MainMenu
namespace LevelSelection {
inline constexpr const char* DIR_NAME = "LevelSelection";
inline constexpr const char* DIR_PATH = "UI/LevelSelection";
inline constexpr const char* LEVEL_ITEM = "UI/LevelSelection/LevelItem.ccbi";
inline constexpr const char* BACK_BUTTON = "UI/LevelSelection/BackButton.ccbi";
inline constexpr const char* SCENE = "UI/LevelSelection/Scene.ccbi";
}  // namespace LevelSelection
}  // namespace UI

namespace Images {
// Image constants end in _IMG, which keeps them apart from layouts with similar names:
// UI::MainMenu::PLAY_BUTTON_BACKGROUND is a .ccbi, Images::Menu::PLAY_BUTTON_BACKGROUND_IMG a
// .png. Both are plain C strings, so the compiler will not catch one used for the other.
inline constexpr const char* DIR_NAME = "Images";
inline constexpr const char* DIR_PATH = "Images";
namespace Menu {
inline constexpr const char* DIR_NAME = "Menu";
inline constexpr const char* DIR_PATH = "Images/Menu";
inline constexpr const char* BACK_BUTTON_IMG = "Images/Menu/back_button.png";
inline constexpr const char* PLAY_BUTTON_IMG = "Images/Menu/play_button.png";
inline constexpr const char* SHARE_IMG = "Images/Menu/share.png";
inline constexpr const char* RATE_IMG = "Images/Menu/rate.png";
// The on and off pictures are separate files, here and for SHAPES_ON_IMG and SHAPES_OFF_IMG, so
// replacing one look means replacing its partner as well.
inline constexpr const char* SOUND_OFF_IMG = "Images/Menu/sound_off.png";
inline constexpr const char* ROUND_BUTTON_BACKGROUND_IMG = "Images/Menu/round_button_background.png";
inline constexpr const char* FACEBOOK_IMG = "Images/Menu/facebook.png";
inline constexpr const char* SOUND_ON_IMG = "Images/Menu/sound_on.png";
inline constexpr const char* SHAPES_ON_IMG = "Images/Menu/shapes_on.png";
inline constexpr const char* SHAPES_OFF_IMG = "Images/Menu/shapes_off.png";
inline constexpr const char* PLAY_BUTTON_BACKGROUND_IMG = "Images/Menu/play_button_background.png";
inline constexpr const char* LEADERBOARD_IMG = "Images/Menu/leaderboard.png";
inline constexpr const char* PLAY_BUTTON_SHADOW_IMG = "Images/Menu/play_button_shadow.png";
}  // namespace Menu
namespace Game {
inline constexpr const char* DIR_NAME = "Game";
inline constexpr const char* DIR_PATH = "Images/Game";
inline constexpr const char* BULLET_IMG = "Images/Game/bullet.png";
inline constexpr const char* CENTRAL_NODE_IMG = "Images/Game/central_node.png";
}  // namespace Game
namespace Dialogs {
inline constexpr const char* DIR_NAME = "Dialogs";
inline constexpr const char* DIR_PATH = "Images/Dialogs";
inline constexpr const char* INVITE_FRIENDS_IMG = "Images/Dialogs/invite_friends.png";
inline constexpr const char* WATCH_VIDEO_IMG = "Images/Dialogs/watch_video.png";
inline constexpr const char* VKONTAKTE_IMG = "Images/Dialogs/vkontakte.png";
// Same constant name and file name as Images::Menu::FACEBOOK_IMG but a different file. Both are in
// the launch list, so neither can stand in for the other.
inline constexpr const char* FACEBOOK_IMG = "Images/Dialogs/facebook.png";
}  // namespace Dialogs
namespace Support {
inline constexpr const char* DIR_NAME = "Support";
inline constexpr const char* DIR_PATH = "Images/Support";
inline constexpr const char* CROSS_IMG = "Images/Support/cross.png";
inline constexpr const char* FRAMED_RECT_IMG = "Images/Support/framed_rect.png";
inline constexpr const char* STAR_IMG = "Images/Support/star.png";
inline constexpr const char* CIRCLE_IMG = "Images/Support/circle.png";
inline constexpr const char* ROUNDED_RECTANGLE_IMG = "Images/Support/rounded_rectangle.png";
inline constexpr const char* CHECK_IMG = "Images/Support/check.png";
}  // namespace Support
}  // namespace Images

namespace Audio {
// Sounds are outside ResourceCheck's list, which covers layouts and images only; a missing one is
// not what stops a launch there.
inline constexpr const char* DIR_NAME = "Audio";
inline constexpr const char* DIR_PATH = "Audio";
inline constexpr const char* MUSIC = "Audio/music.mp3";
inline constexpr const char* TAP = "Audio/tap.mp3";
inline constexpr const char* BUTTON = "Audio/button.mp3";
inline constexpr const char* LOSE = "Audio/lose.mp3";
inline constexpr const char* WIN = "Audio/win.mp3";
}  // namespace Audio

namespace Strings {
namespace Menu {
// A key, not the text to show: "Menu/VAL" is entry VAL of group Menu. Every group in Strings has a
// VAL key, so the group name is what makes it unique.
inline constexpr const char* VAL = "Menu/VAL";
inline constexpr const char* SKIP = "Menu/Skip";
inline constexpr const char* LEVEL_NUMBER = "Menu/LevelNumber";
inline constexpr const char* LEVELS = "Menu/Levels";
/// The play button once every level is completed ("{}" is the level it replays).
inline constexpr const char* ALL_DONE = "Menu/AllDone";
}  // namespace Menu
namespace Levels {
inline constexpr const char* VAL = "Levels/VAL";
inline constexpr const char* TITLE = "Levels/Title";
/// "Completed: {} / {}": completed levels, all levels.
inline constexpr const char* PROGRESS = "Levels/Progress";
}  // namespace Levels
namespace SkipLevelDialog {
inline constexpr const char* VAL = "SkipLevelDialog/VAL";
inline constexpr const char* CANCEL = "SkipLevelDialog/Cancel";
inline constexpr const char* MESSAGE = "SkipLevelDialog/Message";
inline constexpr const char* TITLE = "SkipLevelDialog/Title";
/// Each option's label (what it does) and, under it, what it costs ("{} left today": invites).
inline constexpr const char* INVITE = "SkipLevelDialog/Invite";
// Each cost key is its option's key with "Cost" added: Invite and InviteCost, Video and VideoCost.
// The two share options are the exception.
inline constexpr const char* INVITE_COST = "SkipLevelDialog/InviteCost";
inline constexpr const char* VIDEO = "SkipLevelDialog/Video";
inline constexpr const char* VIDEO_COST = "SkipLevelDialog/VideoCost";
inline constexpr const char* SHARE_FACEBOOK = "SkipLevelDialog/ShareFacebook";
inline constexpr const char* SHARE_VKONTAKTE = "SkipLevelDialog/ShareVkontakte";
// One cost text serves both ShareFacebook and ShareVkontakte, so changing it changes what is shown
// under both.
inline constexpr const char* SHARE_COST = "SkipLevelDialog/ShareCost";
}  // namespace SkipLevelDialog
namespace RateDialog {
// This namespace shares its name with the RateDialog class. Inside that class a bare RateDialog
// means the class, so the keys are written out in full as R::Strings::RateDialog::TITLE.
inline constexpr const char* VAL = "RateDialog/VAL";
inline constexpr const char* MESSAGE = "RateDialog/Message";
inline constexpr const char* BUTTON_TITLE = "RateDialog/ButtonTitle";
inline constexpr const char* TITLE = "RateDialog/Title";
}  // namespace RateDialog
namespace CrossPromoDialog {
inline constexpr const char* VAL = "CrossPromoDialog/VAL";
inline constexpr const char* BUTTON_TITLE = "CrossPromoDialog/ButtonTitle";
inline constexpr const char* TITLE = "CrossPromoDialog/Title";
}  // namespace CrossPromoDialog
namespace Share {
inline constexpr const char* VAL = "Share/VAL";
inline constexpr const char* SIMPLE_SHARE_MESSAGE = "Share/SimpleShareMessage";
inline constexpr const char* DIRECT_TITLE = "Share/DirectTitle";
inline constexpr const char* DIRECT_MESSAGE = "Share/DirectMessage";
}  // namespace Share
namespace LocalNotification {
inline constexpr const char* VAL = "LocalNotification/VAL";
inline constexpr const char* ACTION = "LocalNotification/Action";
inline constexpr const char* MESSAGE = "LocalNotification/Message";
}  // namespace LocalNotification
namespace Hints {
// The constants follow the key names word by word: DOUBLE_ORBIT is "Hints/DoubleOrbit". Code that
// builds a hint key from a name depends on that spelling.
inline constexpr const char* VAL = "Hints/VAL";
inline constexpr const char* MIRT = "Hints/Mirt";
inline constexpr const char* DOUBLE_ORBIT = "Hints/DoubleOrbit";
inline constexpr const char* RADIUS_CHANGE = "Hints/RadiusChange";
inline constexpr const char* SNIPE_THEM_OUT = "Hints/SnipeThemOut";
inline constexpr const char* SPEED_CHANGE_BY_TAP = "Hints/SpeedChangeByTap";
inline constexpr const char* TRIPLE_ORBIT = "Hints/TripleOrbit";
inline constexpr const char* DIRECTION_CHANGE = "Hints/DirectionChange";
inline constexpr const char* FOURTH_ORBIT = "Hints/FourthOrbit";
inline constexpr const char* SPEED_CHANGE = "Hints/SpeedChange";
}  // namespace Hints
namespace Game {
inline constexpr const char* VAL = "Game/VAL";
/// What a won level ends on ("{}" is the level's number).
inline constexpr const char* LEVEL_CLEARED = "Game/LevelCleared";
}  // namespace Game
}  // namespace Strings

}  // namespace R
