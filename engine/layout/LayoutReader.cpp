// The layout reader.
//
// [SECTION] Errors and the current-file stack
// [SECTION] Values (lengths, vectors, colours, easing)
// [SECTION] Nodes (built-in kinds, properties, children)
// [SECTION] Timelines
// [SECTION] Files
// [SECTION] LayoutReader
#include "engine/layout/LayoutReader.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "engine/core/App.h"
#include "engine/core/Node.h"
#include "engine/layout/LayoutNodeLoadedListener.h"
#include "engine/platform/Files.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/FrameAtlas.h"
#include "engine/render/Label.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ScrollView.h"

namespace engine {

using Json = rapidjson::Value;

// [SECTION] Errors and the current-file stack

namespace {

// One stack serves every reader in the process. Its last entry is the innermost file being read,
// so while "button" is read inside "screen" the stack holds screen, button and the name reported
// is button.
std::vector<std::string>& fileStack() {
    static std::vector<std::string> stack;
    return stack;
}

// Pushes on construction and pops on destruction, so the stack stays balanced when a LayoutError
// unwinds through several nested files. Instances must be destroyed in reverse order of creation,
// which a local variable in read() guarantees.
struct FileScope {
    explicit FileScope(const std::string& name) { fileStack().push_back(name); }
    ~FileScope() { fileStack().pop_back(); }
};

/// Thrown inside the reader only; caught where the top-level read started.
struct LayoutError {
    // Complete text for the log: the file with its chain of embedding files, the problem and, if
    // known, the place. The catcher adds nothing to it.
    std::string message;
};

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// The wording carries its article so that it fits straight after "found" in the messages. True and
// false are separate types in RapidJSON, which is why two cases share one answer.
const char* kindName(const Json& value) {
    switch (value.GetType()) {
        case rapidjson::kNullType:
            return "null";
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
            return "a boolean";
        case rapidjson::kObjectType:
            return "an object";
        case rapidjson::kArrayType:
            return "an array";
        case rapidjson::kStringType:
            return "a string";
        case rapidjson::kNumberType:
            return "a number";
    }
    return "a value";
}

}  // namespace

// Gives an empty string when nothing is being read. Assigner and listener callbacks run while
// their file's FileScope is still alive, so during a callback this names the file whose nodes are
// being handed out.
std::string LayoutReader::getCurrentFileName() {
    return fileStack().empty() ? std::string() : fileStack().back();
}

// Only logs; it does not throw, so the read carries on. The file name comes from the current-file
// stack, which means the message is complete only when this is called during a read, for instance
// from onAssignLayoutMember.
void logLayoutMemberKindError(const std::string& memberName, const char* expectedKind, bool missing) {
    std::string file = LayoutReader::getCurrentFileName();
    if (missing)
        log("Layout error in \"%s\": member \"%s\" has no node (expected a %s)", file.c_str(),
            memberName.c_str(), expectedKind);
    else
        log("Layout error in \"%s\": member \"%s\" is not a %s", file.c_str(), memberName.c_str(),
            expectedKind);
}

// [SECTION] Values (lengths, vectors, colours, easing)

namespace {

/// A length in points, or a percentage of the parent box plus points ("50%", "100%-20").
struct Length {
    float percent = 0, points = 0;
    // Percent is on a scale of 100 and the points are added after scaling. "100%-20" is stored as
    // percent 100 and points -20, and in a box 300 wide it gives 300 * 100 / 100 - 20 = 280.
    float resolve(float box) const { return box * percent / 100.0f + points; }
};

// Moves the cursor past the number and writes the value on success only. No digits at the cursor,
// or a number that is infinite or not a number, gives false and leaves both arguments as they
// were.
bool parseNumberPrefix(const char*& cursor, float& value) {
    double number = 0;
    const size_t length = readNumberPrefix(cursor, number).length;
    if (length == 0 || !std::isfinite(number)) return false;
    value = static_cast<float>(number);
    cursor += length;
    return true;
}

void skipSpaces(const char*& cursor) {
    while (*cursor == ' ') ++cursor;
}

// Accepts a number, a percentage, or a percentage followed by one sign and a number, with spaces
// allowed between the parts. "20" gives {0, 20}, "50%" gives {50, 0} and "100% - 20" gives {100,
// -20}. The order "20+50%" is refused. `length` may already be written when the answer is false,
// so it counts only after true.
bool parseLengthText(const std::string& text, Length& length) {
    const char* cursor = text.c_str();
    skipSpaces(cursor);
    float first = 0;
    if (!parseNumberPrefix(cursor, first)) return false;
    if (*cursor != '%') {
        skipSpaces(cursor);
        length = {0, first};
        // Whatever is left after the number makes the text invalid, so "20px" is refused instead
        // of being read as 20.
        return *cursor == '\0';
    }
    ++cursor;
    length = {first, 0};
    skipSpaces(cursor);
    if (*cursor == '\0') return true;
    if (*cursor != '+' && *cursor != '-') return false;
    float sign = *cursor == '-' ? -1.0f : 1.0f;
    ++cursor;
    skipSpaces(cursor);
    // The sign was consumed just above. A second one is refused here, before the number parser
    // sees it, so that "100%--20" cannot turn into plus 20.
    if (*cursor == '+' || *cursor == '-') return false;
    float points = 0;
    if (!parseNumberPrefix(cursor, points)) return false;
    skipSpaces(cursor);
    length.points = sign * points;
    return *cursor == '\0';
}

// Takes both letter cases. The answer for any other character is -1, which callers must test for
// before combining two digits into a byte.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Names are matched exactly, including case. A keyframe without "easing" never gets here and keeps
// the default of LayoutKeyframe.
const std::map<std::string, LayoutEasing>& easingNames() {
    static const std::map<std::string, LayoutEasing> names = {
        {"linear", LayoutEasing::Linear},       {"instant", LayoutEasing::Instant},
        {"easeIn", LayoutEasing::EaseIn},       {"easeOut", LayoutEasing::EaseOut},
        {"easeInOut", LayoutEasing::EaseInOut}, {"backIn", LayoutEasing::BackIn},
        {"backOut", LayoutEasing::BackOut},     {"backInOut", LayoutEasing::BackInOut},
        {"bounceOut", LayoutEasing::BounceOut}, {"elasticOut", LayoutEasing::ElasticOut},
    };
    return names;
}

// The properties a track can animate, a much smaller set than the keys a node accepts. A new entry
// also needs a case in readKeyframeValue, or its keyframes would all carry the default value, and
// a mention in readTrack's error message.
const std::map<std::string, LayoutProperty>& propertyNames() {
    static const std::map<std::string, LayoutProperty> names = {
        {"position", LayoutProperty::Position}, {"scale", LayoutProperty::Scale},
        {"rotation", LayoutProperty::Rotation}, {"opacity", LayoutProperty::Opacity},
        {"color", LayoutProperty::Color},       {"visible", LayoutProperty::Visible},
    };
    return names;
}

// The corner of the parent's box from which a node's position is measured inwards. It has no
// effect on the node's anchor.
enum class Corner { BottomLeft, BottomRight, TopLeft, TopRight };

}  // namespace

// [SECTION] Nodes (built-in kinds, properties, children)

/// Reads one file (and, through nested instances, the files it embeds).
class LayoutFileParser {
public:
    // `parent` is null for the file the caller asked for. For an embedded file it is the parser of
    // the embedding file, which must outlive this one; readEmbedded ensures that by running the
    // inner parser as a local. `placeInParent` is the embedding node's path and is used in
    // messages.
    LayoutFileParser(LayoutReader& reader, std::string fileName, const LayoutFileParser* parent,
                     std::string placeInParent)
        : reader_(reader),
          fileName_(std::move(fileName)),
          parent_(parent),
          placeInParent_(std::move(placeInParent)) {}

    /// The root, complete with its manager; throws LayoutError. `overrides` (may be null) is the
    /// embedding node's "set": properties of named nodes of this file, applied before anything is
    /// handed out, so they count as the values this instance of the file gives those nodes.
    Node* read(const std::string& text, const Size& box, const Size* forcedRootSize, const Json* overrides,
               const std::string& overridesPath);

private:
    /// Work that reaches outside the tree, done in reading order once the whole file is valid.
    struct Event {
        // Which fields count depends on the kind: Custom uses name and value, Loaded uses loader,
        // Member uses name. The node is set in all three, and the path is there for the warning
        // about an unclaimed property.
        enum class Kind { Custom, Loaded, Member } kind;
        // A counted reference, so the node stays alive until its event has run even if an earlier
        // callback removes it from the tree.
        RefPtr<Node> node;
        std::string name;
        Variant value;
        NodeLoader* loader = nullptr;
        std::string path;
    };
    struct NodePlace {
        // The node with the corner and box its own "position" was resolved against. Overrides and
        // position keyframes are read later and need the same two values to land in the same
        // coordinates.
        Node* node;
        Corner corner;
        Size parentBox;
    };
    /// A node below the root with timelines of its own: its manager is attached with the file's.
    struct SubLayout {
        // Both references are held from the moment the node's timelines are read until read()
        // attaches the manager, because callbacks run in between.
        RefPtr<Node> node;
        RefPtr<LayoutAnimationManager> manager;
    };

