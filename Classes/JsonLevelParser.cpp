/*
 * Reads level JSON in two stages: a check against LevelLimits, then a conversion that replaces
 * unusable members with defaults. parse and describeTextProblem both run the text through the same
 * iterative reader and describeLimitProblem; parse turns a refusal into an empty object, while
 * describeTextProblem puts it into words. parseDocument then hands each member down to
 * parseOrbits, parseSegments, parseBullets and getDynamicValue. Member reads go through the helper
 * member, so a wrong type higher up simply looks like absent members below. The limit check and
 * the conversion each work out segment sizes, and the two calculations have to stay in step.
 */
#include "Classes/JsonLevelParser.h"

#include <rapidjson/error/en.h>

#include <cstdio>
#include <cstring>

#include "Classes/ConstantValue.h"
#include "Classes/LevelLimits.h"
#include "Classes/QueryDependedValue.h"
#include "Classes/TimeDependedValue.h"
#include "engine/base/Log.h"
#include "engine/base/NumberText.h"

namespace {

// One static null serves all failed lookups. It outlives the callers, so member can return a
// reference in both of its cases.
const rapidjson::Value& nullValue() {
    static const rapidjson::Value value;
    return value;
}

/// An absent member (or any member of a non-object) reads as JSON null.
const rapidjson::Value& member(const rapidjson::Value& object, const char* key) {
    // RapidJSON's FindMember requires an object, so other types are turned away before the lookup.
    // This lets callers chain lookups without checking each level themselves.
    if (!object.IsObject()) return nullValue();
    auto found = object.FindMember(key);
    return found != object.MemberEnd() ? found->value : nullValue();
}

// IsInt holds only for whole numbers that fit in a signed 32-bit integer. So 3 stays 3, while 3.0,
// 3000000000 and "3" all give 0.
int32_t integerOrZero(const rapidjson::Value& value) {
    return value.IsInt() ? value.GetInt() : 0;
}

std::string format(const char* pattern, auto... values) {
    const engine::CLocaleNumbers cLocale;  // level files and their messages use a decimal point
    // snprintf cuts a longer message to 159 characters and still terminates it, so a long result
    // loses its end but cannot overrun the buffer.
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

/// The size parseSegments gives each segment, checked as it goes.
std::string segmentsProblem(const rapidjson::Value& segments, size_t orbit) {
    // Missing segments are no limit problem: parseSegments gives an empty list for the same input.
    if (!segments.IsArray()) return "";
    if (segments.Size() > LevelLimits::MAX_SEGMENTS_PER_ORBIT)
        return format("orbit %zu has %u segments (at most %zu)", orbit, segments.Size(),
                      LevelLimits::MAX_SEGMENTS_PER_ORBIT);
    // Follows the same running remainder as parseSegments. With sizes 0.25, none, none, the second
    // segment takes 0.75 and leaves 0, so the third is reported as having no size. A change to the
    // rule in one function needs the same change in the other.
    float remainder = 1.0f;
    size_t index = 0;
    for (const auto& segment : segments.GetArray()) {
        ++index;
        const rapidjson::Value& size = member(segment, "size");
        // Narrowed to float before the test, as getFloatOr does, so the value checked is the value
        // the segment will store.
        const float value = size.IsNumber() ? static_cast<float>(size.GetDouble()) : remainder;
        // Put as a negated range so that a NaN would be refused too. Each size is judged alone:
        // 0.75 and 0.5 both pass, but they leave -0.25, so a later segment without a size is
        // reported.
        if (!(value > 0 && value <= LevelLimits::MAX_SEGMENT_SIZE)) {
            if (size.IsNumber())
                return format("orbit %zu, segment %zu: size %g is not within (0, %g] of a turn", orbit, index,
                              double(value), double(LevelLimits::MAX_SEGMENT_SIZE));
            return format(
                "orbit %zu, segment %zu has no size and the earlier ones leave %g of the turn "
                "(it must be more than 0)",
                orbit, index, double(remainder));
        }
        remainder -= value;
    }
    return "";
}

}  // namespace

std::string JsonLevelParser::describeLimitProblem(const rapidjson::Value& document) {
    const rapidjson::Value& radius = member(document, "radius");
    // Only a number can break the limit; any other type falls back to the default of 80 in
    // parseDocument. The comparison uses the float that would be stored, while the message prints
    // the double from the file.
    if (radius.IsNumber() && static_cast<float>(radius.GetDouble()) > LevelLimits::MAX_RADIUS)
        return format("the radius %g is more than %g", radius.GetDouble(), double(LevelLimits::MAX_RADIUS));
    const rapidjson::Value& bullets = member(document, "bullets");
    if (bullets.IsArray() && bullets.Size() > LevelLimits::MAX_BULLETS)
        return format("it has %u bullets (at most %zu)", bullets.Size(), LevelLimits::MAX_BULLETS);
    const rapidjson::Value& orbits = member(document, "orbits");
    if (!orbits.IsArray()) return "";
    // The count is tested before the loop, so at most MAX_ORBITS entries are walked, each with a
    // bounded number of segments.
    if (orbits.Size() > LevelLimits::MAX_ORBITS)
        return format("it has %u orbits (at most %zu)", orbits.Size(), LevelLimits::MAX_ORBITS);
    size_t index = 0;
    for (const auto& orbit : orbits.GetArray()) {
        // Raised before use, so messages count orbits from 1, as segmentsProblem does for
        // segments.
        ++index;
        const rapidjson::Value& width = member(orbit, "width");
        if (width.IsNumber() && static_cast<float>(width.GetDouble()) > LevelLimits::MAX_WIDTH)
            return format("orbit %zu: the width %g is more than %g", index, width.GetDouble(),
                          double(LevelLimits::MAX_WIDTH));
        // The first problem found ends the search. An orbit that is not an object yields null
        // members here and therefore passes.
        if (std::string problem = segmentsProblem(member(orbit, "segments"), index); !problem.empty())
            return problem;
    }
    return "";
}

LevelDefinition JsonLevelParser::parse(const std::string& text) const {
    rapidjson::Document document;
    // JSON never holds a raw zero byte, and without one the terminated-string reader (faster than
    // the length-bounded one) sees the whole text. Iterative parsing accepts exactly the strict
    // default grammar, but deeply nested text cannot exhaust the stack.
    if (std::memchr(text.data(), '\0', text.size()) == nullptr)
        document.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    // IsNull also covers text with a zero byte: Parse was skipped, so the document is still in its
    // initial null state without a parse error. A top-level array or number gets through this
    // test, but every member lookup on it reads as absent, so it too ends as the empty level.
    if (document.HasParseError() || document.IsNull() || !describeLimitProblem(document).empty())
        document.SetObject();
    return parseDocument(document);
}

std::string JsonLevelParser::describeTextProblem(const std::string& text) {
    // Tested first so that blank text gets a plainer message than the reader's own error. The
    // whitespace listed is the set JSON allows between tokens.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "it is missing or empty";
    // Must come before Parse, which stops at the first zero byte and could accept the part in
    // front of it as a complete document.
    if (std::memchr(text.data(), '\0', text.size()) != nullptr)
        return "it is not valid JSON (it holds a zero byte)";
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    if (document.HasParseError())
        return "it is not valid JSON (at offset " + std::to_string(document.GetErrorOffset()) + ": " +
               rapidjson::GetParseError_En(document.GetParseError()) + ")";
    if (!document.IsObject()) return "its top level is not a JSON object";
    if (std::string problem = describeLimitProblem(document); !problem.empty())
        return "it is beyond the level limits: " + problem;
    return "";
}

// Applies no limits itself; parse has checked them before calling. A direct caller has to run
// describeLimitProblem if it needs the same guarantee.
LevelDefinition JsonLevelParser::parseDocument(const rapidjson::Value& document) const {
    LevelDefinition level;
    level.orbits = parseOrbits(member(document, "orbits"));
    level.bullets = parseBullets(member(document, "bullets"));
    level.radius = getFloatOr(document, "radius", 80);
    const rapidjson::Value& hint = member(document, "hint");
    if (hint.IsString()) level.hint.assign(hint.GetString(), hint.GetStringLength());
    const rapidjson::Value& bulletsSpeed = member(document, "bullets_speed");
    // An unusable form, such as an empty list, overwrites the record's default with an empty
    // pointer. The next line puts the constant 1 back, so the level leaves here with a speed
    // object in either case.
    if (!bulletsSpeed.IsNull()) level.bulletsSpeed = getDynamicValue(bulletsSpeed);
    if (!level.bulletsSpeed) level.bulletsSpeed = std::make_shared<ConstantValue>(1.0f);
    return level;
}

// Every array element gives an orbit, even one that is not an object: it gets the defaults and no
// segments. The order and count of the file are kept.
std::vector<OrbitDefinition> JsonLevelParser::parseOrbits(const rapidjson::Value& array) const {
    std::vector<OrbitDefinition> orbits;
    if (!array.IsArray()) return orbits;
    orbits.reserve(array.Size());
    for (const auto& element : array.GetArray()) orbits.push_back(parseOrbit(element));
    return orbits;
}

OrbitDefinition JsonLevelParser::parseOrbit(const rapidjson::Value& object) const {
    OrbitDefinition orbit;
    orbit.segments = parseSegments(member(object, "segments"));
    orbit.rotation = getFloatOr(object, "rotation", 0);
    const rapidjson::Value& speed = member(object, "speed");
    orbit.speed = getDynamicValue(speed);
    orbit.width = getFloatOr(object, "width", 20);
    if (!orbit.speed) {
        // The motion driver reads the speed every frame; a still orbit keeps the level playable.
        // Broken list forms were already reported by getDynamicValue.
        if (!speed.IsArray() && !speed.IsObject())
            engine::log("WARNING: JsonLevelParser - orbit without a usable \"speed\" stands still");
        orbit.speed = std::make_shared<ConstantValue>(0.0f);
    }
    return orbit;
}

std::vector<SegmentDefinition> JsonLevelParser::parseSegments(const rapidjson::Value& array) const {
    std::vector<SegmentDefinition> segments;
    if (!array.IsArray()) return segments;
    segments.reserve(array.Size());
    // The turn starts whole and each segment takes its share in file order. Sizes 0.5, none, 0.25
    // give 0.5, 0.5 and 0.25, leaving -0.25, so a segment without a size depends only on those
    // before it.
    float remainder = 1.0f;
    for (const auto& element : array.GetArray()) {
        SegmentDefinition segment = parseSegment(element, remainder);
        remainder -= segment.size;
        segments.push_back(segment);
    }
    return segments;
}

SegmentDefinition JsonLevelParser::parseSegment(const rapidjson::Value& object, float defaultSize) const {
    SegmentDefinition segment;
    segment.size = getFloatOr(object, "size", defaultSize);
    segment.color = integerOrZero(member(object, "color"));
    return segment;
}

std::vector<Bullet> JsonLevelParser::parseBullets(const rapidjson::Value& array) const {
    std::vector<Bullet> bullets;
    if (!array.IsArray()) return bullets;
    bullets.reserve(array.Size());
    for (const auto& element : array.GetArray()) bullets.push_back(parseBullet(element));
    return bullets;
}

// A bullet in the file is a bare integer. An entry of another type becomes 0 and still keeps its
// place in the queue.
Bullet JsonLevelParser::parseBullet(const rapidjson::Value& value) const {
    return Bullet{integerOrZero(value)};
}

float JsonLevelParser::getFloatOr(const rapidjson::Value& object, const char* key, float defaultValue) const {
    const rapidjson::Value& value = member(object, key);
    return value.IsNumber() ? static_cast<float>(value.GetDouble()) : defaultValue;
}

std::shared_ptr<DynamicValue> JsonLevelParser::getDynamicValue(const rapidjson::Value& value) const {
    if (value.IsNumber()) return std::make_shared<ConstantValue>(static_cast<float>(value.GetDouble()));
    if (value.IsArray()) {
        std::vector<float> values = jsonArrayToFloatVector(value);
        if (values.empty()) {
            engine::log("WARNING: JsonLevelParser - dynamic value with an empty list of values is unusable");
            return nullptr;
        }
        return std::make_shared<QueryDependedValue>(std::move(values));
    }
    if (value.IsObject()) {
        std::vector<float> values = jsonArrayToFloatVector(member(value, "values"));
        std::vector<float> durations = jsonArrayToFloatVector(member(value, "durations"));
        // Surplus durations are accepted: 2 values with 3 durations pass, 3 values with 2 do not.
        // A missing or non-array member arrives as an empty list and is refused by the same test.
        if (values.empty() || durations.size() < values.size()) {
            engine::log(
                "WARNING: JsonLevelParser - dynamic value with %zu values and %zu durations is "
                "unusable (every value needs a duration)",
                values.size(), durations.size());
            return nullptr;
        }
        return std::make_shared<TimeDependedValue>(std::move(values), durations);
    }
    // Null, strings and booleans end here without a log line. The callers supply the fallback:
    // parseOrbit a speed of 0, parseDocument a factor of 1.
    return nullptr;
}

std::vector<float> JsonLevelParser::jsonArrayToFloatVector(const rapidjson::Value& array) const {
    std::vector<float> values;
    // A value that is not an array gives the same empty list as an empty array, which
    // getDynamicValue then treats as unusable.
    if (!array.IsArray()) return values;
    values.reserve(array.Size());
    for (const auto& element : array.GetArray())
        values.push_back(element.IsNumber() ? static_cast<float>(element.GetDouble()) : 0.0f);
    return values;
}
