#pragma once
// Localization: the player's texts from the string table of one language, looked up by key path
// ("Menu/Levels") and optionally formatted with fmt's "{}" fields.
//
//     Localization::getInstance()->getFormattedString(R::Strings::Menu::LEVEL_NUMBER, 7);
//
// The language is chosen once per run: the device's preferred code when a table exists for it,
// else English, else the first available language. A text that is not a valid fmt pattern for
// the given arguments comes back unformatted.
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Variant.h"

class Localization {
public:
    /// Codes with a string table, in order of preference for the fallback. Start-up sets it to
    /// {"en", "ru"} before the first text is asked for.
    static std::vector<std::string> sAvailableLanguages;

    /// The shared instance, created on first use with the device's preferred language.
    static std::shared_ptr<Localization> getInstance();

    /// The device's preferred language ("" when the platform cannot tell).
    Localization();
    explicit Localization(const std::string& language);

    /// Chooses the language (see above) and loads "Localization/<code>/strings.plist".
    void setLanguage(const std::string& code);
    const std::string& getLanguage() const { return language; }

    /// The text at the key path, or the default (with a warning) when there is no text there.
    std::string getString(const std::string& keyPath, const std::string& defaultValue = std::string()) const;

    template <typename... Arguments>
    std::string getFormattedString(const std::string& keyPath, const Arguments&... arguments) const {
        return format(getString(keyPath), fmt::make_format_args(arguments...));
    }
    std::string getFormattedString(const std::string& keyPath, int value) const {
        return format(getString(keyPath), fmt::make_format_args(value));
    }
    template <typename... Arguments>
    std::string getFormattedStringF(const std::string& keyPath, const std::string& defaultPattern,
                                    const Arguments&... arguments) const {
        return format(getString(keyPath, defaultPattern), fmt::make_format_args(arguments...));
    }

    /// fmt formatting that never throws: a bad pattern or missing arguments give the pattern.
    static std::string format(const std::string& pattern, fmt::format_args arguments);

private:
    std::string language;
    engine::VariantMap strings;
};