    [[noreturn]] void fail(const std::string& path, const std::string& what) const;
    void warn(const std::string& path, const std::string& what) const;
    std::string describeFile() const;

    /// When a property is applied: a later stage may rely on what an earlier one set (a sprite's
    /// image sets its size, which "size" then overrides; a layer's corners follow its colour).
    enum class Stage { Content, Box, Place, Flags };
    /// The node a row applies its value to, and what it may read besides its own key.
    struct Applying {
        // The whole JSON object, not just the value at hand, so that a row can look at a sibling
        // key: "corner" checks here that "position" is present. The reference members make this
        // struct valid only during one applyProperties call.
        const Json& json;
        Node* node;
        const Size& parentBox;
        const std::string& path;
        Corner corner;  // set by "corner", read by "position"
    };
    using Apply = void (*)(const LayoutFileParser& parser, const Json& value, const std::string& path,
                           Applying& target);
    /// How one key of a node is read and applied. Without `apply` the key is read while the node
    /// is made or its subtree is read.
    struct PropertyRow {
        const char* key;
        Stage stage;
        Apply apply;
        bool settable;  // from an embedding file's "set"
    };
    /// What one kind of node accepts besides the common rows.
    struct NodeKind {
        // Used in messages such as "a NineSlice's image cannot be set from the embedding file".
        // Creating nodes does not go through this name.
        const char* className;
        std::vector<PropertyRow> rows;
    };
    /// Timeline names of one holder, and the "next" names to check once all are read.
    struct TimelineNames {
        std::set<std::string> names;
        // A "next" may point forward to a timeline further down the array, so it cannot be checked
        // at the moment it is read.
        std::vector<std::pair<std::string, std::string>> chains;  // (path, next)
    };

    static const std::vector<PropertyRow>& commonRows();
    static const NodeKind& kindOf(const Node* node);
    static const PropertyRow* findRow(const NodeKind& kind, const std::string& key);

    Node* readNode(const Json& json, Node* parent, const Size& parentBox, const std::string& path, int depth,
                   const Size* forcedSize);
    Node* createNode(const Json& json, const std::string& className, Node* parent, const Size& parentBox,
                     const std::string& path, NodeLoader*& loader);
    Node* createNineSlice(const Json& json, const std::string& path);
    Node* readEmbedded(const Json& json, const Size& parentBox, const std::string& path);
    void readCustomProperties(const Json& json, Node* node, const std::string& path);
    void readChildren(const Json& json, Node* node, const std::string& path, int depth);
    void readOwnTimelines(const Json& json, Node* node, const Size& parentBox, const std::string& path);
    [[noreturn]] void failUnknownKey(const std::string& path, const std::string& key, const std::string& what,
                                     const std::string& after) const;
    void checkKeyNames(const Json& object, std::initializer_list<const char*> known, const std::string& path,
                       const std::string& what) const;
    void checkKeys(const Json& json, Node* node, bool embedded, const std::string& path) const;
    void checkSettable(const Json& properties, const NodeKind& kind, const std::string& path) const;
    void applyProperties(const Json& json, Node* node, const Size& parentBox, const std::string& path,
                         const Size* forcedSize, bool embedded, Corner defaultCorner = Corner::BottomLeft,
                         bool registerName = true);
    void applyRows(const std::vector<PropertyRow>& rows, Stage stage, Applying& target) const;
    void applySize(const Json& json, Node* node, const Size& parentBox, const std::string& path,
                   const Size* forcedSize) const;
    void applyOverrides(const Json& overrides, const std::string& path);

    const Json* member(const Json& object, const char* key) const;
    std::string readString(const Json& value, const std::string& path) const;
    float readNumber(const Json& value, const std::string& path) const;
    bool readBool(const Json& value, const std::string& path) const;
    int readInt(const Json& value, const std::string& path) const;
    Length readLength(const Json& value, const std::string& path) const;
    Vec2 readVec2(const Json& value, const std::string& path) const;
    Vec2 readPosition(const Json& value, Corner corner, const Size& parentBox, const std::string& path) const;
    Size readSize(const Json& value, const Size& parentBox, const std::string& path) const;
    Rgba8 readColor(const Json& value, const std::string& path, bool allowAlpha) const;
    Corner readCorner(const Json& value, const std::string& path) const;
    /// The value a name table gives the string `value`; fails with `problem` for other names.
    template <typename T>
    T readName(const Json& value, const std::string& path, const std::map<std::string, T>& names,
               const char* problem) const {
        auto found = names.find(readString(value, path));
        if (found == names.end()) fail(path, problem);
        return found->second;
    }
    Variant toVariant(const Json& value, const std::string& path, int depth) const;

    /// Timelines of `holder` (the document, or a node with its own) into `manager`. Tracks name
    /// nodes of `scope`'s subtree; a track without a node animates `scope` placed at `scopePlace`.
    void readTimelines(const Json& holder, LayoutAnimationManager* manager, Node* scope,
                       const NodePlace& scopePlace, const std::string& pathPrefix);
    LayoutTimelineData readTimeline(const Json& json, const std::string& path, Node* scope,
                                    const NodePlace& scopePlace, TimelineNames& names);
    NodePlace trackPlace(const Json& trackJson, const std::string& trackPath, const std::string& timelineName,
                         Node* scope, const NodePlace& scopePlace) const;
    LayoutTrack readTrack(const Json& trackJson, const std::string& trackPath,
                          const LayoutTimelineData& timeline, Node* scope, const NodePlace& scopePlace) const;
    LayoutKeyframe readKeyframe(const Json& frameJson, const std::string& framePath, const LayoutTrack& track,
                                const NodePlace& place, float timelineLength) const;
    LayoutValue readKeyframeValue(const Json& value, LayoutProperty property, const NodePlace& place,
                                  const std::string& path) const;

    void runEvents();
    bool offerMember(Node* node, const std::string& memberName);
    bool offerCustomProperty(Node* node, const std::string& name, const Variant& value);

