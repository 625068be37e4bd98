/*
 * Stores a tagged value whose scalars sit in the union and whose strings and containers are heap
 * objects owned by exactly one Variant. Copying duplicates the heap object, moving hands the
 * pointer over and leaves the source null, and clear deletes it. Conversions fall back to zero,
 * false or empty text when the type offers nothing better, whereas equality compares the types
 * first. VariantMap appends its entries to a vector and finds them by linear scan or, from twelve
 * entries up, through a hash index of positions. Lookup builds that index, insertion extends it
 * and removal recomputes it.
 */
#include "engine/base/Variant.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/base/NumberText.h"

namespace engine {

const Variant Variant::Null;

namespace {
const VariantVector emptyVector;
const VariantMap emptyMap;
const VariantIntMap emptyIntMap;
// Handed out when a mutable accessor meets the wrong type; each such call empties the container
// first, so anything written there is lost at the next mismatch of that kind.
VariantVector scratchVector;
VariantMap scratchMap;
VariantIntMap scratchIntMap;

// 1234567.0 prints as 1.23457e+06 at six digits, which reads back as 1234570, so the loop goes on
// to seven and returns 1234567. NaN never equals itself and falls through to the final 17 digits,
// which are enough for any double.
std::string formatReal(double value) {
    // Shortest text that reads back the same, in the form of stream insertion with enough
    // precision (at least six digits, "%g").
    for (int precision = 6; precision < 17; ++precision) {
        std::string shorter = formatSignificant(value, precision);
        if (leadingNumber(shorter) == value) return shorter;
    }
    return formatSignificant(value, 17);
}
}  // namespace

Variant::Variant(unsigned char value) : type_(Type::Byte) { storage_.byteValue = value; }
Variant::Variant(int value) : type_(Type::Integer) { storage_.intValue = value; }
Variant::Variant(float value) : type_(Type::Float) { storage_.floatValue = value; }
Variant::Variant(double value) : type_(Type::Double) { storage_.doubleValue = value; }
Variant::Variant(bool value) : type_(Type::Boolean) { storage_.boolValue = value; }
Variant::Variant(const char* value) : Variant(std::string(value ? value : "")) {}
Variant::Variant(std::string value) : type_(Type::String) { storage_.stringValue = new std::string(std::move(value)); }
Variant::Variant(std::string_view value) : Variant(std::string(value)) {}
Variant::Variant(VariantVector value) : type_(Type::Vector) {
    storage_.vectorValue = new VariantVector(std::move(value));
}
Variant::Variant(VariantMap value) : type_(Type::Map) { storage_.mapValue = new VariantMap(std::move(value)); }
Variant::Variant(VariantIntMap value) : type_(Type::IntKeyMap) {
    storage_.intMapValue = new VariantIntMap(std::move(value));
}
Variant::Variant(const Variant& other) { copyFrom(other); }

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        Variant copy(other);  // other may live inside this value's container
        // For v = v.asVector()[0], clearing before the copy would destroy the source. The copy is
        // then moved in and left null, so its destructor frees nothing.
        clear();
        moveFrom(copy);
    }
    return *this;
}

// Overwrites type and storage without freeing them, so the target must own nothing yet, as in the
// copy constructor.
void Variant::copyFrom(const Variant& other) {
    type_ = other.type_;
    switch (type_) {
        case Type::String: storage_.stringValue = new std::string(*other.storage_.stringValue); break;
        case Type::Vector: storage_.vectorValue = new VariantVector(*other.storage_.vectorValue); break;
        case Type::Map: storage_.mapValue = new VariantMap(*other.storage_.mapValue); break;
        case Type::IntKeyMap: storage_.intMapValue = new VariantIntMap(*other.storage_.intMapValue); break;
        default: storage_ = other.storage_; break;
    }
}

void Variant::clear() {
    switch (type_) {
        case Type::String: delete storage_.stringValue; break;
        case Type::Vector: delete storage_.vectorValue; break;
        case Type::Map: delete storage_.mapValue; break;
        case Type::IntKeyMap: delete storage_.intMapValue; break;
        default: break;
    }
    // The null tag keeps the destructor or a second clear from deleting the same pointer again.
    type_ = Type::Null;
    storage_ = {};
}

bool Variant::isNumber() const {
    return type_ == Type::Byte || type_ == Type::Integer || type_ == Type::Float || type_ == Type::Double;
}

unsigned char Variant::asByte() const { return static_cast<unsigned char>(asInt()); }

