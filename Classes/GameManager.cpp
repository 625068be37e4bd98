#include "GameManager.h"

#include "GuiUtils.h"
#include "JsonLevelParser.h"
#include "R.h"
#include "ValueSerialization.h"
#include "engine/base/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"

namespace {

void storeProgress(const char* key, int value) {
    if (!engine::UserDefaults::getInstance()->setIntegerForKey(key, value))
        engine::log("WARNING: GameManager - could not save %s = %d; it holds for this run only", key, value);
}

}  // namespace

GameManager* GameManager::getInstance() {
    static GameManager* instance = new GameManager();  // lives until the process ends
    return instance;
}

GameManager::GameManager() : colorScheme_(readColorScheme(R::COLOR_SCHEME)) {}

std::vector<engine::Color4B> GameManager::readColorScheme(const std::string& fileName) {
    std::vector<engine::Color4B> colors;
    const std::string text = engine::Files::getInstance()->readText(fileName);
    if (text.empty()) return colors;
    const engine::VariantVector entries = ValueSerialization::valueVectorFromData(text);
    colors.reserve(entries.size());
    for (const engine::Variant& entry : entries)
        colors.push_back(GuiUtils::getColorRGBAFromString(entry.asString()));
    return colors;
}

int GameManager::getLevelsCount() const {
    return R::LEVELS_COUNT;
}

LevelDefinition GameManager::getLevel(int number) const {
    const std::string fileName = "Levels/" + std::to_string(number) + ".json";
    LevelDefinition level =
        JsonLevelParser().parse(engine::Files::getInstance()->readText(fileName));
    level.number = number;
    return level;
}

int GameManager::getCurrentLevelNumber() const {
    return engine::UserDefaults::getInstance()->getIntegerForKey(CURRENT_LEVEL_KEY, 1);
}

void GameManager::setCurrentLevel(int number) {
    if (number > getLevelsCount()) return;
    storeProgress(CURRENT_LEVEL_KEY, number);
}

int GameManager::getCompletedLevelsCount() const {
    return engine::UserDefaults::getInstance()->getIntegerForKey(COMPLETED_LEVELS_KEY, 0);
}

void GameManager::setLevelCompleted(int number) {
    if (number <= getCompletedLevelsCount()) return;
    storeProgress(COMPLETED_LEVELS_KEY, number);
}