    LayoutReader& reader_;
    // The name as it was written by the caller or in "file". Self-embedding is detected by
    // comparing these strings.
    std::string fileName_;
    const LayoutFileParser* parent_;
    std::string placeInParent_;
    // Set by readNode as soon as the root exists, before its keys are checked. checkKeys,
    // applySize, applyOverrides and the offer functions all tell the root from other nodes by
    // comparing with it.
    Node* root_ = nullptr;
    std::vector<Event> events_;
    // A name may belong to several nodes, and that is an error only once a track or an override
    // refers to it. Names inside an embedded file live in that file's own parser, so the embedding
    // file's tracks cannot reach them.
    std::map<std::string, std::vector<NodePlace>> named_;
    // Filled after a node's children have been read, so nested holders come before the ones around
    // them, and read() attaches them in that order.
    std::vector<SubLayout> subLayouts_;
};

// Never returns. The exception passes through all nested parsers up to readText, so code after a
// call may rely on the checked condition. An empty path stands for the file as a whole and leaves
// out the "(at ...)" part.
void LayoutFileParser::fail(const std::string& path, const std::string& what) const {
    std::string message = "Layout error in " + describeFile() + ": " + what;
    if (!path.empty()) message += " (at " + path + ")";
    throw LayoutError{message};
}

// Logs and returns, for input that is odd but does not stop the layout from being built.
void LayoutFileParser::warn(const std::string& path, const std::string& what) const {
    std::string message = "Layout warning in " + describeFile() + ": " + what;
    if (!path.empty()) message += " (at " + path + ")";
    logString(message);
}

// Walks outwards through the embedding parsers. For a file "button" embedded by the first child of
// "screen" the result is "button" (embedded in "screen" at root.children[0]), and each further
// level appends one more pair of brackets.
std::string LayoutFileParser::describeFile() const {
    std::string text = inQuotes(fileName_);
    for (const LayoutFileParser* outer = this; outer->parent_; outer = outer->parent_)
        text += " (embedded in " + inQuotes(outer->parent_->fileName_) + " at " + outer->placeInParent_ + ")";
    return text;
}

// Null means the key is absent. A key written with the value null is present and gives a pointer,
// so the typed reader that follows rejects it with "found null". `object` must already be known to
// be a JSON object, because RapidJSON asserts that.
const Json* LayoutFileParser::member(const Json& object, const char* key) const {
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Copies by the stored length, so a zero character inside the JSON string does not cut it short.
std::string LayoutFileParser::readString(const Json& value, const std::string& path) const {
    if (!value.IsString()) fail(path, std::string("expected a string, found ") + kindName(value));
    return std::string(value.GetString(), value.GetStringLength());
}

float LayoutFileParser::readNumber(const Json& value, const std::string& path) const {
    if (!value.IsNumber()) fail(path, std::string("expected a number, found ") + kindName(value));
    double number = value.GetDouble();
    // The range is tested on the double, before narrowing, so the conversion to float cannot
    // overflow. Exactly 1e7 still passes.
    if (!std::isfinite(number) || std::fabs(number) > 1e7) fail(path, "number out of range");
    return static_cast<float>(number);
}

bool LayoutFileParser::readBool(const Json& value, const std::string& path) const {
    if (!value.IsBool()) fail(path, std::string("expected true or false, found ") + kindName(value));
    return value.GetBool();
}

int LayoutFileParser::readInt(const Json& value, const std::string& path) const {
    // IsInt holds only for numbers written as integers that fit an int: 3 passes, while 3.0 and
    // 3000000000 are refused.
    if (!value.IsInt()) fail(path, std::string("expected an integer, found ") + kindName(value));
    return value.GetInt();
}

// A bare number is taken as points, so 20 and "20" mean the same. Strings go through
// parseLengthText and then get their own limits, since they bypass readNumber for the parts: 1e5
// percent and 1e7 points either way.
Length LayoutFileParser::readLength(const Json& value, const std::string& path) const {
    if (value.IsNumber()) return {0, readNumber(value, path)};
    Length length;
    if (!value.IsString() || !parseLengthText(readString(value, path), length) ||
        std::fabs(length.percent) > 1e5 || std::fabs(length.points) > 1e7)
        fail(path, "expected points or a percentage such as \"50%\" or \"100%-20\"");
    return length;
}

// Plain numbers only, for values that have no box to be a percentage of, such as anchors and scale
// factors.
Vec2 LayoutFileParser::readVec2(const Json& value, const std::string& path) const {
    if (!value.IsArray() || value.Size() != 2) fail(path, "expected [x, y]");
    return Vec2(readNumber(value[0], path + "[0]"), readNumber(value[1], path + "[1]"));
}

// Each axis takes its percentage from the matching side of the parent's box, and an axis that
// starts at the right or top edge is then mirrored. In a 400 by 300 parent, ["10%", 20] from
// topRight gives x = 400 - 40 = 360 and y = 300 - 20 = 280.
Vec2 LayoutFileParser::readPosition(const Json& value, Corner corner, const Size& parentBox,
                                    const std::string& path) const {
    if (!value.IsArray() || value.Size() != 2) fail(path, "expected [x, y]");
    float x = readLength(value[0], path + "[0]").resolve(parentBox.width);
    float y = readLength(value[1], path + "[1]").resolve(parentBox.height);
    if (corner == Corner::BottomRight || corner == Corner::TopRight) x = parentBox.width - x;
    if (corner == Corner::TopLeft || corner == Corner::TopRight) y = parentBox.height - y;
    return Vec2(x, y);
}

Size LayoutFileParser::readSize(const Json& value, const Size& parentBox, const std::string& path) const {
    if (!value.IsArray() || value.Size() != 2) fail(path, "expected [width, height]");
    float width = readLength(value[0], path + "[0]").resolve(parentBox.width);
    float height = readLength(value[1], path + "[1]").resolve(parentBox.height);
    // Tested after resolving, because the sign depends on the box: "100%-20" is fine in a parent
    // 100 wide but gives -10 in one 10 wide. Zero is allowed.
    if (width < 0 || height < 0) fail(path, "size must not be negative");
    return Size(width, height);
}

// Returns a full Rgba8 in every accepted form, with alpha 255 unless one was given and allowed.
// Without `allowAlpha` the four-channel forms are refused outright, so an alpha is never dropped
// silently.
Rgba8 LayoutFileParser::readColor(const Json& value, const std::string& path, bool allowAlpha) const {
    if (value.IsString()) {
        std::string text = readString(value, path);
        if (text.size() == 6 || (allowAlpha && text.size() == 8)) {
            uint8_t channels[4] = {0, 0, 0, 255};
            bool valid = true;
            // Each pair of digits fills one channel: "ff8000" gives 255, 128, 0 and keeps the
            // preset alpha of 255. Only lengths 6 and 8 get here, so reading text[i + 1] stays
            // inside the string.
            for (size_t i = 0; i < text.size(); i += 2) {
                int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
                if (high < 0 || low < 0)
                    valid = false;
                else
                    channels[i / 2] = static_cast<uint8_t>(high * 16 + low);
            }
            if (valid) return Rgba8(channels[0], channels[1], channels[2], channels[3]);
        }
    } else if (value.IsArray() && (value.Size() == 3 || (allowAlpha && value.Size() == 4))) {
        uint8_t channels[4] = {0, 0, 0, 255};
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i) {
            int channel = readInt(value[i], path + "[" + std::to_string(i) + "]");
            if (channel < 0 || channel > 255) fail(path, "colour channels run from 0 to 255");
            channels[i] = static_cast<uint8_t>(channel);
        }
        return Rgba8(channels[0], channels[1], channels[2], channels[3]);
    }
    // Wrong lengths, bad hex digits and other JSON types all end here with one message listing the
    // accepted forms. Bad array elements have already failed above with their own index in the
    // path.
    fail(path, allowAlpha ? "expected a colour: [r, g, b], [r, g, b, a], \"rrggbb\" or \"rrggbbaa\""
                          : "expected a colour: [r, g, b] or \"rrggbb\"");
}

// Called for the "corner" key only; a node without one keeps the corner that applyProperties was
// given.
Corner LayoutFileParser::readCorner(const Json& value, const std::string& path) const {
    static const std::map<std::string, Corner> corners = {{"bottomLeft", Corner::BottomLeft},
                                                          {"bottomRight", Corner::BottomRight},
                                                          {"topLeft", Corner::TopLeft},
                                                          {"topRight", Corner::TopRight}};
    return readName(value, path, corners, "corner must be bottomLeft, bottomRight, topLeft or topRight");
}

Variant LayoutFileParser::toVariant(const Json& value, const std::string& path, int depth) const {
    // Callers start at 0 and each array or object adds one, so values down to depth 16 are
    // converted. The limit bounds this function's recursion, which the iterative JSON parser does
    // not do.
    if (depth > 16) fail(path, "custom property nested too deeply");
    switch (value.GetType()) {
        case rapidjson::kNullType:
            return Variant();
        case rapidjson::kFalseType:
            return Variant(false);
        case rapidjson::kTrueType:
            return Variant(true);
        case rapidjson::kStringType:
            return Variant(readString(value, path));
        case rapidjson::kNumberType:
            // Integers that fit an int stay integers; all other numbers become doubles. So 3
            // arrives as an int, while 3.0 and 3000000000 arrive as doubles, and an assigner must
            // expect either.
            if (value.IsInt()) return Variant(value.GetInt());
            return Variant(value.GetDouble());
        case rapidjson::kArrayType: {
            VariantVector vector;
            for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
                vector.push_back(toVariant(value[i], path + "[" + std::to_string(i) + "]", depth + 1));
            return Variant(std::move(vector));
        }
        case rapidjson::kObjectType: {
            VariantMap map;
            for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
                std::string key(it->name.GetString(), it->name.GetStringLength());
                map.set(key, toVariant(it->value, path + "." + key, depth + 1));
            }
            return Variant(std::move(map));
        }
    }
    return Variant();
}

namespace {

// An atlas frame takes precedence over a texture file of the same name. The atlas therefore has to
// hold its frames before the layout is read, or the name is taken for a texture.
void setSpriteImage(Sprite* sprite, const std::string& name) {
    if (FrameAtlas::getInstance().hasSpriteFrame(name))
        sprite->setSpriteFrame(name);
    else
        sprite->setTexture(name);
}

// What "normal" turns into depends on the kind of node: sprites use the premultiplied function and
// colour layers the non-premultiplied one. The rows that read "blend" make that choice.
enum class Blend { Normal, Additive };

const std::map<std::string, Blend>& blendNames() {
    static const std::map<std::string, Blend> names = {{"normal", Blend::Normal},
                                                       {"additive", Blend::Additive}};
    return names;
}

const std::map<std::string, TextHAlignment>& alignmentNames() {
    static const std::map<std::string, TextHAlignment> names = {
        {"left", TextHAlignment::Left}, {"center", TextHAlignment::Center}, {"right", TextHAlignment::Right}};
    return names;
}

const std::map<std::string, TextVAlignment>& verticalAlignmentNames() {
    static const std::map<std::string, TextVAlignment> names = {
        {"top", TextVAlignment::Top}, {"center", TextVAlignment::Center}, {"bottom", TextVAlignment::Bottom}};
    return names;
}

const std::map<std::string, ScrollView::Direction>& directionNames() {
    static const std::map<std::string, ScrollView::Direction> names = {
        {"vertical", ScrollView::Direction::Vertical},
        {"horizontal", ScrollView::Direction::Horizontal},
        {"both", ScrollView::Direction::Both},
        {"none", ScrollView::Direction::None}};
    return names;
}

}  // namespace

// The tables of node kinds. A kind's rows are applied stage by stage (common rows first within a
// stage), each row in table order: later rows may rely on what earlier ones set.