int Variant::asInt() const {
    switch (type_) {
        case Type::Byte: return storage_.byteValue;
        case Type::Integer: return storage_.intValue;
        case Type::Float: {
            float v = storage_.floatValue;
            // The range test comes first because converting an infinite, NaN or too large value to
            // int is undefined; such values read as 0. The float literal rounds to 2147483648, so
            // this is the same bound as for doubles. Within it the fraction is cut off: -2.9 gives
            // -2.
            return std::isfinite(v) && std::fabs(v) < 2147483647.0f ? static_cast<int>(v) : 0;
        }
        case Type::Double: {
            double v = storage_.doubleValue;
            return std::isfinite(v) && std::fabs(v) < 2147483648.0 ? static_cast<int>(v) : 0;
        }
        case Type::Boolean: return storage_.boolValue ? 1 : 0;
        case Type::String: return std::atoi(storage_.stringValue->c_str());
        default: return 0;
    }
}

double Variant::asDouble() const {
    switch (type_) {
        case Type::Byte: return storage_.byteValue;
        case Type::Integer: return storage_.intValue;
        case Type::Float: return storage_.floatValue;
        case Type::Double: return storage_.doubleValue;
        case Type::Boolean: return storage_.boolValue ? 1.0 : 0.0;
        case Type::String: return leadingNumber(*storage_.stringValue);
        default: return 0.0;
    }
}

float Variant::asFloat() const {
    if (type_ == Type::Float) return storage_.floatValue;
    return static_cast<float>(asDouble());
}

bool Variant::asBool() const {
    switch (type_) {
        case Type::Byte: return storage_.byteValue != 0;
        case Type::Integer: return storage_.intValue != 0;
        case Type::Float: return storage_.floatValue != 0.0f;
        case Type::Double: return storage_.doubleValue != 0.0;
        case Type::Boolean: return storage_.boolValue;
        // The comparison is exact: the empty string, "False" and "0.0" all read as true.
        case Type::String: return *storage_.stringValue != "0" && *storage_.stringValue != "false";
        default: return false;
    }
}

std::string Variant::asString() const {
    switch (type_) {
        case Type::Byte: return std::to_string(storage_.byteValue);
        case Type::Integer: return std::to_string(storage_.intValue);
        case Type::Float: return formatReal(storage_.floatValue);
        case Type::Double: return formatReal(storage_.doubleValue);
        case Type::Boolean: return storage_.boolValue ? "true" : "false";
        case Type::String: return *storage_.stringValue;
        default: return {};
    }
}

VariantVector& Variant::asVector() {
    ENGINE_ASSERT(type_ == Type::Vector, "asVector on a Variant that is not a vector: check getType() first");
    if (type_ != Type::Vector) {
        scratchVector.clear();
        return scratchVector;
    }
    return *storage_.vectorValue;
}
const VariantVector& Variant::asVector() const {
    return type_ == Type::Vector ? *storage_.vectorValue : emptyVector;
}
VariantMap& Variant::asMap() {
    ENGINE_ASSERT(type_ == Type::Map, "asMap on a Variant that is not a map: check getType() first");
    if (type_ != Type::Map) {
        scratchMap.clear();
        return scratchMap;
    }
    return *storage_.mapValue;
}
const VariantMap& Variant::asMap() const { return type_ == Type::Map ? *storage_.mapValue : emptyMap; }
VariantIntMap& Variant::asIntKeyMap() {
    ENGINE_ASSERT(type_ == Type::IntKeyMap, "asIntKeyMap on a Variant that is not an integer-keyed map");
    if (type_ != Type::IntKeyMap) {
        scratchIntMap.clear();
        return scratchIntMap;
    }
    return *storage_.intMapValue;
}
const VariantIntMap& Variant::asIntKeyMap() const {
    return type_ == Type::IntKeyMap ? *storage_.intMapValue : emptyIntMap;
}

bool Variant::operator==(const Variant& other) const {
    // No conversion takes place, so the integer 1 differs from the double 1.0 and from the string
    // "1".
    if (type_ != other.type_) return false;
    switch (type_) {
        case Type::Null: return true;
        case Type::Byte: return storage_.byteValue == other.storage_.byteValue;
        case Type::Integer: return storage_.intValue == other.storage_.intValue;
        case Type::Float: return storage_.floatValue == other.storage_.floatValue;
        case Type::Double: return storage_.doubleValue == other.storage_.doubleValue;
        case Type::Boolean: return storage_.boolValue == other.storage_.boolValue;
        case Type::String: return *storage_.stringValue == *other.storage_.stringValue;
        case Type::Vector: return *storage_.vectorValue == *other.storage_.vectorValue;
        case Type::Map: return *storage_.mapValue == *other.storage_.mapValue;
        case Type::IntKeyMap: return *storage_.intMapValue == *other.storage_.intMapValue;
    }
    return false;
}

