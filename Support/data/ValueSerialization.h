#pragma once
// ValueSerialization: Variant maps and vectors to and from the text of an XML property list.
//
//     std::string text = ValueSerialization::dataForValueMap(values);
//     engine::VariantMap back = ValueSerialization::valueMapFromData(text);
//
// Integers, reals (floats with 7 digits after the point, doubles with 16), booleans, strings,
// vectors and maps are written; null, byte and integer-keyed map values are not. Reals read
// back as doubles with at most seven digits after the point. Malformed text reads as an empty
// or partial result, never an error; containers nested deeper than MAX_DEPTH are refused
// (the writer answers "", the reader an empty result). Keys and strings are written through
// engine::xml::appendEscaped, so every text reads back as it was (but for zero bytes, dropped).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Variant.h"
#include "engine/platform/XmlSax.h"

namespace ValueSerialization {

constexpr const char* ARRAY_NODE = "array";
constexpr const char* STRING_NODE = "string";
constexpr const char* INTEGER_NODE = "integer";
constexpr const char* REAL_NODE = "real";
constexpr const char* DICT_NODE = "dict";
constexpr const char* KEY_NODE = "key";
constexpr const char* TRUE_NODE = "true";
constexpr const char* FALSE_NODE = "false";

/// Deepest nesting of dicts and arrays written or read (the XML walk's own element-depth
/// limit, engine::XmlSax::MAX_DEPTH, is deeper).
constexpr size_t MAX_DEPTH = 512;

std::string dataForValueMap(const engine::VariantMap& map);
std::string dataForValueVector(const engine::VariantVector& vector);

engine::VariantMap valueMapFromData(std::string_view data);
engine::VariantVector valueVectorFromData(std::string_view data);

/// The SAX reader behind valueMapFromData / valueVectorFromData; lives for one parse.
class ValueDeserializer : public engine::XmlSaxDelegate {
public:
    enum class RootKind { Map = 1, Vector = 2 };
    enum class SAXState { None = 0, Key = 1, Dict = 2, Int = 3, Real = 4, String = 5, Array = 6 };

    explicit ValueDeserializer(RootKind rootKind) : rootKind_(rootKind) {}

    void startElement(const char* name) override;
    void endElement(const char* name) override;
    void textHandler(const char* text, size_t length) override;

    /// The results; empty when the document nested deeper than MAX_DEPTH.
    engine::VariantMap takeRootMap();
    engine::VariantVector takeRootVector();

private:
    // One open dict or array. The container pointers refer into the result tree (containers are
    // heap-held by their Variant, so they stay put while their parent grows); null marks a
    // container with nowhere to go (e.g. a root of the wrong kind), whose content is dropped.
    struct Frame {
        SAXState kind;
        engine::VariantMap* map;
        engine::VariantVector* vector;
    };

    void openContainer(SAXState kind);
    void storeValue(engine::Variant value);

    RootKind rootKind_;
    engine::VariantMap rootMap_;
    engine::VariantVector rootVector_;
    std::string currentKey_;
    std::string currentText_;
    SAXState state_ = SAXState::None;
    std::vector<Frame> stateStack_;
    bool tooDeep_ = false;
};

}  // namespace ValueSerialization
