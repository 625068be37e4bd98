#include "engine/platform/UserDefaults.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/Files.h"

namespace engine {
namespace {

// File shape, one entry per line so that a damaged file can be read line by line:
//   <userDefaults>
//   <integer key="level" value="12"/>
//   </userDefaults>
constexpr const char* kRootName = "userDefaults";

void appendEscaped(std::string& out, const std::string& text) {
    for (unsigned char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case 0:
                break;  // the XML reader ends values at a zero byte anyway
            default:
                if (c < 0x20) {
                    // Keeps each entry on one line, and whitespace exactly as it was.
                    char reference[8];
                    std::snprintf(reference, sizeof reference, "&#%u;", c);
                    out += reference;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
}

const char* typeName(Variant::Type type) {
    switch (type) {
        case Variant::Type::Boolean:
            return "bool";
        case Variant::Type::Integer:
            return "integer";
        case Variant::Type::Double:
            return "double";
        default:
            return "string";
    }
}

std::string valueText(const Variant& value) {
    switch (value.getType()) {
        case Variant::Type::Boolean:
            return value.asBool() ? "true" : "false";
        case Variant::Type::Integer:
            return std::to_string(value.asInt());
        case Variant::Type::Double: {
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", value.asDouble());
            return text;
        }
        default:
            return value.asString();
    }
}

std::string serialize(const VariantMap& values) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaults>\n";
    for (const auto& [key, value] : values) {
        out += '<';
        out += typeName(value.getType());
        out += " key=\"";
        appendEscaped(out, key);
        out += "\" value=\"";
        appendEscaped(out, valueText(value));
        out += "\"/>\n";
    }
    out += "</userDefaults>\n";
    return out;
}

/// One entry element into the map; false when the element is not a well-formed entry.
bool readEntry(const tinyxml2::XMLElement& element, VariantMap& values) {
    const char* key = element.Attribute("key");
    const char* text = element.Attribute("value");
    if (!key || !text) return false;
    const char* type = element.Name();
    if (std::strcmp(type, "bool") == 0) {
        if (std::strcmp(text, "true") != 0 && std::strcmp(text, "false") != 0) return false;
        values.set(key, Variant(std::strcmp(text, "true") == 0));
    } else if (std::strcmp(type, "integer") == 0) {
        char* end = nullptr;
        errno = 0;
        long number = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX)
            return false;
        values.set(key, Variant(static_cast<int>(number)));
    } else if (std::strcmp(type, "double") == 0) {
        char* end = nullptr;
        double number = std::strtod(text, &end);
        if (end == text || *end != '\0') return false;
        values.set(key, Variant(number));
    } else if (std::strcmp(type, "string") == 0) {
        values.set(key, Variant(std::string(text)));
    } else {
        return false;
    }
    return true;
}

enum class Parse { Sound, Damaged };

/// Reads a whole file; when it does not parse as a whole, keeps every entry line that does.
Parse parseContent(const std::string& content, VariantMap& values) {
    tinyxml2::XMLDocument document;
    if (!content.empty() && document.Parse(content.data(), content.size()) == tinyxml2::XML_SUCCESS) {
        const tinyxml2::XMLElement* root = document.RootElement();
        if (root && std::strcmp(root->Name(), kRootName) == 0) {
            bool allRead = true;
            for (auto* entry = root->FirstChildElement(); entry; entry = entry->NextSiblingElement())
                allRead = readEntry(*entry, values) && allRead;
            return allRead ? Parse::Sound : Parse::Damaged;
        }
    }
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        if (content.compare(start, 1, "<") == 0 && content.compare(start, 2, "</") != 0 &&
            content.compare(start, 2, "<?") != 0) {
            tinyxml2::XMLDocument line;
            if (line.Parse(content.data() + start, end - start) == tinyxml2::XML_SUCCESS &&
                line.RootElement() && std::strcmp(line.RootElement()->Name(), kRootName) != 0)
                readEntry(*line.RootElement(), values);
        }
        start = end + 1;
    }
    return Parse::Damaged;
}

bool readFile(const std::string& path, std::string& content) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    content.clear();
    char buffer[16384];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
    std::fclose(file);
    return true;
}

}  // namespace

UserDefaults* UserDefaults::getInstance() {
    static UserDefaults instance;
    return &instance;
}

void UserDefaults::ensureLoaded() {
    if (!loaded_) load();
}

void UserDefaults::load() {
    loaded_ = true;
    values_.clear();
    path_ = Files::getInstance()->writableFolder() + FILE_NAME;
    const std::string temporary = Files::temporaryPathFor(path_);

    std::string mainContent, temporaryContent;
    bool hasMain = readFile(path_, mainContent);
    bool hasTemporary = readFile(temporary, temporaryContent);

    if (hasMain && parseContent(mainContent, values_) == Parse::Sound)
        return;                             // a stale temporary file is an unfinished save
    if (!hasMain && !hasTemporary) return;  // first run

    // The main file is missing or damaged. A temporary file that reads completely is the save
    // that was interrupted just before its rename, so it is the newest sound copy.
    VariantMap recovered;
    if (hasTemporary && parseContent(temporaryContent, recovered) == Parse::Sound) {
        values_ = std::move(recovered);
        log("WARNING: UserDefaults: recovered %zu values from the unfinished save \"%s\"", values_.size(),
            temporary.c_str());
    } else {
        // values_ holds what could be read of the main file; readable entries of a torn
        // temporary file are newer still.
        for (auto& [key, value] : recovered) values_.set(key, std::move(value));
        log("WARNING: UserDefaults: \"%s\" is damaged; kept %zu readable values", path_.c_str(),
            values_.size());
    }
    save();  // mend the file so the next start reads it cleanly
}

void UserDefaults::reload() {
    std::lock_guard lock(mutex_);
    load();
}

std::string UserDefaults::getFilePath() {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    return path_;
}

bool UserDefaults::save() {
    return Files::getInstance()->writeStringToFile(serialize(values_), path_);
}

bool UserDefaults::store(const std::string& key, Variant value) {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value) return true;
    values_.set(key, std::move(value));
    return save();
}

bool UserDefaults::getBoolForKey(const std::string& key, bool defaultValue) {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second.asBool();
}

int UserDefaults::getIntegerForKey(const std::string& key, int defaultValue) {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second.asInt();
}

double UserDefaults::getDoubleForKey(const std::string& key, double defaultValue) {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second.asDouble();
}

std::string UserDefaults::getStringForKey(const std::string& key, const std::string& defaultValue) {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second.asString();
}

bool UserDefaults::hasKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    return values_.contains(key);
}

bool UserDefaults::setBoolForKey(const std::string& key, bool value) {
    return store(key, Variant(value));
}
bool UserDefaults::setIntegerForKey(const std::string& key, int value) {
    return store(key, Variant(value));
}
bool UserDefaults::setDoubleForKey(const std::string& key, double value) {
    return store(key, Variant(value));
}
bool UserDefaults::setStringForKey(const std::string& key, const std::string& value) {
    return store(key, Variant(value));
}

bool UserDefaults::removeValueForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    if (values_.erase(key) == 0) return true;
    return save();
}

}  // namespace engine
