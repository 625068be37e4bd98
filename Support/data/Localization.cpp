/*
 * Turns a language code into a loaded string table and answers key paths from that table. The
 * constructors and later calls go through setLanguage, which replaces the language and its strings
 * together, so lookups read one language at a time.
 */
#include "Support/data/Localization.h"

#include <algorithm>
#include <mutex>

#include "Support/data/Collections.h"
#include "Support/data/ValueSerialization.h"
#include "Support/jni/AppUtils.h"
#include "engine/base/Log.h"
#include "engine/platform/Files.h"

std::vector<std::string> Localization::sAvailableLanguages;

// The first call builds the instance from sAvailableLanguages as it stands then; filling the list
// later changes nothing until setLanguage runs again.
std::shared_ptr<Localization> Localization::getInstance() {
    static std::once_flag once;
    static std::shared_ptr<Localization> instance;
    std::call_once(once, [] { instance = std::make_shared<Localization>(); });
    return instance;
}

Localization::Localization() {
    setLanguage(AppUtils::getPreferredLanguage());
}

Localization::Localization(const std::string& code) {
    setLanguage(code);
}

void Localization::setLanguage(const std::string& code) {
    const auto& available = sAvailableLanguages;
    if (std::find(available.begin(), available.end(), code) != available.end()) {
        language = code;
    } else if (code != "en") {
        // Recurses at most once, since "en" cannot enter this branch again. With only "ru"
        // available, "de" leads to "en", which is not found either, and then to "ru".
        setLanguage("en");
        return;
    } else if (available.empty()) {
        engine::log("WARNING: no localization available.");
        // Keeps the previous language and strings.
        return;
    } else {
        language = available.front();
    }
    strings = ValueSerialization::valueMapFromData(
        engine::Files::getInstance()->readText("Localization/" + language + "/strings.plist"));
}

std::string Localization::getString(const std::string& keyPath, const std::string& defaultValue) const {
    const engine::Variant& value = Collections::getValueForKeyPath(strings, keyPath);
    switch (value.getType()) {
        case engine::Variant::Type::Null:
        case engine::Variant::Type::Vector:
        case engine::Variant::Type::Map:
        case engine::Variant::Type::IntKeyMap:
            engine::log(
                "WARNING: Localization %s - value for keyPath %s not convertible to string or doesn't exist",
                language.c_str(), keyPath.c_str());
            return defaultValue;
        default:
            // Numbers and booleans in the table also count as text here.
            return value.asString();
    }
}

std::string Localization::format(const std::string& pattern, fmt::format_args arguments) {
    try {
        return fmt::vformat(pattern, arguments);
    } catch (const std::exception&) {
        return pattern;
    }
}
