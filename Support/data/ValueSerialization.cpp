#include "Support/data/ValueSerialization.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/NumberText.h"
#include "engine/platform/XmlText.h"

using engine::Variant;
using engine::VariantMap;
using engine::VariantVector;

namespace ValueSerialization {

// [SECTION] Writing
namespace {

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    // A real DOCTYPE declaration: the empty-element form (".../>") is not well-formed XML and
    // standard readers refuse the whole document.
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kFooter = "</plist>\n";

void appendIndent(std::string& out, size_t depth) {
    out.append(depth * 4, ' ');
}

void appendTextElement(std::string& out, size_t depth, std::string_view name, std::string_view text,
                       bool escape) {
    appendIndent(out, depth);
    out += '<';
    out += name;
    out += '>';
    if (escape)
        engine::xml::appendEscaped(out, text);
    else
        out += text;
    out += "</";
    out += name;
    out += ">\n";
}

void appendReal(std::string& out, size_t depth, double value, int digits) {
    appendTextElement(out, depth, REAL_NODE, engine::formatFixed(value, digits), false);
}

bool appendElementForObject(std::string& out, size_t depth, const Variant& value);

bool appendElementForArray(std::string& out, size_t depth, const VariantVector& vector) {
    if (depth > MAX_DEPTH) return false;
    appendIndent(out, depth);
    if (vector.empty()) {
        out += "<array/>\n";
        return true;
    }
    out += "<array>\n";
    for (const auto& element : vector)
        if (!appendElementForObject(out, depth + 1, element)) return false;
    appendIndent(out, depth);
    out += "</array>\n";
    return true;
}

bool appendElementForDict(std::string& out, size_t depth, const VariantMap& map) {
    if (depth > MAX_DEPTH) return false;
    appendIndent(out, depth);
    if (map.empty()) {
        out += "<dict/>\n";
        return true;
    }
    out += "<dict>\n";
    for (const auto& [key, value] : map) {
        appendTextElement(out, depth + 1, KEY_NODE, key, true);
        if (!appendElementForObject(out, depth + 1, value)) return false;
    }
    appendIndent(out, depth);
    out += "</dict>\n";
    return true;
}

/// Appends the value's element; kinds without a plist form append nothing.
bool appendElementForObject(std::string& out, size_t depth, const Variant& value) {
    switch (value.getType()) {
        case Variant::Type::Integer: {
            char text[16];
            auto result = std::to_chars(text, text + sizeof text, value.asInt());
            appendTextElement(out, depth, INTEGER_NODE,
                              std::string_view(text, static_cast<size_t>(result.ptr - text)), false);
            return true;
        }
        case Variant::Type::Float:
            appendReal(out, depth, value.asFloat(), 7);
            return true;
        case Variant::Type::Double:
            appendReal(out, depth, value.asDouble(), 16);
            return true;
        case Variant::Type::Boolean:
            appendIndent(out, depth);
            out += value.asBool() ? "<true/>\n" : "<false/>\n";
            return true;
        case Variant::Type::String: {
            const std::string text = value.asString();
            appendTextElement(out, depth, STRING_NODE, text, true);
            return true;
        }
        case Variant::Type::Vector:
            return appendElementForArray(out, depth, value.asVector());
        case Variant::Type::Map:
            return appendElementForDict(out, depth, value.asMap());
        default:
            return true;  // null, byte, integer-keyed map
    }
}

}  // namespace

std::string dataForValueMap(const VariantMap& map) {
    std::string out(kHeader);
    if (!appendElementForDict(out, 1, map)) return {};
    out += kFooter;
    return out;
}

std::string dataForValueVector(const VariantVector& vector) {
    std::string out(kHeader);
    if (!appendElementForArray(out, 1, vector)) return {};
    out += kFooter;
    return out;
}

// [SECTION] Reading
namespace {

/// What an element's name makes of it.
enum class Tag { Other, Dict, Array, Key, String, Integer, Real, True, False };

Tag tagOf(const char* name) {
    const auto is = [name](const char* tagName) { return std::strcmp(name, tagName) == 0; };
    switch (name[0]) {
        case 'd':
            return is(DICT_NODE) ? Tag::Dict : Tag::Other;
        case 'a':
            return is(ARRAY_NODE) ? Tag::Array : Tag::Other;
        case 'k':
            return is(KEY_NODE) ? Tag::Key : Tag::Other;
        case 's':
            return is(STRING_NODE) ? Tag::String : Tag::Other;
        case 'i':
            return is(INTEGER_NODE) ? Tag::Integer : Tag::Other;
        case 'r':
            return is(REAL_NODE) ? Tag::Real : Tag::Other;
        case 't':
            return is(TRUE_NODE) ? Tag::True : Tag::Other;
        case 'f':
            return is(FALSE_NODE) ? Tag::False : Tag::Other;
        default:
            return Tag::Other;
    }
}

bool isCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// Like atoi in the C locale (leading spaces, optional sign, digits up to the first other
/// character, 0 without digits), but held to the 32-bit range instead of overflowing.
int parseInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 2147483648LL) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

/// The leading number of the text (strtod in the C locale) with at most seven digits after its
/// first "." (the writer's sixteen are more than a float has). Unlike a plain cut, an exponent
/// after the digits is kept: other writers use it, and dropping it would change the value by
/// powers of ten.
double parseReal(std::string& text) {
    size_t point = text.find('.');
    if (point != std::string::npos) {
        size_t digitsEnd = point + 1;
        while (digitsEnd < text.size() && text[digitsEnd] >= '0' && text[digitsEnd] <= '9') ++digitsEnd;
        if (digitsEnd > point + 8) text.erase(point + 8, digitsEnd - (point + 8));
    }
    return engine::leadingNumber(text);
}

/// Builds the result from the document's elements and text, taken in document order as they
/// open and close. Elements of other names are looked through, scalars outside a container and
/// a root of the wrong kind are dropped, and a key holds until the next key element.
class ValueReader {
public:
    enum class RootKind { Map, Vector };

