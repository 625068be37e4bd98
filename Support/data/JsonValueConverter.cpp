#include "Support/data/JsonValueConverter.h"

#include <rapidjson/reader.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/Log.h"

using engine::Variant;
using engine::VariantMap;
using engine::VariantVector;

namespace JsonValueConverter {
namespace {

std::string_view upToZero(const char* text, size_t length) {
    const void* zero = std::memchr(text, '\0', length);
    return std::string_view(text, zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length);
}

// Builds the tree straight from the parser's events: finished values wait on a stack until
// their container ends, and the container is then made in one go with its final size. Refusing
// to open a container beyond MAX_DEPTH stops the parse, which bounds the parser's recursion.
// The parse is in situ, so member names can wait as views into the parsed buffer.
class VariantBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, VariantBuilder> {
public:
    /// The parser rejects raw zero bytes inside strings, so only a "\u0000" escape can put one
    /// there; text without that escape needs no search for zeros.
    explicit VariantBuilder(bool mayHoldZeros) : mayHoldZeros_(mayHoldZeros) {
        values_.reserve(64);
        keys_.reserve(64);
    }

    bool Null() { return push(Variant()); }
    bool Bool(bool value) { return push(Variant(value)); }
    bool Int(int value) { return push(Variant(value)); }
    bool Uint(unsigned value) {
        return push(value <= static_cast<unsigned>(INT_MAX) ? Variant(static_cast<int>(value))
                                                            : Variant(static_cast<double>(value)));
    }
    bool Int64(int64_t value) { return push(Variant(static_cast<double>(value))); }
    bool Uint64(uint64_t value) { return push(Variant(static_cast<double>(value))); }
    bool Double(double value) { return push(Variant(value)); }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        return push(Variant(view(text, length)));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        keys_.push_back(view(text, length));
        return true;
    }
    bool StartObject() { return open(); }
    bool StartArray() { return open(); }
    bool EndObject(rapidjson::SizeType memberCount) {
        VariantMap map;
        map.reserve(memberCount);
        size_t first = values_.size() - memberCount, firstKey = keys_.size() - memberCount;
        for (size_t i = 0; i < memberCount; ++i) {
            map[keys_[firstKey + i]] = std::move(values_[first + i]);  // a repeated name replaces in place
        }
        values_.resize(first);
        keys_.resize(firstKey);
        --depth_;
        return push(Variant(std::move(map)));
    }
    bool EndArray(rapidjson::SizeType elementCount) {
        size_t first = values_.size() - elementCount;
        VariantVector vector(std::make_move_iterator(values_.begin() + static_cast<std::ptrdiff_t>(first)),
                             std::make_move_iterator(values_.end()));
        values_.resize(first);
        --depth_;
        return push(Variant(std::move(vector)));
    }

    Variant takeResult() { return values_.size() == 1 ? std::move(values_.front()) : Variant(); }

private:
    std::string_view view(const char* text, size_t length) const {
        return mayHoldZeros_ ? upToZero(text, length) : std::string_view(text, length);
    }
    bool push(Variant value) {
        values_.push_back(std::move(value));
        return true;
    }
    bool open() { return ++depth_ <= MAX_DEPTH; }

    std::vector<Variant> values_;
    std::vector<std::string_view> keys_;
    size_t depth_ = 0;
    bool mayHoldZeros_;
};

bool convert(const rapidjson::Value& value, Variant& out, size_t depth);

bool convertObject(const rapidjson::Value& value, VariantMap& out, size_t depth) {
    if (depth > MAX_DEPTH) return false;
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        Variant converted;
        if (!convert(member->value, converted, depth)) return false;
        out.set(upToZero(member->name.GetString(), member->name.GetStringLength()), std::move(converted));
    }
    return true;
}

bool convertArray(const rapidjson::Value& value, VariantVector& out, size_t depth) {
    if (depth > MAX_DEPTH) return false;
    out.reserve(value.Size());
    for (const auto& element : value.GetArray()) {
        out.emplace_back();
        if (!convert(element, out.back(), depth)) return false;
    }
    return true;
}

bool convert(const rapidjson::Value& value, Variant& out, size_t depth) {
    switch (value.GetType()) {
        case rapidjson::kObjectType: {
            VariantMap map;
            if (!convertObject(value, map, depth + 1)) return false;
            out = Variant(std::move(map));
            return true;
        }
        case rapidjson::kArrayType: {
            VariantVector vector;
            if (!convertArray(value, vector, depth + 1)) return false;
            out = Variant(std::move(vector));
            return true;
        }
        case rapidjson::kStringType:
            out = Variant(upToZero(value.GetString(), value.GetStringLength()));
            return true;
        case rapidjson::kNumberType:
            out = value.IsInt() ? Variant(value.GetInt()) : Variant(value.GetDouble());
            return true;
        case rapidjson::kTrueType:
            out = Variant(true);
            return true;
        case rapidjson::kFalseType:
            out = Variant(false);
            return true;
        case rapidjson::kNullType:
            out = Variant();
            return true;
        default:
            engine::log("Can't handle json value with type: %d", static_cast<int>(value.GetType()));
            out = Variant();
            return true;
    }
}

}  // namespace

Variant fromJsonString(std::string_view text) {
    // Parsing a private copy in place spares the parser copying every string a second time.
    std::string buffer(text);
    rapidjson::InsituStringStream stream(buffer.data());
    rapidjson::CrtAllocator stackAllocator;
    rapidjson::Reader reader(&stackAllocator, 1024);
    VariantBuilder builder(text.find("\\u0000") != std::string_view::npos);
    if (reader.Parse<rapidjson::kParseInsituFlag>(stream, builder).IsError()) return Variant();
    // The parser treats a zero byte as the end of the text; anything after it is a second value.
    if (stream.Tell() != text.size()) return Variant();
    return builder.takeResult();
}

Variant fromJson(const rapidjson::Value& value) {
    Variant out;
    return convert(value, out, 0) ? out : Variant();
}

VariantMap fromJsonObject(const rapidjson::Value& value) {
    VariantMap map;
    if (!value.IsObject() || !convertObject(value, map, 1)) return {};
    return map;
}

VariantVector fromJsonArray(const rapidjson::Value& value) {
    VariantVector vector;
    if (!value.IsArray() || !convertArray(value, vector, 1)) return {};
    return vector;
}

}  // namespace JsonValueConverter