// ---- VariantMap -------------------------------------------------------------------------------

namespace {
constexpr size_t kIndexThreshold = 12;

inline size_t hashKey(std::string_view key) {
    // FNV-1a: cheap, and good enough for settings-sized maps.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    return static_cast<size_t>(h ^ (h >> 29));
}
}  // namespace

VariantMap::VariantMap(std::initializer_list<value_type> entries) {
    // With set rather than emplace, the last value of a repeated key wins but its first position
    // stays: a=1, b=2, a=3 yields a=3, b=2.
    for (const auto& entry : entries) set(entry.first, entry.second);
}

void VariantMap::clear() {
    entries_.clear();
    index_.clear();
}

// Needs a power-of-two index size, so that the mask wraps the probe around, and at least one free
// slot, or the probe would not end. Positions are stored plus one because 0 marks a free slot.
void VariantMap::indexEntry(size_t position) const {
    size_t mask = index_.size() - 1;
    size_t slot = hashKey(entries_[position].first) & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = static_cast<uint32_t>(position + 1);
}

void VariantMap::rebuildIndex() const {
    index_.clear();
    if (entries_.size() < kIndexThreshold) return;
    // Doubling until there are at least two slots per entry keeps half the table free: 12 entries
    // get 32 slots, 17 get 64.
    size_t capacity = 16;
    while (capacity < entries_.size() * 2) capacity *= 2;
    index_.assign(capacity, 0);
    for (size_t i = 0; i < entries_.size(); ++i) indexEntry(i);
}

// Answers entries_.size() for an absent key, which find turns into end(). The first lookup with
// twelve or more entries builds the index, so even a const call can write index_.
size_t VariantMap::findIndex(std::string_view key) const {
    if (index_.empty()) {
        if (entries_.size() >= kIndexThreshold) {
            rebuildIndex();
        } else {
            for (size_t i = 0; i < entries_.size(); ++i)
                if (entries_[i].first == key) return i;
            return entries_.size();
        }
    }
    size_t mask = index_.size() - 1;
    // A zero slot ends the probe run, and the half-empty table ensures that one is met. The key is
    // still compared, since different keys can share a run.
    for (size_t slot = hashKey(key) & mask; index_[slot] != 0; slot = (slot + 1) & mask) {
        size_t position = index_[slot] - 1;
        if (entries_[position].first == key) return position;
    }
    return entries_.size();
}

VariantMap::iterator VariantMap::find(std::string_view key) { return entries_.begin() + findIndex(key); }
VariantMap::const_iterator VariantMap::find(std::string_view key) const { return entries_.begin() + findIndex(key); }

std::pair<VariantMap::iterator, bool> VariantMap::emplace(std::string_view key, Variant value) {
    size_t position = findIndex(key);
    if (position != entries_.size()) return {entries_.begin() + position, false};
    entries_.emplace_back(std::string(key), std::move(value));
    if (!index_.empty()) {
        // With 32 slots the seventeenth entry triggers the rebuild to 64. While there is no index
        // nothing is done here; the next lookup builds one if the map has grown enough.
        if (entries_.size() * 2 > index_.size())
            rebuildIndex();
        else
            indexEntry(entries_.size() - 1);
    }
    return {entries_.end() - 1, true};
}

Variant& VariantMap::operator[](std::string_view key) { return emplace(key, Variant()).first->second; }

const Variant& VariantMap::at(std::string_view key) const {
    auto it = find(key);
    return it == end() ? Variant::Null : it->second;
}

Variant& VariantMap::set(std::string_view key, Variant value) {
    auto [it, inserted] = emplace(key, Variant());
    it->second = std::move(value);
    return it->second;
}

size_t VariantMap::erase(std::string_view key) {
    size_t position = findIndex(key);
    if (position == entries_.size()) return 0;
    entries_.erase(entries_.begin() + position);
    // Later entries have moved down by one, so their stored positions no longer match; below
    // twelve entries the rebuild just drops the index.
    rebuildIndex();
    return 1;
}

VariantMap::iterator VariantMap::erase(const_iterator position) {
    // Taken before the erase invalidates the iterator; the result points at the entry that
    // followed, or at end().
    auto offset = position - entries_.cbegin();
    entries_.erase(position);
    rebuildIndex();
    return entries_.begin() + offset;
}

bool VariantMap::operator==(const VariantMap& other) const {
    if (size() != other.size()) return false;
    // Order does not matter: with equal sizes and unique keys, finding each entry in other is
    // enough, so {a, b} equals {b, a}.
    for (const auto& [key, value] : entries_) {
        auto it = other.find(key);
        if (it == other.end() || it->second != value) return false;
    }
    return true;
}

}  // namespace engine