const std::vector<LayoutFileParser::PropertyRow>& LayoutFileParser::commonRows() {
    // Keys without a function are read while the node is made or its subtree is read.
    static const std::vector<PropertyRow> rows = {
        {"class", Stage::Content, nullptr, false},
        {"file", Stage::Content, nullptr, false},
        {"member", Stage::Content, nullptr, false},
        {"custom", Stage::Content, nullptr, false},
        {"children", Stage::Content, nullptr, false},
        {"timelines", Stage::Content, nullptr, false},
        {"autoplay", Stage::Content, nullptr, false},
        {"set", Stage::Content, nullptr, false},
        {"size", Stage::Content, nullptr, true},  // applied by applySize: a file's root has one anyway
        {"name", Stage::Place,
         [](auto& parser, auto& value, auto& at, auto& target) {
             // Runs before applyProperties enters the node in named_, which is keyed by this name.
             // It cannot be set from an embedding file, because the node is by then already
             // registered under the name its own file gave it.
             target.node->setName(parser.readString(value, at));
         },
         false},
        {"anchor", Stage::Place,
         [](auto& parser, auto& value, auto& at, auto& target) {
             target.node->setAnchorPoint(parser.readVec2(value, at));
         },
         true},
        {"corner", Stage::Place,
         [](auto& parser, auto& value, auto& at, auto& target) {
             // Stored in the target for the "position" row, which must stay below this one in the
             // table. The final value is also kept in named_ for keyframes and overrides.
             target.corner = parser.readCorner(value, at);
             // The corner matters only through the position, so one without the other is reported.
             // The test looks at the object being applied: an override that changes the corner
             // must bring its own position, even if the file already has one.
             if (!parser.member(target.json, "position") && target.corner != Corner::BottomLeft)
                 parser.fail(at, "a corner needs a position");
         },
         true},
        {"position", Stage::Place,
         [](auto& parser, auto& value, auto& at, auto& target) {
             target.node->setPosition(parser.readPosition(value, target.corner, target.parentBox, at));
         },
         true},
        {"scale", Stage::Place,
         [](auto& parser, auto& value, auto& at, auto& target) {
             // One number scales both axes; an array gives x and y separately. readKeyframeValue
             // accepts the same two forms.
             if (value.IsArray()) {
                 Vec2 factors = parser.readVec2(value, at);
                 target.node->setScale(factors.x, factors.y);
             } else {
                 target.node->setScale(parser.readNumber(value, at));
             }
         },
         true},
        {"rotation", Stage::Place,
         [](auto& parser, auto& value, auto& at, auto& target) {
             target.node->setRotation(parser.readNumber(value, at));
         },
         true},
        {"color", Stage::Place,
         [](auto& parser, auto& value, auto& at, auto& target) {
             // No alpha is accepted here, since transparency has its own key, "opacity".
             target.node->setColor(parser.readColor(value, at, false).rgb());
         },
         true},
        {"opacity", Stage::Place,
         [](auto& parser, auto& value, auto& at, auto& target) {
             int opacity = parser.readInt(value, at);
             // Checked before the cast, which would otherwise wrap: 256 would become 0 and hide
             // the node. Here the value must be an integer, while opacity keyframes may have
             // fractions.
             if (opacity < 0 || opacity > 255) parser.fail(at, "opacity runs from 0 to 255");
             target.node->setOpacity(static_cast<uint8_t>(opacity));
         },
         true},
        {"visible", Stage::Flags,
         [](auto& parser, auto& value, auto& at, auto& target) {
             target.node->setVisible(parser.readBool(value, at));
         },
         true},
        {"z", Stage::Flags,
         [](auto& parser, auto& value, auto& at, auto& target) {
             // readNode passes this order on to addChild after all properties have been applied,
             // so the key works for children without the parent knowing it in advance.
             target.node->setLocalZOrder(parser.readInt(value, at));
         },
         true},
        {"tag", Stage::Flags,
         [](auto& parser, auto& value, auto& at, auto& target) {
             target.node->setTag(parser.readInt(value, at));
         },
         true},
        {"ignoreAnchor", Stage::Flags,
         [](auto& parser, auto& value, auto& at, auto& target) {
             target.node->setPositionsCorner(parser.readBool(value, at));
         },
         true},
        {"cascadeOpacity", Stage::Flags,
         [](auto& parser, auto& value, auto& at, auto& target) {
             target.node->setPassesOpacity(parser.readBool(value, at));
         },
         true},
        {"cascadeColor", Stage::Flags,
         [](auto& parser, auto& value, auto& at, auto& target) {
             target.node->setPassesColor(parser.readBool(value, at));
         },
         true},
    };
    return rows;
}

// Goes by the object's real type and not by "class", so a node made by a custom loader accepts the
// keys of the built-in type it derives from. The tables are static and built once, which keeps
// references and row pointers into them valid.
const LayoutFileParser::NodeKind& LayoutFileParser::kindOf(const Node* node) {
    static const NodeKind sprite = {
        "Sprite",
        {
            {"image", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 // The static casts in these rows rely on kindOf: a row is applied only to a node
                 // for which kindOf returned this table, and that took a successful dynamic_cast
                 // to the same type.
                 setSpriteImage(static_cast<Sprite*>(target.node), parser.readString(value, at));
             },
             true},
            {"flipX", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 static_cast<Sprite*>(target.node)->setFlippedX(parser.readBool(value, at));
             },
             true},
            {"flipY", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 static_cast<Sprite*>(target.node)->setFlippedY(parser.readBool(value, at));
             },
             true},
            {"blend", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 Blend blend = parser.readName(value, at, blendNames(), "blend must be normal or additive");
                 static_cast<Sprite*>(target.node)
                     ->setBlendFunc(blend == Blend::Additive ? BlendFunc::ADDITIVE
                                                             : BlendFunc::ALPHA_PREMULTIPLIED);
             },
             true},
        }};
    static const NodeKind label = {
        "Label",
        {
            {"font", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 static_cast<Label*>(target.node)->setFontFile(parser.readString(value, at));
             },
             true},
            {"fontSize", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 float points = parser.readNumber(value, at);
                 if (points <= 0 || points > 512)
                     parser.fail(at, "font size must be above 0 and at most 512 points");
                 static_cast<Label*>(target.node)->setFontSize(points);
             },
             true},
            {"lineWidth", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 // A percentage refers to the width of the parent's box, as the label has no
                 // settled size at this stage. In a parent 200 wide "50%" gives 100 points.
                 float points = parser.readLength(value, at).resolve(target.parentBox.width);
                 if (points < 0) parser.fail(at, "line width must not be negative");
                 static_cast<Label*>(target.node)->setMaxLineWidth(points);
             },
             true},
            {"alignment", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 static_cast<Label*>(target.node)
                     ->setHorizontalAlignment(parser.readName(value, at, alignmentNames(),
                                                              "alignment must be left, center or right"));
             },
             true},
            {"verticalAlignment", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 static_cast<Label*>(target.node)
                     ->setVerticalAlignment(
                         parser.readName(value, at, verticalAlignmentNames(),
                                         "vertical alignment must be top, center or bottom"));
             },
             true},
            {"text", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 static_cast<Label*>(target.node)->setString(parser.readString(value, at));
             },
             true},
        }};
    static const NodeKind layer = {
        "ColorLayer",
        {
            {"blend", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 Blend blend = parser.readName(value, at, blendNames(), "blend must be normal or additive");
                 static_cast<ColorLayer*>(target.node)
                     ->setBlendFunc(blend == Blend::Additive ? BlendFunc::ADDITIVE
                                                             : BlendFunc::ALPHA_NON_PREMULTIPLIED);
             },
             true},
            // After "color" and "opacity", which set all four corners.
            {"corners", Stage::Place,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 // Belongs to the Place stage, where the common rows go first; in an earlier stage
                 // the colours set here would be overwritten by "color" or "opacity".
                 if (!value.IsArray() || value.Size() != 4)
                     parser.fail(at, "expected four colours: bottom-left, bottom-right, top-left, top-right");
                 // The array index is cast directly to ColorLayer::Corner, so the order in the
                 // file is tied to the order of that enum. Each corner may carry its own alpha,
                 // unlike the "color" key.
                 for (rapidjson::SizeType i = 0; i < 4; ++i)
                     static_cast<ColorLayer*>(target.node)
                         ->setCornerColor(
                             static_cast<ColorLayer::Corner>(i),
                             parser.readColor(value[i], at + "[" + std::to_string(i) + "]", true));
             },
             true},
        }};
    // Both are read when the node is made (see createNineSlice).
    static const NodeKind nineSlice = {
        "NineSlice", {{"image", Stage::Content, nullptr, false}, {"insets", Stage::Content, nullptr, false}}};
    static const NodeKind scroll = {
        "ScrollView",
        {
            {"direction", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 static_cast<ScrollView*>(target.node)
                     ->setDirection(parser.readName(value, at, directionNames(),
                                                    "direction must be vertical, horizontal, both or none"));
             },
             true},
            {"bounce", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 static_cast<ScrollView*>(target.node)->setBounceable(parser.readBool(value, at));
             },
             true},
            {"clipping", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 static_cast<ScrollView*>(target.node)->setClippingToBounds(parser.readBool(value, at));
             },
             true},
            {"touchEnabled", Stage::Content,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 static_cast<ScrollView*>(target.node)->setTouchEnabled(parser.readBool(value, at));
             },
             true},
            // Relative to the view, so after "size".
            {"containerSize", Stage::Box,
             [](auto& parser, auto& value, auto& at, auto& target) {
                 // Percentages refer to the view itself and not to its parent: in a view of 300 by
                 // 200, ["100%", "200%"] makes a container of 300 by 400. The row is in the Box
                 // stage because that runs right after applySize.
                 auto* scroll = static_cast<ScrollView*>(target.node);
                 scroll->getContainer()->setContentSize(parser.readSize(value, scroll->getViewSize(), at));
             },
             true},
        }};
    static const NodeKind plain = {"Node", {}};
    // The first match wins. If one listed type ever derives from another, the derived one has to
    // be tested first, or its own keys would be reported as unknown.
    if (dynamic_cast<const Sprite*>(node)) return sprite;
    if (dynamic_cast<const Label*>(node)) return label;
    if (dynamic_cast<const ColorLayer*>(node)) return layer;
    if (dynamic_cast<const NineSliceSprite*>(node)) return nineSlice;
    if (dynamic_cast<const ScrollView*>(node)) return scroll;
    return plain;
}

