/*
 * Reads level files and the palette, and keeps the player's progress. The constructor, run by the
 * first getInstance call, reads the palette once; getLevel reads and parses its file again on each
 * call. Progress is not cached here: the getters ask UserDefaults and the setters write through
 * storeProgress, so the stored values are the only progress state. A damaged current level is
 * clamped and written back, and a level that cannot be won is logged but still returned.
 */
#include "Classes/GameManager.h"

#include <algorithm>
#include <charconv>

#include "Classes/JsonLevelParser.h"
#include "Classes/R.h"
#include "Support/data/ValueSerialization.h"
#include "Support/net/AppSettings.h"
#include "UI/GuiUtils.h"
#include "engine/base/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"

namespace {

void storeProgress(const char* key, int value) {
    if (!engine::UserDefaults::getInstance()->setIntegerForKey(key, value))
        engine::log("WARNING: GameManager - could not save %s = %d; it holds for this run only", key, value);
}

}  // namespace

// A key added to the game must be listed here as well, or a catalogue id equal to it would pass
// the check.
std::vector<std::string> GameManager::storedKeys() {
    return {CURRENT_LEVEL_KEY,
            COMPLETED_LEVELS_KEY,
            AppSettings::VOLUME_ENABLED_KEY,
            AppSettings::ALREADY_RATED_KEY,
            AppSettings::FIRST_START_KEY,
            AppSettings::SHAPES_ENABLED_KEY};
}

// The palette file must be reachable by the first call, because the constructor reads it and
// nothing here reads it again.
GameManager* GameManager::getInstance() {
    static GameManager* instance = new GameManager();  // lives until the process ends
    return instance;
}

GameManager::GameManager() : colorScheme_(readColorScheme(R::COLOR_SCHEME)) {}

std::vector<engine::Rgba8> GameManager::readColorScheme(const std::string& fileName) {
    std::vector<engine::Rgba8> colors;
    const std::string text = engine::Files::getInstance()->readText(fileName);
    if (text.empty()) return colors;
    const engine::VariantVector entries = ValueSerialization::valueVectorFromData(text);
    colors.reserve(entries.size());
    // No entry is skipped, so a colour's index stays equal to its place in the file, which is what
    // level files refer to.
    for (const engine::Variant& entry : entries)
        colors.push_back(GuiUtils::getColorRGBAFromString(entry.asString()));
    return colors;
}

int GameManager::getLevelsCount() const {
    return R::LEVELS_COUNT;
}

LevelDefinition GameManager::getLevel(int number) const {
    const std::string fileName = "Levels/" + std::to_string(number) + ".json";
    const std::string text = engine::Files::getInstance()->readText(fileName);
    LevelDefinition level = JsonLevelParser().parse(text);
    level.number = number;
    // The level still loads as parsed, but a level nobody can win must not pass silently.
    if (std::string problem = describeLevelProblem(text, level); !problem.empty())
        engine::log("WARNING: GameManager - %s: %s", fileName.c_str(), problem.c_str());
    return level;
}

// The text is checked first because a failed parse also leaves the level empty, and the later
// messages would then hide the real cause. An orbit without segments counts for nothing.
std::string GameManager::describeLevelProblem(const std::string& text, const LevelDefinition& level) {
    if (std::string problem = JsonLevelParser::describeTextProblem(text); !problem.empty())
        return problem + ", so the level has no orbits and no bullets";
    bool hasSegments = false;
    for (const OrbitDefinition& orbit : level.orbits) hasSegments = hasSegments || !orbit.segments.empty();
    if (level.bullets.empty() && !hasSegments) return "it has no bullets and no segments, so it can never be won";
    if (level.bullets.empty()) return "it has no bullets, so it can never be won";
    if (!hasSegments) return "it has no segments, so every bullet reaches the centre and the level is lost";
    return "";
}

int GameManager::getCurrentLevelNumber() const {
    engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
    // A new player has no stored level, which is normal: level 1 is returned with no warning and
    // no write.
    if (!defaults->hasKey(CURRENT_LEVEL_KEY)) return 1;
    // A hand-edited or damaged profile may hold anything; a level that does not exist would
    // open an empty game that can never end.
    const std::string stored = defaults->getStringForKey(CURRENT_LEVEL_KEY);
    const char* end = stored.data() + stored.size();
    int number = 0;
    // The whole text must be a number: for "12abc" parsing succeeds but stops at the "a", so stop
    // differs from end and the value is refused.
    const auto [stop, failure] = std::from_chars(stored.data(), end, number);
    if (failure == std::errc() && stop == end && number >= 1 && number <= getLevelsCount()) return number;
    int clamped = 1;
    if (stop == end && failure == std::errc()) clamped = std::clamp(number, 1, getLevelsCount());
    // Too many digits for an int leave number at 0, so the sign decides: "99999999999" gives the
    // last level and "-99999999999" gives level 1. This error implies at least one digit, so
    // front() has a character to read.
    if (stop == end && failure == std::errc::result_out_of_range && stored.front() != '-')
        clamped = getLevelsCount();
    engine::log("WARNING: GameManager - the stored current level \"%s\" is not a level (1 to %d); playing level %d",
                stored.c_str(), getLevelsCount(), clamped);
    storeProgress(CURRENT_LEVEL_KEY, clamped);  // so the warning is given once
    return clamped;
}

void GameManager::setCurrentLevel(int number) {
    if (number < 1 || number > getLevelsCount()) return;
    storeProgress(CURRENT_LEVEL_KEY, number);
}

int GameManager::getCompletedLevelsCount() const {
    return engine::UserDefaults::getInstance()->getIntegerForKey(COMPLETED_LEVELS_KEY, 0);
}

// Holds the highest level, not a tally: with 5 stored, 3 writes nothing and 8 stores 8.
void GameManager::setLevelCompleted(int number) {
    if (number <= getCompletedLevelsCount()) return;
    storeProgress(COMPLETED_LEVELS_KEY, number);
}
