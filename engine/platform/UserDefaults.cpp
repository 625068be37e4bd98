#include "engine/platform/UserDefaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "engine/platform/Files.h"
#include "engine/platform/XmlText.h"

namespace engine {
namespace {

// File shape, one entry per line so that a damaged file can be read line by line:
//   <userDefaults>
//   <integer key="level" value="12"/>
//   </userDefaults>
constexpr const char* kRootName = "userDefaults";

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
        case Variant::Type::Double:
            return formatSignificant(value.asDouble(), 17);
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
        xml::appendEscaped(out, key, xml::Place::AttributeValue);
        out += "\" value=\"";
        xml::appendEscaped(out, valueText(value), xml::Place::AttributeValue);
        out += "\"/>\n";
    }
    out += "</userDefaults>\n";
    return out;
}

/// One entry element into the map; false when the element is not a well-formed entry.
bool readEntry(const pugi::xml_node& element, VariantMap& values) {
    const pugi::xml_attribute key = element.attribute("key");
    const pugi::xml_attribute value = element.attribute("value");
    if (!key || !value) return false;
    const char* text = value.value();
    const char* type = element.name();
    if (std::strcmp(type, "bool") == 0) {
        if (std::strcmp(text, "true") != 0 && std::strcmp(text, "false") != 0) return false;
        values.set(key.value(), Variant(std::strcmp(text, "true") == 0));
    } else if (std::strcmp(type, "integer") == 0) {
        char* end = nullptr;
        errno = 0;
        long number = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX)
            return false;
        values.set(key.value(), Variant(static_cast<int>(number)));
    } else if (std::strcmp(type, "double") == 0) {
        double number = 0;
        const size_t length = readNumberPrefix(text, number).length;
        if (length == 0 || text[length] != '\0') return false;
        values.set(key.value(), Variant(number));
    } else if (std::strcmp(type, "string") == 0) {
        values.set(key.value(), Variant(std::string(text)));
    } else {
        return false;
    }
    return true;
}

/// The entries of a file that does not read as a whole, line by line: each line that holds one
/// whole entry element counts. (The tree the parser built up to the fault is not used: its last
/// element may hold a value cut short, "12" read as "1".)
void readLineByLine(std::string_view content, VariantMap& values) {
    pugi::xml_document line;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        const std::string_view text = content.substr(start, end - start);
        if (text.starts_with('<') && !text.starts_with("</") && !text.starts_with("<?") &&
            xml::read(line, text) && std::strcmp(line.document_element().name(), kRootName) != 0)
            readEntry(line.document_element(), values);
        start = end + 1;
    }
}

enum class Parse { Sound, Damaged };

/// Reads a whole file; when it does not parse as a whole, keeps every entry line that does.
Parse parseContent(const std::string& content, VariantMap& values) {
    pugi::xml_document document;
    if (!xml::read(document, content) || std::strcmp(document.document_element().name(), kRootName) != 0) {
        readLineByLine(content, values);
        return Parse::Damaged;
    }
    bool allRead = true;
    for (const pugi::xml_node node : document.document_element().children())
        if (node.type() == pugi::node_element) allRead = readEntry(node, values) && allRead;
    return allRead ? Parse::Sound : Parse::Damaged;
}

/// A name beside path for a copy of its damaged bytes that no earlier copy uses.
std::string nameForDamagedCopy(const std::string& path) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string name = path + ".damaged-" + stamp;
    struct stat info {};
    for (int n = 2; ::lstat(name.c_str(), &info) == 0; ++n)
        name = path + ".damaged-" + stamp + "-" + std::to_string(n);
    return name;
}

/// What the unfinished saves beside the file hold, newest first.
struct Recovered {
    VariantMap values;
    std::string from;    // the save read, "" when none could be
    bool whole = false;  // it read completely
};

/// A save that reads completely was interrupted just before its rename: the newest such is the
/// newest sound copy. Without one, the readable entries of the newest torn save.
Recovered readUnfinishedSaves(const std::vector<std::string>& temporaries) {
    Recovered recovered;
    for (const std::string& temporary : temporaries) {
        std::string content;
        VariantMap candidate;
        if (!Files::readRegularFile(temporary, content)) continue;
        const bool whole = parseContent(content, candidate) == Parse::Sound;
        if (whole || recovered.from.empty()) recovered = {std::move(candidate), temporary, whole};
        if (whole) break;
    }
    return recovered;
}

/// Keeps the damaged bytes beside the mended file, for whoever wants to dig in them; the end of
/// the warning that says where ("" when there was nothing to keep or the copy failed).
std::string keepDamagedCopy(const std::string& path, const std::string& content) {
    if (content.empty()) return {};
    const std::string keptAs = nameForDamagedCopy(path);
    if (!Files::getInstance()->writeText(content, keptAs)) return {};
    return "; the damaged file is kept as \"" + keptAs + "\"";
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
    const std::vector<std::string> temporaries = Files::leftoverTemporariesOf(path_);

    bool missing = false;
    const std::string wrong = Files::describeNonRegular(path_, missing);
    std::string mainContent;
    const bool hasMain = !missing && wrong.empty() && Files::readRegularFile(path_, mainContent);
    if (!wrong.empty()) {
        // Nothing is read from it; a save replaces a link, FIFO or the like with a file, and
        // fails (with its own warning) while a folder is in the way.
        log("WARNING: UserDefaults: \"%s\" is %s; starting without saved values", path_.c_str(),
            wrong.c_str());
    }
    if (hasMain && parseContent(mainContent, values_) == Parse::Sound) {
        dropTemporaries(temporaries);  // unfinished saves older than the file
        return;
    }
    if (!hasMain && temporaries.empty()) return;  // first run, or nothing readable

    Recovered recovered = readUnfinishedSaves(temporaries);
    const std::string keptNote = hasMain ? keepDamagedCopy(path_, mainContent) : std::string();
    if (recovered.whole) {
        values_ = std::move(recovered.values);
        log("WARNING: UserDefaults: recovered %zu values from the unfinished save \"%s\"%s", values_.size(),
            recovered.from.c_str(), keptNote.c_str());
    } else {
        // values_ holds what could be read of the main file; readable entries of a torn
        // temporary file are newer still.
        for (auto& [key, value] : recovered.values) values_.set(key, std::move(value));
        if (wrong.empty())
            log("WARNING: UserDefaults: \"%s\" is damaged; kept %zu readable values%s", path_.c_str(),
                values_.size(), keptNote.c_str());
    }
    // Mend the file so the next start reads it cleanly; the unfinished saves are in it now.
    if (save()) dropTemporaries(temporaries);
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

void UserDefaults::dropTemporaries(const std::vector<std::string>& temporaries) {
    for (const std::string& temporary : temporaries) ::unlink(temporary.c_str());
}

bool UserDefaults::save() {
    const bool saved = Files::getInstance()->writeText(serialize(values_), path_);
    // Files names each failed write; a read-only or full folder fails them all, so say once
    // what that means for the player.
    if (!saved && !unsaved_) {
        const size_t slash = path_.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash);
        log("WARNING: progress will not be saved: cannot write to the data folder \"%s\"", folder.c_str());
    }
    unsaved_ = !saved;
    return saved;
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
