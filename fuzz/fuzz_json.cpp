// Any text converts without crashing or exhausting the stack, and the direct conversion agrees
// with converting RapidJSON's own document of the same text.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Support/data/JsonValueConverter.h"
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

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::Variant direct = JsonValueConverter::fromJsonString(text);

    // The document is parsed from a zero-terminated copy (its length-taking form also skips what
    // it takes for a byte-order mark), so only text without a zero byte compares.
    if (std::memchr(data, 0, size)) return 0;
    const std::string copy(text);
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(copy.c_str());
    if (document.HasParseError()) {
        check(direct.isNull());
        return 0;
    }
    check(JsonValueConverter::fromJson(document) == direct);
    return 0;
}
