#pragma once
// The screens as the suites start them: a fresh app on `dataDir`, the shipped resources at one
// point per pixel, English, silent buttons and the game's custom layout loaders.
#include <string>

#include "Classes/GameApplication.h"
#include "Support/data/Localization.h"
#include "UI/LayoutButton.h"
#include "engine/platform/Files.h"
#include "tests/TestSupport.h"

namespace testing_support {

inline void startScreens(const std::string& dataDir) {
    startFreshApp(dataDir);
    engine::Files::getInstance()->setResourceRoot(resourcesDir());
    engine::Files::getInstance()->setResourceFolders({"resources-iphone"});
    Localization::sAvailableLanguages = {"en", "ru"};
    Localization::getInstance()->setLanguage("en");
    LayoutButton::setSoundPlayer([](const std::string&) {});
    GameApplication::registerCustomNodeLoaders();
}

}  // namespace testing_support