// Looks through the common rows and then the kind's own; null means the node does not accept the
// key. Rows without a function are found as well, so keys handled elsewhere count as known.
const LayoutFileParser::PropertyRow* LayoutFileParser::findRow(const NodeKind& kind, const std::string& key) {
    for (const auto* rows : {&commonRows(), &kind.rows})
        for (const PropertyRow& row : *rows)
            if (key == row.key) return &row;
    return nullptr;
}

void LayoutFileParser::failUnknownKey(const std::string& path, const std::string& key,
                                      const std::string& what, const std::string& after) const {
    fail(path, "unknown " + what + inQuotes(key) + after);
}

// For objects with a fixed set of keys: the top level, timelines, tracks and keyframes. Without it
// a misspelt optional key such as "esing" would be ignored and the default used without a word.
void LayoutFileParser::checkKeyNames(const Json& object, std::initializer_list<const char*> known,
                                     const std::string& path, const std::string& what) const {
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        std::string key(it->name.GetString(), it->name.GetStringLength());
        if (std::none_of(known.begin(), known.end(), [&](const char* name) { return key == name; }))
            failUnknownKey(path, key, what + " property ", "");
    }
}

// Needs the finished node, because the accepted keys depend on its type. The remaining tests cover
// keys that are known but do not belong in this place. Overrides come through here too, with
// `embedded` false.
void LayoutFileParser::checkKeys(const Json& json, Node* node, bool embedded, const std::string& path) const {
    const NodeKind& kind = kindOf(node);
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        std::string key(it->name.GetString(), it->name.GetStringLength());
        if (!findRow(kind, key)) failUnknownKey(path, key, "property ", " for this kind of node");
        if (embedded && key == "class") fail(path, "a node with \"file\" takes its class from that file");
        if (embedded && (key == "timelines" || key == "autoplay"))
            fail(path, "a node with \"file\" has the timelines of that file");
        if (!embedded && key == "set")
            fail(path, "only a node with \"file\" can \"set\" properties of its nodes");
        // root_ is this parser's own root. The root of an embedded file is therefore caught while
        // that file is read, and the node that embeds it is covered by the test above.
        if (node == root_ && (key == "timelines" || key == "autoplay"))
            fail(path, "the root's timelines are the file's: put them at the top level");
    }
    if (member(json, "autoplay") && !member(json, "timelines"))
        fail(path, "\"autoplay\" needs \"timelines\"");
}

// The image and insets are needed to construct the sprite, so they are read here and their table
// rows have no function. Without "insets" the zero rectangle is passed on.
Node* LayoutFileParser::createNineSlice(const Json& json, const std::string& path) {
    const Json* image = member(json, "image");
    if (!image) fail(path, "a NineSlice needs an \"image\"");
    Rect insets = Rect::ZERO;
    if (const Json* value = member(json, "insets")) {
        if (!value->IsArray() || value->Size() != 4) fail(path + ".insets", "expected [x, y, width, height]");
        float v[4];
        for (rapidjson::SizeType i = 0; i < 4; ++i) v[i] = readNumber((*value)[i], path + ".insets");
        insets = Rect(v[0], v[1], v[2], v[3]);
    }
    return NineSliceSprite::create(readString(*image, path + ".image"), insets);
}

// Looks in the reader's own loaders, then in the shared registry, then among the built-in names. A
// loader registered as "Sprite" thus replaces the built-in one. `loader` is an output: it stays
// null for built-in kinds and is later handed to onNodeLoaded.
Node* LayoutFileParser::createNode(const Json& json, const std::string& className, Node* parent,
                                   const Size& parentBox, const std::string& path, NodeLoader*& loader) {
    loader = reader_.loaders_.getNodeLoader(className);
    if (!loader) loader = LoaderRegistry::getShared().getNodeLoader(className);
    if (loader) {
        // The loader is told the future parent, which is null for a file's root. The node must not
        // be added to it here: readNode does that once the subtree is complete.
        Node* node = loader->createNode(parent, reader_);
        if (!node) fail(path, "the loader of class " + inQuotes(className) + " made no node");
        return node;
    }
    if (className == "Node") return Node::create();
    if (className == "Sprite") return Sprite::create();
    // Laid out once, when its properties are in (see applyProperties).
    if (className == "Label") return Label::createHeld();
    // Starts with the size of the parent's box, as the ScrollView below does. applySize changes it
    // only if a size is given or the node is the root, so a layer without "size" covers its
    // parent.
    if (className == "ColorLayer")
        return ColorLayer::create(Rgba8::WHITE, parentBox.width, parentBox.height);
    if (className == "ScrollView") return ScrollView::create(parentBox);
    if (className == "NineSlice") return createNineSlice(json, path);
    fail(path, "unknown class " + inQuotes(className) + " (no loader is registered under that name)");
}

// Does all its checks before loading anything, then reads the file with a nested parser. The inner
// read() returns a complete tree whose own callbacks have already run and whose managers are
// attached; the embedding node's properties are applied afterwards by readNode.
Node* LayoutFileParser::readEmbedded(const Json& json, const Size& parentBox, const std::string& path) {
    std::string file = readString(*member(json, "file"), path + ".file");
    // Compares with this file and every file around it, so a cycle over several files (A embeds B,
    // B embeds A) is found as well. The same file may still be embedded many times side by side.
    for (const LayoutFileParser* outer = this; outer; outer = outer->parent_)
        if (outer->fileName_ == file) fail(path, "embedded file " + inQuotes(file) + " embeds itself");
    // Counts the files already open: 1 for the top-level file, 2 for a file it embeds, and so on.
    // One more is opened only while the count is below MAX_FILE_DEPTH, so that constant is the
    // greatest number of files in a chain.
    int fileDepth = 1;
    for (const LayoutFileParser* outer = this; outer->parent_; outer = outer->parent_) ++fileDepth;
    if (fileDepth >= LayoutReader::MAX_FILE_DEPTH) fail(path, "embedded files nest too deeply");
    // Only regular files: a device or a folder named by mistake must not be read.
    std::string fullPath = Files::getInstance()->resolve(file);
    // Passing an error code picks the overload that does not throw; a path that cannot be examined
    // then counts as not found.
    std::error_code ignored;
    if (fullPath.empty() || !std::filesystem::is_regular_file(fullPath, ignored))
        fail(path, "embedded file " + inQuotes(file) + " not found");
    std::string text = Files::getInstance()->readText(fullPath);
    if (text.empty()) fail(path, "embedded file " + inQuotes(file) + " is empty");
    // The instance's size is the box the embedded file is laid out for.
    Size box = parentBox;
    const Json* size = member(json, "size");
    // With "size" on the embedding node the result serves twice: as the box for the embedded
    // layout and as a forced size that overrides whatever its root asks for. Without it the root
    // uses its own size, or fills the parent's box.
    if (size) box = readSize(*size, parentBox, path + ".size");
    LayoutFileParser inner(reader_, file, this, path);
    return inner.read(text, box, size ? &box : nullptr, member(json, "set"), path + ".set");
}

