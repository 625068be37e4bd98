#pragma once
// Turns the text of a level file into a LevelDefinition. Strict JSON; anything missing or of the
// wrong type takes the documented default, so any text gives a usable record. The parser keeps
// no state between calls; GameManager::getLevel reads "Levels/<n>.json" and parses it.
#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/Bullet.h"
#include "Classes/DynamicValue.h"
#include "Classes/LevelDefinition.h"
#include "Classes/OrbitDefinition.h"
#include "Classes/SegmentDefinition.h"

class JsonLevelParser {
public:
    /// Text that is empty or not valid JSON (or not an object), or a level beyond LevelLimits,
    /// gives the empty level. The whole text counts: a zero byte anywhere makes it invalid.
    LevelDefinition parse(const std::string& text) const;
    /// Why `text` gives the empty level ("" when it is a level within limits): empty, not valid
    /// JSON (with the offset and the reason), not an object, or beyond the limits.
    static std::string describeTextProblem(const std::string& text);
    /// The first thing in a parsed level file beyond LevelLimits (counts, sizes, a segment whose
    /// remainder is nothing), "" when there is none. What is absent or of the wrong type is not
    /// checked: it takes its default.
    static std::string describeLimitProblem(const rapidjson::Value& document);
    LevelDefinition parseDocument(const rapidjson::Value& document) const;

    std::vector<OrbitDefinition> parseOrbits(const rapidjson::Value& array) const;
    /// An orbit without a usable "speed" stands still (constant 0) and logs a warning.
    OrbitDefinition parseOrbit(const rapidjson::Value& object) const;
    /// Each segment without "size" takes what the earlier ones left of the turn (may be 0 or less
    /// here; parse refuses such a level).
    std::vector<SegmentDefinition> parseSegments(const rapidjson::Value& array) const;
    SegmentDefinition parseSegment(const rapidjson::Value& object, float defaultSize) const;
    std::vector<Bullet> parseBullets(const rapidjson::Value& array) const;
    Bullet parseBullet(const rapidjson::Value& value) const;

    /// The member as a float when it is a JSON number, otherwise `defaultValue` (a string "90"
    /// counts as absent).
    float getFloatOr(const rapidjson::Value& object, const char* key, float defaultValue) const;
    /// A number gives a ConstantValue, an array of numbers a QueryDependedValue, an object with
    /// "values" and "durations" a TimeDependedValue; any other form gives an empty pointer. A list
    /// form that cannot work (no values, or fewer durations than values) logs a warning and gives
    /// an empty pointer too.
    std::shared_ptr<DynamicValue> getDynamicValue(const rapidjson::Value& value) const;
    /// Elements that are not numbers read as 0, so positions still pair values with durations.
    std::vector<float> jsonArrayToFloatVector(const rapidjson::Value& array) const;
};
