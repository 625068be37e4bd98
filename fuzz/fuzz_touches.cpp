// The --touches script parser: any text either loads or names its first bad line, never crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (engine::setLogToStderr(false), true);
    (void)quiet;
    engine::TouchReplay replay;
    std::string error;
    bool loaded = replay.loadString(std::string(reinterpret_cast<const char*>(data), size), error);
    if (!loaded && error.empty()) __builtin_trap();  // a failure must say why
    return 0;
}