// Builds one node and its subtree. The order matters: create, check keys, apply properties, record
// custom properties, read children, read timelines, and only then join the parent. `parent` is
// null for the file's root alone, and `forcedSize` is set only for the root of an embedded file
// whose embedding node has a "size".
Node* LayoutFileParser::readNode(const Json& json, Node* parent, const Size& parentBox,
                                 const std::string& path, int depth, const Size* forcedSize) {
    if (!json.IsObject()) fail(path, std::string("a node must be an object, found ") + kindName(json));
    // The depth starts at 0 again in each embedded file, so this limit applies per file and
    // MAX_FILE_DEPTH covers the nesting of files.
    if (depth > LayoutReader::MAX_NODE_DEPTH) fail(path, "nodes nest too deeply");
    const bool embedded = member(json, "file") != nullptr;
    if (embedded && !parent) fail(path, "the root of a file cannot itself be an embedded file");

    NodeLoader* loader = nullptr;
    // Holds the node until the parent has taken it, so that nothing is left behind if reading its
    // properties or children fails.
    RefPtr<Node> node;
    if (embedded) {
        node = readEmbedded(json, parentBox, path);
    } else {
        const Json* className = member(json, "class");
        if (!className) fail(path, "a node needs a \"class\" or a \"file\"");
        node = createNode(json, readString(*className, path + ".class"), parent, parentBox, path, loader);
    }
    // Must come before the next two calls: checkKeys refuses timelines on the root, and applySize
    // lets the root fill its box, both by comparing with root_.
    if (!parent) root_ = node.get();
    checkKeys(json, node.get(), embedded, path);
    applyProperties(json, node.get(), parentBox, path, forcedSize, embedded);
    readCustomProperties(json, node.get(), path);
    readChildren(json, node.get(), path, depth);
    if (member(json, "timelines")) readOwnTimelines(json, node.get(), parentBox, path);

    // An embedded root heard its own notification when its file finished.
    if (!embedded && dynamic_cast<LayoutNodeLoadedListener*>(node.get()))
        events_.push_back({Event::Kind::Loaded, node, {}, {}, loader, path});

    // The subtree is finished and "z" has been applied, so the order is right from the start.
    // Descendants are linked to this node by now, which trackPlace depends on when it climbs from
    // a named node to the holder of a timeline.
    if (parent) parent->addChild(node.get(), node->getLocalZOrder());
    if (const Json* memberName = member(json, "member")) {
        std::string name = readString(*memberName, path + ".member");
        if (name.empty()) fail(path + ".member", "a member name must not be empty");
        // Pushed last, so an assigner receives a node whose custom properties, children and load
        // notification have all been dealt with.
        events_.push_back({Event::Kind::Member, node, name, {}, nullptr, path});
    }
    return node.get();
}

// Converts the values at once but only records them. Bad values thus fail the file before any of
// its own callbacks run. Being recorded ahead of the children, a node's properties are also handed
// out before anything below it.
void LayoutFileParser::readCustomProperties(const Json& json, Node* node, const std::string& path) {
    const Json* custom = member(json, "custom");
    if (!custom) return;
    if (!custom->IsObject()) fail(path + ".custom", "expected an object of custom properties");
    for (auto it = custom->MemberBegin(); it != custom->MemberEnd(); ++it) {
        std::string name(it->name.GetString(), it->name.GetStringLength());
        events_.push_back({Event::Kind::Custom, node, name, toVariant(it->value, path + ".custom." + name, 0),
                           nullptr, path + ".custom." + name});
    }
}

void LayoutFileParser::readChildren(const Json& json, Node* node, const std::string& path, int depth) {
    const Json* children = member(json, "children");
    if (!children) return;
    if (!children->IsArray()) fail(path + ".children", "expected an array of nodes");
    // Taken after the node's own size was applied, since the children's percentages and corners
    // refer to it. It is a copy, so all siblings are measured against the same box.
    Size box = node->getContentSize();
    for (rapidjson::SizeType i = 0; i < children->Size(); ++i)
        readNode((*children)[i], node, box, path + ".children[" + std::to_string(i) + "]", depth + 1,
                 nullptr);
}

void LayoutFileParser::readOwnTimelines(const Json& json, Node* node, const Size& parentBox,
                                        const std::string& path) {
    // A node with timelines of its own (a button inside a screen's file, say) gets its own
    // manager, just as the root of a file does.
    RefPtr<LayoutAnimationManager> manager = LayoutAnimationManager::create(node, fileName_);
    NodePlace place{node, Corner::BottomLeft, parentBox};
    // Finds this node's entry by pointer, because several nodes may share the name. The entry
    // supplies the corner that position keyframes without a "node" are measured from.
    if (auto found = named_.find(node->getName()); found != named_.end())
        for (const NodePlace& candidate : found->second)
            if (candidate.node == node) place = candidate;
    readTimelines(json, manager.get(), node, place, path + ".");
    // Attaching waits until read() has run the callbacks, so that the manager captures its base
    // values after they have made their changes.
    subLayouts_.push_back({node, manager});
}

// Goes through the table and looks each key up in the JSON, so the order of keys in the file has
// no effect. Writing "position" before "corner" gives the same result as the other way round.
void LayoutFileParser::applyRows(const std::vector<PropertyRow>& rows, Stage stage, Applying& target) const {
    for (const PropertyRow& row : rows) {
        if (row.stage != stage || !row.apply) continue;
        if (const Json* value = member(target.json, row.key))
            row.apply(*this, *value, target.path + "." + row.key, target);
    }
}

void LayoutFileParser::applySize(const Json& json, Node* node, const Size& parentBox, const std::string& path,
                                 const Size* forcedSize) const {
    // A file's root without a size fills the box it is laid out for.
    const Json* size = member(json, "size");
    // A forced size wins over the node's own "size". If neither is present and the node is not the
    // root, the size is left alone: a sprite keeps the one from its image and an overridden node
    // the one from its file.
    if (forcedSize)
        node->setContentSize(*forcedSize);
    else if (size)
        node->setContentSize(readSize(*size, parentBox, path + ".size"));
    else if (node == root_)
        node->setContentSize(parentBox);
}

// Runs the stages in order, with the size between Content and Box. Also used for overrides, which
// pass the node's recorded corner as `defaultCorner`, so that a new "position" alone is measured
// from the corner the file chose, and `registerName` false, since the node is in named_ already.
void LayoutFileParser::applyProperties(const Json& json, Node* node, const Size& parentBox,
                                       const std::string& path, const Size* forcedSize, bool embedded,
                                       Corner defaultCorner, bool registerName) {
    // An embedded file's root has the kind properties that file gave it.
    const NodeKind& kind = kindOf(node);
    Applying target{json, node, parentBox, path, defaultCorner};
    if (!embedded) {
        auto* label = dynamic_cast<Label*>(node);
        // Lets the label lay out its text once, after font, size, width and text are all in, and
        // before the size is applied. A label made by createHeld is released here; one from a
        // loader or under override is held first by this call.
        if (label) label->holdLayout();
        applyRows(kind.rows, Stage::Content, target);
        if (label) label->releaseLayout();
    }
    applySize(json, node, parentBox, path, forcedSize);
    for (Stage stage : {Stage::Box, Stage::Place, Stage::Flags}) {
        applyRows(commonRows(), stage, target);
        if (!embedded) applyRows(kind.rows, stage, target);
    }
    // Done after the Place stage, when both the name and the final corner are known. Nodes without
    // a name are left out, so tracks and overrides cannot refer to them.
    if (registerName && !node->getName().empty())
        named_[node->getName()].push_back({node, target.corner, parentBox});
}

// Runs against the embedded file's own names, after its tree and timelines have been read. Each
// name must match exactly one node. `embedded` is passed as false, so a named node that is itself
// an embedded instance also accepts the keys of its kind here.
void LayoutFileParser::applyOverrides(const Json& overrides, const std::string& path) {
    if (!overrides.IsObject()) fail(path, "expected an object: node name -> properties");
    for (auto it = overrides.MemberBegin(); it != overrides.MemberEnd(); ++it) {
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        const std::string nodePath = path + "." + name;
        auto found = named_.find(name);
        if (found == named_.end() || found->second.empty())
            fail(nodePath, "the embedded file has no node named " + inQuotes(name));
        if (found->second.size() > 1)
            fail(nodePath, "node name " + inQuotes(name) + " is not unique in the file");
        const NodePlace place = found->second.front();
        // The embedding node's own keys are applied to this same object after read() returns, so a
        // value set here as well would have two sources.
        if (place.node == root_)
            fail(nodePath, "set the embedded root through the embedding node's own properties");
        const Json& properties = it->value;
        if (!properties.IsObject()) fail(nodePath, "expected an object of properties");
        checkKeys(properties, place.node, false, nodePath);
        checkSettable(properties, kindOf(place.node), nodePath);
        applyProperties(properties, place.node, place.parentBox, nodePath, nullptr, false, place.corner,
                        false);
    }
}

// Refuses keys that shape the tree or were used up when the node was made, such as "class",
// "children" or a NineSlice's "image". The two passes differ only in the message: the second names
// the kind of node.
void LayoutFileParser::checkSettable(const Json& properties, const NodeKind& kind,
                                     const std::string& path) const {
    for (auto key = properties.MemberBegin(); key != properties.MemberEnd(); ++key) {
        const std::string text(key->name.GetString(), key->name.GetStringLength());
        for (const PropertyRow& row : commonRows())
            if (!row.settable && text == row.key)
                fail(path, inQuotes(text) + " cannot be set from the embedding file");
    }
    for (auto key = properties.MemberBegin(); key != properties.MemberEnd(); ++key) {
        const std::string text(key->name.GetString(), key->name.GetStringLength());
        for (const PropertyRow& row : kind.rows)
            if (!row.settable && text == row.key)
                fail(path, std::string("a ") + kind.className + "'s " + text +
                               " cannot be set from the embedding file");
    }
}

