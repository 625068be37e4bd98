#pragma once
// GameManager: the player's progress and the game's colour scheme.
//
// Progress lives in UserDefaults and is written through on every change, so it survives a
// restart. The colour scheme ("color_scheme.plist", a plist array of colour texts) is read once
// when the singleton is first used; level files name colours by index into it.
//
//     GameManager* game = GameManager::getInstance();
//     LevelDefinition level = game->getLevel(game->getCurrentLevelNumber());
#include <string>
#include <vector>

#include "Classes/LevelDefinition.h"
#include "engine/base/Color.h"

class GameManager {
public:
    /// UserDefaults key of the current level (default 1).
    static constexpr const char* CURRENT_LEVEL_KEY = "PramataYou";
    /// UserDefaults key of the highest completed level (default 0).
    static constexpr const char* COMPLETED_LEVELS_KEY = "HuricainPsi";

    /// Every user-defaults key the game stores (its own and its settings'), the one list a
    /// catalogue entry's id is checked against.
    static std::vector<std::string> storedKeys();

    static GameManager* getInstance();

    /// Always R::LEVELS_COUNT; levels run from 1 to this.
    int getLevelsCount() const;
    /// Level `number` from "Levels/<number>.json"; a missing file gives the empty level. The
    /// record's `number` is set to `number`. A file that does not parse, or a level without
    /// bullets or segments, logs one warning naming the file (the level loads all the same).
    LevelDefinition getLevel(int number) const;
    /// Why the level of this text can never be played out ("" when it can be).
    static std::string describeLevelProblem(const std::string& text, const LevelDefinition& level);

    /// The stored current level; a stored value that is not a level (0, -3, 1000, "abc") reads
    /// as the nearest level (1 for text), with one warning, and that level is stored instead.
    int getCurrentLevelNumber() const;
    /// Ignored when `number` is not a level (below 1 or beyond the last).
    void setCurrentLevel(int number);
    int getCompletedLevelsCount() const;
    /// Only ever grows: a number not above the stored one is ignored (and nothing is written).
    void setLevelCompleted(int number);

    /// Index i is the colour of colour index i in level files.
    const std::vector<engine::Rgba8>& getColorScheme() const { return colorScheme_; }

    /// Reads a palette file (plist array of colour texts, see GuiUtils::getColorRGBAFromString)
    /// through the resource search paths; a missing file gives an empty list.
    static std::vector<engine::Rgba8> readColorScheme(const std::string& fileName);

private:
    GameManager();

    std::vector<engine::Rgba8> colorScheme_;
};
