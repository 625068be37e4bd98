#pragma once
// Variant: the engine's tagged value (null, byte, integer, float, double, boolean, string, vector,
// map, integer-keyed map), with the lenient conversions settings and string tables rely on:
// a string "12" reads as the integer 12, a number reads as its decimal text, and a string reads
// as false only when it is "0" or "false".
//
// VariantMap keeps its entries in insertion order (JSON members in document order, plist entries
// as written); storing under an existing key replaces the value in place.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Variant;
class VariantMap;
using VariantVector = std::vector<Variant>;
using VariantIntMap = std::unordered_map<int, Variant>;

class Variant {
public:
    /// Numeric codes 0 to 9, in this order.
    enum class Type : uint8_t { Null, Byte, Integer, Float, Double, Boolean, String, Vector, Map, IntKeyMap };

    static const Variant Null;

    Variant() noexcept {}
    explicit Variant(unsigned char value);
    Variant(int value);
    Variant(float value);
    Variant(double value);
    Variant(bool value);
    Variant(const char* value);
    Variant(std::string value);
    Variant(std::string_view value);
    Variant(VariantVector value);
    Variant(VariantMap value);
    Variant(VariantIntMap value);
    Variant(const Variant& other);
    // Moves and the destruction of scalars are inline: parsers and containers do them for every
    // value they touch.
    Variant(Variant&& other) noexcept { moveFrom(other); }
    ~Variant() {
        if (ownsStorage()) clear();
    }
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept {
        if (this != &other) {
            Variant taken(std::move(other));  // other may live inside this value's container
            if (ownsStorage()) clear();
            moveFrom(taken);
        }
        return *this;
    }

    Type getType() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isNumber() const;
    bool isString() const { return type_ == Type::String; }
    bool isVector() const { return type_ == Type::Vector; }
    bool isMap() const { return type_ == Type::Map; }

    unsigned char asByte() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    /// Numbers as decimal text, booleans as "true"/"false"; containers and null give "".
    std::string asString() const;

    /// Container access; asserts and answers an empty container when the kind differs.
    VariantVector& asVector();
    const VariantVector& asVector() const;
    VariantMap& asMap();
    const VariantMap& asMap() const;
    VariantIntMap& asIntKeyMap();
    const VariantIntMap& asIntKeyMap() const;

    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

    void clear();

private:
    void copyFrom(const Variant& other);
    bool ownsStorage() const { return type_ >= Type::String; }
    void moveFrom(Variant& other) noexcept {
        type_ = other.type_;
        storage_ = other.storage_;
        other.type_ = Type::Null;
        other.storage_ = {};
    }

    union Storage {
        unsigned char byteValue;
        int intValue;
        float floatValue;
        double doubleValue;
        bool boolValue;
        std::string* stringValue;
        VariantVector* vectorValue;
        VariantMap* mapValue;
        VariantIntMap* intMapValue;
    } storage_{};
    Type type_ = Type::Null;
};

/// String-keyed map in insertion order, with the std::map-like surface the game uses.
class VariantMap {
public:
    using value_type = std::pair<std::string, Variant>;
    using Entries = std::vector<value_type>;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;

    VariantMap() = default;
    VariantMap(std::initializer_list<value_type> entries);
    VariantMap(const VariantMap&) = default;
    VariantMap(VariantMap&&) noexcept = default;
    VariantMap& operator=(const VariantMap&) = default;
    VariantMap& operator=(VariantMap&&) noexcept = default;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void reserve(size_t count) { entries_.reserve(count); }
    void clear();

    iterator find(std::string_view key);
    const_iterator find(std::string_view key) const;
    size_t count(std::string_view key) const { return find(key) != end() ? 1 : 0; }
    bool contains(std::string_view key) const { return count(key) != 0; }
    /// The value under the key, inserting a null value first when the key is absent.
    Variant& operator[](std::string_view key);
    /// The value under the key, or Variant::Null.
    const Variant& at(std::string_view key) const;
    /// Stores the value under the key, replacing an earlier value in place.
    Variant& set(std::string_view key, Variant value);
    /// Inserts only when the key is absent; answers the entry and whether it was inserted.
    std::pair<iterator, bool> emplace(std::string_view key, Variant value);
    std::pair<iterator, bool> insert(value_type entry) {
        return emplace(entry.first, std::move(entry.second));
    }
    size_t erase(std::string_view key);
    iterator erase(const_iterator position);

    bool operator==(const VariantMap& other) const;
    bool operator!=(const VariantMap& other) const { return !(*this == other); }

private:
    size_t findIndex(std::string_view key) const;
    void rebuildIndex() const;
    void indexEntry(size_t position) const;

    Entries entries_;
    // Open-addressed index of entry positions + 1, built once a map is large enough that a linear
    // scan costs more than hashing.
    mutable std::vector<uint32_t> index_;
};

}  // namespace engine