// [SECTION] Timelines

LayoutValue LayoutFileParser::readKeyframeValue(const Json& value, LayoutProperty property,
                                                const NodePlace& place, const std::string& path) const {
    LayoutValue result;
    switch (property) {
        case LayoutProperty::Position: {
            // Uses the corner and box of the animated node, so a keyframe value means the same as
            // that value in the node's "position". From topLeft in a parent 300 high, a y of 20 is
            // stored as 280.
            Vec2 position = readPosition(value, place.corner, place.parentBox, path);
            result.v[0] = position.x;
            result.v[1] = position.y;
            break;
        }
        case LayoutProperty::Scale:
            if (value.IsArray()) {
                Vec2 factors = readVec2(value, path);
                result.v[0] = factors.x;
                result.v[1] = factors.y;
            } else {
                // Both components are filled from the single number, so a track may mix the short
                // and the array form from one keyframe to the next.
                result.v[0] = result.v[1] = readNumber(value, path);
            }
            break;
        case LayoutProperty::Rotation:
            result.v[0] = readNumber(value, path);
            break;
        case LayoutProperty::Opacity: {
            // A fraction such as 127.5 is accepted, unlike for the node property, because values
            // are stored as floats.
            float opacity = readNumber(value, path);
            if (opacity < 0 || opacity > 255) fail(path, "opacity runs from 0 to 255");
            result.v[0] = opacity;
            break;
        }
        case LayoutProperty::Color: {
            Rgba8 color = readColor(value, path, false);
            result.v[0] = color.r;
            result.v[1] = color.g;
            result.v[2] = color.b;
            break;
        }
        case LayoutProperty::Visible:
            // Stored as 1 or 0 in the first component, so visibility fits the same float array as
            // the other properties.
            result.v[0] = readBool(value, path) ? 1.0f : 0.0f;
            break;
    }
    return result;
}

void LayoutFileParser::readTimelines(const Json& holder, LayoutAnimationManager* manager, Node* scope,
                                     const NodePlace& scopePlace, const std::string& pathPrefix) {
    // Names belong to one holder. Two nodes may each have a timeline called "press", and neither
    // "next" nor "autoplay" can reach a timeline of another holder.
    TimelineNames names;
    if (const Json* timelines = member(holder, "timelines")) {
        if (!timelines->IsArray()) fail(pathPrefix + "timelines", "expected an array of timelines");
        for (rapidjson::SizeType t = 0; t < timelines->Size(); ++t)
            manager->addTimeline(readTimeline((*timelines)[t],
                                              pathPrefix + "timelines[" + std::to_string(t) + "]", scope,
                                              scopePlace, names));
    }
    // All names of the holder are known now, so forward references have been covered. A timeline
    // already added to the manager does no harm if this fails, because the exception abandons the
    // whole read.
    for (const auto& [path, next] : names.chains)
        if (!names.names.count(next)) fail(path, "next timeline " + inQuotes(next) + " does not exist");
    if (const Json* autoplay = member(holder, "autoplay")) {
        std::string name = readString(*autoplay, pathPrefix + "autoplay");
        if (!names.names.count(name))
            fail(pathPrefix + "autoplay", "autoplay timeline " + inQuotes(name) + " does not exist");
        manager->setAutoplayTimelineName(name);
    }
}

LayoutTimelineData LayoutFileParser::readTimeline(const Json& json, const std::string& path, Node* scope,
                                                  const NodePlace& scopePlace, TimelineNames& names) {
    if (!json.IsObject()) fail(path, "a timeline must be an object");
    checkKeyNames(json, {"name", "length", "tracks", "loop", "next"}, path, "timeline");
    LayoutTimelineData timeline;
    const Json* name = member(json, "name");
    if (!name) fail(path, "a timeline needs a \"name\"");
    timeline.name = readString(*name, path + ".name");
    if (timeline.name.empty()) fail(path + ".name", "a timeline name must not be empty");
    // insert() reports through `second` whether the name was new, so the same set serves for
    // duplicates here and for the checks in readTimelines.
    if (!names.names.insert(timeline.name).second)
        fail(path + ".name", "two timelines are named " + inQuotes(timeline.name));
    const Json* length = member(json, "length");
    if (!length) fail(path, "a timeline needs a \"length\" in seconds");
    timeline.length = readNumber(*length, path + ".length");
    if (timeline.length < 0 || timeline.length > 3600)
        fail(path + ".length", "length must be 0 to 3600 seconds");
    bool loop = false;
    if (const Json* value = member(json, "loop")) loop = readBool(*value, path + ".loop");
    if (const Json* next = member(json, "next")) {
        if (loop) fail(path, "a timeline cannot both loop and name a next one");
        timeline.next = readString(*next, path + ".next");
        names.chains.emplace_back(path + ".next", timeline.next);
    }
    // Looping is stored as a timeline that follows itself: "idle" with "loop": true gets next =
    // "idle". This is why a true "loop" excludes "next" above, while "loop": false may stand
    // beside it.
    if (loop) timeline.next = timeline.name;

    const Json* tracks = member(json, "tracks");
    if (tracks && !tracks->IsArray()) fail(path + ".tracks", "expected an array of tracks");
    // Tracks are optional, hence the null test in the condition. They are read after the length,
    // which bounds their keyframe times, and each track sees the ones already added so that
    // duplicates can be found.
    for (rapidjson::SizeType k = 0; tracks && k < tracks->Size(); ++k)
        timeline.tracks.push_back(readTrack((*tracks)[k], path + ".tracks[" + std::to_string(k) + "]",
                                            timeline, scope, scopePlace));
    return timeline;
}

// Finds the node a track animates, along with its corner and box. A name has to be unique only
// within `scope`: two buttons may each contain an "icon", and each button's own timelines find
// their own.
LayoutFileParser::NodePlace LayoutFileParser::trackPlace(const Json& trackJson, const std::string& trackPath,
                                                         const std::string& timelineName, Node* scope,
                                                         const NodePlace& scopePlace) const {
    const Json* nodeName = member(trackJson, "node");
    if (!nodeName) return scopePlace;
    // Climbs from the candidate through its parents. The scope node itself counts as inside, so a
    // track may also name the holder of its timeline.
    auto inScope = [scope](const Node* node) {
        for (; node; node = node->getParent())
            if (node == scope) return true;
        return false;
    };
    std::string text = readString(*nodeName, trackPath + ".node");
    std::vector<NodePlace> matches;
    if (auto found = named_.find(text); found != named_.end())
        for (const NodePlace& candidate : found->second)
            if (inScope(candidate.node)) matches.push_back(candidate);
    const char* holder = scope == root_ ? "file" : "node holding the timeline";
    if (matches.empty())
        fail(trackPath + ".node", "timeline " + inQuotes(timelineName) + " names node " + inQuotes(text) +
                                      ", which the " + holder + " does not have");
    if (matches.size() > 1)
        fail(trackPath + ".node", "node name " + inQuotes(text) + " is not unique in the " + holder);
    return matches.front();
}

LayoutTrack LayoutFileParser::readTrack(const Json& trackJson, const std::string& trackPath,
                                        const LayoutTimelineData& timeline, Node* scope,
                                        const NodePlace& scopePlace) const {
    if (!trackJson.IsObject()) fail(trackPath, "a track must be an object");
    checkKeyNames(trackJson, {"node", "property", "keyframes"}, trackPath, "track");
    LayoutTrack track;
    const NodePlace place = trackPlace(trackJson, trackPath, timeline.name, scope, scopePlace);
    track.node = place.node;
    const Json* property = member(trackJson, "property");
    if (!property) fail(trackPath, "a track needs a \"property\"");
    std::string propertyName = readString(*property, trackPath + ".property");
    auto known = propertyNames().find(propertyName);
    if (known == propertyNames().end())
        fail(trackPath + ".property", "unknown animated property " + inQuotes(propertyName) +
                                          " (position, scale, rotation, opacity, color or visible)");
    track.property = known->second;
    // Compares node pointers and not names, so a track without "node" and another that names the
    // holder are recognised as the same target.
    for (const auto& other : timeline.tracks)
        if (other.node == track.node && other.property == track.property)
            fail(trackPath, "two tracks animate the same property of the same node");

    const Json* keyframes = member(trackJson, "keyframes");
    if (!keyframes || !keyframes->IsArray() || keyframes->Empty())
        fail(trackPath + ".keyframes", "a track needs an array of at least one keyframe");
    // Each keyframe is added before the next one is read, because readKeyframe compares its time
    // with the last one in the track.
    for (rapidjson::SizeType f = 0; f < keyframes->Size(); ++f)
        track.keyframes.push_back(readKeyframe((*keyframes)[f],
                                               trackPath + ".keyframes[" + std::to_string(f) + "]", track,
                                               place, timeline.length));
    return track;
}