    explicit ValueReader(RootKind rootKind) : rootKind_(rootKind) {}

    void startElement(Tag tag);
    void endElement(Tag tag);
    void text(const char* text);

    /// The results; empty when containers nested deeper than MAX_DEPTH.
    VariantMap takeRootMap() { return tooDeep_ ? VariantMap() : std::move(rootMap_); }
    VariantVector takeRootVector() { return tooDeep_ ? VariantVector() : std::move(rootVector_); }

private:
    // One open dict or array. The container pointers refer into the result tree (containers are
    // heap-held by their Variant, so they stay put while their parent grows); null marks a
    // container with nowhere to go (e.g. a root of the wrong kind), whose content is dropped.
    struct Frame {
        Tag kind;
        VariantMap* map;
        VariantVector* vector;
    };

    void openContainer(Tag kind);
    Frame rootFrame(Tag kind);
    void storeValue(Variant value);

    RootKind rootKind_;
    VariantMap rootMap_;
    VariantVector rootVector_;
    std::string currentKey_;
    std::string currentText_;
    Tag state_ = Tag::Other;  // the element whose text is being gathered
    std::vector<Frame> frames_;
    bool tooDeep_ = false;
};

ValueReader::Frame ValueReader::rootFrame(Tag kind) {
    Frame frame{kind, nullptr, nullptr};
    if (kind == Tag::Dict && rootKind_ == RootKind::Map && rootMap_.empty()) frame.map = &rootMap_;
    if (kind == Tag::Array && rootKind_ == RootKind::Vector && rootVector_.empty())
        frame.vector = &rootVector_;
    return frame;
}

void ValueReader::openContainer(Tag kind) {
    if (tooDeep_) return;
    if (frames_.size() >= MAX_DEPTH) {
        tooDeep_ = true;
        return;
    }
    if (frames_.empty()) {
        frames_.push_back(rootFrame(kind));
        return;
    }
    const Frame& parent = frames_.back();
    Variant empty = kind == Tag::Dict ? Variant(VariantMap()) : Variant(VariantVector());
    Variant* created = nullptr;
    if (parent.kind == Tag::Array && parent.vector) {
        parent.vector->push_back(std::move(empty));
        created = &parent.vector->back();
    } else if (parent.kind == Tag::Dict && parent.map) {
        created = &parent.map->set(currentKey_, std::move(empty));
    }
    Frame frame{kind, nullptr, nullptr};
    if (created && kind == Tag::Dict) frame.map = &created->asMap();
    if (created && kind == Tag::Array) frame.vector = &created->asVector();
    frames_.push_back(frame);
}

void ValueReader::storeValue(Variant value) {
    if (tooDeep_ || frames_.empty()) return;
    const Frame& top = frames_.back();
    if (top.kind == Tag::Array) {
        if (top.vector) top.vector->push_back(std::move(value));
    } else if (top.map) {
        top.map->set(currentKey_, std::move(value));
    }
}

void ValueReader::startElement(Tag tag) {
    state_ = Tag::Other;
    switch (tag) {
        case Tag::Dict:
        case Tag::Array:
            openContainer(tag);
            break;
        case Tag::Key:
            // An empty key element has no text; it names the empty key, not the last one.
            currentKey_.clear();
            state_ = tag;
            break;
        case Tag::String:
        case Tag::Integer:
        case Tag::Real:
            currentText_.clear();
            state_ = tag;
            break;
        default:
            break;
    }
}

void ValueReader::text(const char* text) {
    // A key or value may come in pieces (text, then a CDATA section): all of them make it.
    if (state_ == Tag::Key)
        currentKey_ += text;
    else if (state_ == Tag::String || state_ == Tag::Integer || state_ == Tag::Real)
        currentText_ += text;
}

void ValueReader::endElement(Tag tag) {
    state_ = Tag::Other;
    switch (tag) {
        case Tag::Dict:
        case Tag::Array:
            if (!tooDeep_ && !frames_.empty()) frames_.pop_back();
            break;
        case Tag::True:
        case Tag::False:
            storeValue(Variant(tag == Tag::True));
            break;
        case Tag::String:
            storeValue(Variant(std::move(currentText_)));
            currentText_.clear();
            break;
        case Tag::Integer:
            storeValue(Variant(parseInteger(currentText_)));
            break;
        case Tag::Real:
            storeValue(Variant(parseReal(currentText_)));
            break;
        default:
            break;
    }
}

/// Reads `data` into `reader`; false when it is not well-formed or nests elements deeper than
/// engine::xml::MAX_DEPTH. The tree is walked through its links, so depth never grows the stack.
bool readInto(std::string_view data, ValueReader& reader) {
    pugi::xml_document document;
    if (!engine::xml::read(document, data)) return false;
    size_t depth = 0;
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            if (++depth > engine::xml::MAX_DEPTH) return false;
            reader.startElement(tagOf(node.name()));
            if (pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
            reader.endElement(tagOf(node.name()));
            --depth;
        } else {
            reader.text(node.value());  // text and CDATA: the only other nodes read
        }
        // On to the next node in document order, closing the elements left on the way.
        while (!node.next_sibling()) {
            node = node.parent();
            if (node.type() == pugi::node_document) return true;
            reader.endElement(tagOf(node.name()));
            --depth;
        }
        node = node.next_sibling();
    }
    return true;
}

}  // namespace

VariantMap valueMapFromData(std::string_view data) {
    ValueReader reader(ValueReader::RootKind::Map);
    return readInto(data, reader) ? reader.takeRootMap() : VariantMap();
}

VariantVector valueVectorFromData(std::string_view data) {
    ValueReader reader(ValueReader::RootKind::Vector);
    return readInto(data, reader) ? reader.takeRootVector() : VariantVector();
}

}  // namespace ValueSerialization
