#include "Support/data/ValueSerialization.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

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
        engine::xml::appendEscaped(out, text, engine::xml::Place::Content);
    else
        out += text;
    out += "</";
    out += name;
    out += ">\n";
}

/// Digits after the point of the shortest text that reads back as `value` (its exponent
/// counted in); -1 when it has no such text (infinity, NaN).
int shortestDecimals(double value) {
    if (!std::isfinite(value)) return -1;
    const std::string shortest = engine::formatNumber(value);  // "7.255", "1e-05", "2.5e+20"
    const size_t exponentAt = shortest.find('e');
    const std::string_view mantissa = std::string_view(shortest).substr(0, exponentAt);
    const size_t point = mantissa.find('.');
    int decimals = point == std::string_view::npos ? 0 : int(mantissa.size() - point - 1);
    if (exponentAt != std::string::npos) {
        const char* first = shortest.data() + exponentAt + 1;
        if (*first == '+') ++first;
        int exponent = 0;
        std::from_chars(first, shortest.data() + shortest.size(), exponent);
        decimals -= exponent;
    }
    return std::max(decimals, 0);
}

/// A double with exactly `digits` digits after the point, of which only as many as its shortest
/// text needs are not zeros: 7.255 is "7.2550000000000000", where printf's "%.16f" says
/// "7.2549999999999999". Readers that keep seven digits then read the decimal that was meant,
/// so a value saved and read again stays as it is instead of losing a unit in its seventh digit
/// every time.
std::string realText(double value, int digits) {
    const int decimals = shortestDecimals(value);
    if (decimals < 0 || decimals >= digits) return engine::formatFixed(value, digits);
    std::string text = engine::formatFixed(value, decimals);
    if (decimals == 0) text += '.';
    text.append(size_t(digits - decimals), '0');
    return text;
}

void appendReal(std::string& out, size_t depth, double value, int digits) {
    appendTextElement(out, depth, REAL_NODE, realText(value, digits), false);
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
            // Rounded to seven digits, which a float's precision always fills.
            appendTextElement(out, depth, REAL_NODE, engine::formatFixed(value.asFloat(), 7), false);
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

}  // namespace

void ValueDeserializer::openContainer(SAXState kind) {
    state_ = kind;
    if (tooDeep_) return;
    if (stateStack_.size() >= MAX_DEPTH) {
        tooDeep_ = true;
        return;
    }
    Frame frame{kind, nullptr, nullptr};
    Variant* created = nullptr;
    if (stateStack_.empty()) {
        if (kind == SAXState::Dict && rootKind_ == RootKind::Map && rootMap_.empty()) frame.map = &rootMap_;
        if (kind == SAXState::Array && rootKind_ == RootKind::Vector && rootVector_.empty())
            frame.vector = &rootVector_;
    } else {
        const Frame& parent = stateStack_.back();
        Variant empty = kind == SAXState::Dict ? Variant(VariantMap()) : Variant(VariantVector());
        if (parent.kind == SAXState::Array && parent.vector) {
            parent.vector->push_back(std::move(empty));
            created = &parent.vector->back();
        } else if (parent.kind == SAXState::Dict && parent.map) {
            created = &parent.map->set(currentKey_, std::move(empty));
        }
    }
    if (created) {
        if (kind == SAXState::Dict)
            frame.map = &created->asMap();
        else
            frame.vector = &created->asVector();
    }
    stateStack_.push_back(frame);
}

void ValueDeserializer::storeValue(Variant value) {
    if (tooDeep_ || stateStack_.empty()) return;
    const Frame& top = stateStack_.back();
    if (top.kind == SAXState::Array) {
        if (top.vector) top.vector->push_back(std::move(value));
    } else if (top.map) {
        top.map->set(currentKey_, std::move(value));
    }
}

void ValueDeserializer::startElement(const char* name) {
    switch (name[0]) {
        case 'd':
            if (std::strcmp(name, DICT_NODE) == 0) return openContainer(SAXState::Dict);
            break;
        case 'a':
            if (std::strcmp(name, ARRAY_NODE) == 0) return openContainer(SAXState::Array);
            break;
        case 'k':
            if (std::strcmp(name, KEY_NODE) == 0) {
                // An empty key element has no text event; it names the empty key, not the last one.
                currentKey_.clear();
                state_ = SAXState::Key;
                return;
            }
            break;
        case 'i':
            if (std::strcmp(name, INTEGER_NODE) == 0) {
                currentText_.clear();
                state_ = SAXState::Int;
                return;
            }
            break;
        case 'r':
            if (std::strcmp(name, REAL_NODE) == 0) {
                currentText_.clear();
                state_ = SAXState::Real;
                return;
            }
            break;
        case 's':
            if (std::strcmp(name, STRING_NODE) == 0) {
                currentText_.clear();
                state_ = SAXState::String;
                return;
            }
            break;
        default:
            break;
    }
    state_ = SAXState::None;
}

void ValueDeserializer::textHandler(const char* text, size_t length) {
    switch (state_) {
        case SAXState::Key:
            // A key may come in pieces (text, then a CDATA section): all of them make the key.
            currentKey_.append(text, length);
            break;
        case SAXState::Int:
        case SAXState::Real:
        case SAXState::String:
            currentText_.append(text, length);
            break;
        default:
            break;
    }
}

void ValueDeserializer::endElement(const char* name) {
    state_ = SAXState::None;
    const auto is = [name](const char* elementName) { return std::strcmp(name, elementName) == 0; };
    // By the first letter: a key, the element closed most often, costs one comparison.
    switch (name[0]) {
        case 'd':
        case 'a':
            if ((is(DICT_NODE) || is(ARRAY_NODE)) && !tooDeep_ && !stateStack_.empty())
                stateStack_.pop_back();
            return;
        case 't':
        case 'f':
            if (is(TRUE_NODE) || is(FALSE_NODE)) storeValue(Variant(name[0] == 't'));
            return;
        case 's':
            if (is(STRING_NODE)) storeValue(Variant(std::move(currentText_)));
            break;
        case 'i':
            if (is(INTEGER_NODE)) storeValue(Variant(parseInteger(currentText_)));
            break;
        case 'r':
            if (is(REAL_NODE)) storeValue(Variant(parseReal(currentText_)));
            break;
        default:
            return;
    }
    currentText_.clear();
}

VariantMap ValueDeserializer::takeRootMap() {
    return tooDeep_ ? VariantMap() : std::move(rootMap_);
}
VariantVector ValueDeserializer::takeRootVector() {
    return tooDeep_ ? VariantVector() : std::move(rootVector_);
}

VariantMap valueMapFromData(std::string_view data) {
    ValueDeserializer reader(ValueDeserializer::RootKind::Map);
    if (!engine::XmlSax::parse(data, reader)) return {};
    return reader.takeRootMap();
}

VariantVector valueVectorFromData(std::string_view data) {
    ValueDeserializer reader(ValueDeserializer::RootKind::Vector);
    if (!engine::XmlSax::parse(data, reader)) return {};
    return reader.takeRootVector();
}

}  // namespace ValueSerialization