LayoutKeyframe LayoutFileParser::readKeyframe(const Json& frameJson, const std::string& framePath,
                                              const LayoutTrack& track, const NodePlace& place,
                                              float timelineLength) const {
    if (!frameJson.IsObject()) fail(framePath, "a keyframe must be an object");
    checkKeyNames(frameJson, {"time", "value", "easing", "rate"}, framePath, "keyframe");
    LayoutKeyframe keyframe;
    const Json* time = member(frameJson, "time");
    const Json* value = member(frameJson, "value");
    if (!time || !value) fail(framePath, "a keyframe needs a \"time\" and a \"value\"");
    keyframe.time = readNumber(*time, framePath + ".time");
    // Both ends are included: in a timeline of 2 seconds a keyframe at 2 is valid. In one of
    // length 0 all keyframes have to be at 0.
    if (keyframe.time < 0 || keyframe.time > timelineLength)
        fail(framePath + ".time", "keyframe time lies outside the timeline's length");
    // Equal times are allowed, so 0, 0.5, 0.5 passes, while 0.5 followed by 0.4 fails.
    if (!track.keyframes.empty() && keyframe.time < track.keyframes.back().time)
        fail(framePath + ".time", "keyframes must be in time order");
    keyframe.value = readKeyframeValue(*value, track.property, place, framePath + ".value");
    if (const Json* easing = member(frameJson, "easing"))
        keyframe.easing = readName(*easing, framePath + ".easing", easingNames(), "unknown easing");
    if (const Json* rate = member(frameJson, "rate")) {
        keyframe.rate = readNumber(*rate, framePath + ".rate");
        if (keyframe.rate <= 0 || keyframe.rate > 20)
            fail(framePath + ".rate", "rate must be above 0 and at most 20");
    }
    return keyframe;
}

// [SECTION] Files

bool LayoutFileParser::offerMember(Node* node, const std::string& memberName) {
    // The root is not offered to itself; its own member name goes straight to the owner. Each step
    // stops at the first true.
    if (node != root_)
        if (auto* assigner = dynamic_cast<LayoutMemberAssigner*>(root_))
            if (assigner->onAssignLayoutMember(root_, memberName, node)) return true;
    // The owner may be null, and dynamic_cast then gives null and the step is skipped. The extra
    // assigners below still get the owner as their target, so they have to expect a null one.
    if (auto* assigner = dynamic_cast<LayoutMemberAssigner*>(reader_.owner_))
        if (assigner->onAssignLayoutMember(reader_.owner_, memberName, node)) return true;
    for (LayoutMemberAssigner* assigner : reader_.assigners_)
        if (assigner->onAssignLayoutMember(reader_.owner_, memberName, node)) return true;
    return false;
}

bool LayoutFileParser::offerCustomProperty(Node* node, const std::string& name, const Variant& value) {
    if (auto* assigner = dynamic_cast<LayoutMemberAssigner*>(node))
        if (assigner->onAssignLayoutCustomProperty(node, name, value)) return true;
    // The node itself was asked just above, so this keeps the root from being asked twice about
    // its own property. The target stays the node that carries the property, whoever is being
    // asked.
    if (node != root_)
        if (auto* assigner = dynamic_cast<LayoutMemberAssigner*>(root_))
            if (assigner->onAssignLayoutCustomProperty(node, name, value)) return true;
    if (auto* assigner = dynamic_cast<LayoutMemberAssigner*>(reader_.owner_))
        if (assigner->onAssignLayoutCustomProperty(node, name, value)) return true;
    for (LayoutMemberAssigner* assigner : reader_.assigners_)
        if (assigner->onAssignLayoutCustomProperty(node, name, value)) return true;
    return false;
}

void LayoutFileParser::runEvents() {
    // Runs in recording order: a node's custom properties, then everything below it, then its load
    // notification and its member name. An embedded file runs its events at the end of its own
    // read(), before the embedding file goes on to its next node, so a later error in the outer
    // file comes after those callbacks.
    for (auto& event : events_) {
        switch (event.kind) {
            case Event::Kind::Custom:
                if (!offerCustomProperty(event.node.get(), event.name, event.value))
                    warn(event.path, "custom property " + inQuotes(event.name) + " was not claimed");
                break;
            case Event::Kind::Loaded:
                if (auto* listener = dynamic_cast<LayoutNodeLoadedListener*>(event.node.get()))
                    listener->onNodeLoaded(event.node.get(), event.loader);
                break;
            case Event::Kind::Member:
                // The result is not used: a member that nobody claims passes without a message,
                // unlike a custom property.
                offerMember(event.node.get(), event.name);
                break;
        }
    }
    events_.clear();
}

// Reads one file from text to finished tree. Checking and building come first, then overrides,
// callbacks and managers, in that order. Base values are captured after overrides and callbacks,
// so what those set on a node is in place by then.
Node* LayoutFileParser::read(const std::string& text, const Size& box, const Size* forcedRootSize,
                             const Json* overrides, const std::string& overridesPath) {
    FileScope scope(fileName_);
    rapidjson::Document document;
    // The iterative mode keeps RapidJSON from recursing once per nesting level, so very deep input
    // cannot exhaust the stack here. Depth is then limited by readNode and toVariant.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError())
        fail("", "invalid JSON at offset " + std::to_string(document.GetErrorOffset()) + ": " +
                     rapidjson::GetParseError_En(document.GetParseError()));
    if (!document.IsObject()) fail("", "the document must be an object");
    const Json& top = document;
    checkKeyNames(top, {"format", "version", "root", "timelines", "autoplay"}, "", "top-level");
    const Json* format = member(document, "format");
    if (!format || !format->IsString() || std::string(format->GetString()) != "ringshot-layout")
        fail("format", "not a layout file (\"format\" must be \"ringshot-layout\")");
    const Json* version = member(document, "version");
    if (!version || !version->IsInt() || version->GetInt() != 1)
        fail("version", "unsupported version (expected 1)");
    const Json* root = member(document, "root");
    if (!root) fail("", "the file has no \"root\" node");

    RefPtr<Node> node = readNode(*root, nullptr, box, "root", 0, forcedRootSize);
    RefPtr<LayoutAnimationManager> manager = LayoutAnimationManager::create(node.get(), fileName_);
    // The root's box is the one the file was laid out for.
    readTimelines(document, manager.get(), node.get(),
                  NodePlace{node.get(), Corner::BottomLeft, node->getContentSize()}, "");
    if (overrides) applyOverrides(*overrides, overridesPath);

    // The file is valid: hand out properties, notifications and members, then attach the managers.
    runEvents();
    // Attaching replaces any user object a callback may have put on the node. The manager is in
    // place before its autoplay timeline starts.
    for (const SubLayout& sub : subLayouts_) {
        sub.manager->captureBaseValues();
        sub.node->setUserObject(sub.manager.get());
        if (!sub.manager->getAutoplayTimelineName().empty())
            sub.manager->runTimeline(sub.manager->getAutoplayTimelineName(), 0);
    }
    subLayouts_.clear();
    manager->captureBaseValues();
    node->setUserObject(manager.get());
    if (!manager->getAutoplayTimelineName().empty())
        manager->runTimeline(manager->getAutoplayTimelineName(), 0);
    // An embedded file stores its manager here as well, before the file around it finishes. The
    // outermost file writes last, so after a successful read the reader holds the manager of the
    // file that was asked for.
    reader_.manager_ = manager;
    return node.get();
}

// [SECTION] LayoutReader

LayoutReader::LayoutReader() = default;

// Null is ignored. Assigners are asked in the order they were added, and one that is added twice
// is asked twice. Each must stay alive for as long as this reader reads files.
void LayoutReader::addMemberAssigner(LayoutMemberAssigner* assigner) {
    if (assigner) assigners_.push_back(assigner);
}

Node* LayoutReader::readFile(const std::string& fileName, Ref* owner) {
    // Without a box the file is laid out for the app's design size, which a root without a "size"
    // then fills.
    return readFile(fileName, owner, App::getInstance().designSize());
}

Node* LayoutReader::readFile(const std::string& fileName, Ref* owner, const Size& box) {
    std::string text = Files::getInstance()->readText(fileName);
    // A missing file and an empty one look the same at this point and share one message. It is
    // logged directly because no parser, and so no error context, exists yet.
    if (text.empty()) {
        log("Layout error in \"%s\": file not found or empty", fileName.c_str());
        return nullptr;
    }
    return readText(text, fileName, owner, box);
}

// `fileName` is not opened here. It names the text in messages and on the current-file stack, and
// it is what embedded files are compared with to detect self-embedding.
Node* LayoutReader::readText(const std::string& text, const std::string& fileName, Ref* owner,
                             const Size& box) {
    // Holds for one read at a time. If a callback started another read on this same reader, the
    // events still waiting would be offered to the new owner.
    owner_ = owner;
    manager_ = nullptr;
    try {
        LayoutFileParser parser(*this, fileName, nullptr, "");
        return parser.read(text, box, nullptr, nullptr, "");
    } catch (const LayoutError& error) {
        // An embedded file that finished before the error has already stored its manager, so the
        // field is cleared again to keep a failed read from leaving one behind.
        manager_ = nullptr;
        logString(error.message);
        return nullptr;
    }
}

}  // namespace engine
