// Any level text parses without crashing and gives a record the game can use: every orbit has a
// speed, the bullet speed is set, and text that is not a JSON object gives the empty level.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes/JsonLevelParser.h"
#include "engine/base/Log.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::setLogToStderr(false);
        return true;
    }();
    (void)quiet;

    const std::string text(reinterpret_cast<const char*>(data), size);
    LevelDefinition level = JsonLevelParser().parse(text);

    check(level.bulletsSpeed != nullptr);
    for (OrbitDefinition& orbit : level.orbits) {
        check(orbit.speed != nullptr);
        // Advancing and reading must stay in range whatever the lists held.
        orbit.speed->touch();
        orbit.speed->update(0.75f);
        orbit.speed->update(1e6f);
        (void)orbit.speed->getFloatValue();
    }
    level.bulletsSpeed->touch();
    (void)level.bulletsSpeed->getFloatValue();

    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject()) {
        check(level.orbits.empty() && level.bullets.empty() && level.radius == 80.0f && level.hint.empty());
        check(level.bulletsSpeed->getFloatValue() == 1.0f);
    }
    return 0;
}
