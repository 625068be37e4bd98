// Any bytes as "UserDefaults.xml" (and, by the first byte's choice, as an unfinished save beside
// it) load without crashing, and the recovery is stable: the mended file reads back without a
// warning and saves to the same bytes, and damaged bytes are kept beside it exactly as they were.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/platform/UserDefaults.h"
#include "fuzz/FuzzSupport.h"


namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t warnings = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzz_support::scratchFolder();
    static const bool sink = [] {
        engine::setLogSink([](const std::string& line) {
            if (line.find("WARNING") != std::string::npos) ++warnings;
        });
        return true;
    }();
    (void)sink;
    fuzz_support::emptyScratchFolder();

    engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
    const std::string mainFile = folder + "/" + engine::UserDefaults::FILE_NAME;
    // First byte: bit 0 splits the rest into the file and an unfinished save at the second
    // byte's share; bit 1 leaves out the file itself.
    const uint8_t mode = size > 0 ? data[0] : 0;
    const uint8_t* rest = size > 2 ? data + 2 : data + size;
    const size_t restSize = size > 2 ? size - 2 : 0;
    size_t split = restSize;
    if (mode & 1) split = size > 1 ? restSize * data[1] / 255 : restSize;
    const bool withMain = !(mode & 2);
    if (withMain) fuzz_support::writeFile(mainFile, rest, split);
    if (split < restSize || !withMain)
        fuzz_support::writeFile(engine::Files::temporaryPrefixFor(mainFile) + "-fuzzed", rest + split,
                                restSize - split);

    warnings = 0;
    defaults->reload();
    const size_t firstWarnings = warnings;
    FUZZ_CHECK(firstWarnings <= 1);

    // Damaged bytes are kept beside the file, exactly.
    size_t copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(std::string(engine::UserDefaults::FILE_NAME) + ".damaged-")) {
            ++copies;
            FUZZ_CHECK(readFile(entry.path().string()) == std::string(reinterpret_cast<const char*>(rest), split));
        }
    }
    FUZZ_CHECK(copies <= 1);
    if (copies == 1) FUZZ_CHECK(firstWarnings == 1 && withMain && split > 0);
    FUZZ_CHECK(engine::Files::leftoverTemporariesOf(mainFile).empty());

    if (!std::filesystem::exists(mainFile)) return 0;  // nothing was there to mend
    const std::string mended = readFile(mainFile);
    warnings = 0;
    defaults->reload();
    if (firstWarnings == 1) FUZZ_CHECK(warnings == 0);
    // What was read saves to the same bytes: the values survived the round trip whole.
    const std::string probe = "\x01" "fuzz-probe";
    if (firstWarnings == 1 && !defaults->hasKey(probe)) {
        defaults->setBoolForKey(probe, true);
        defaults->removeValueForKey(probe);
        FUZZ_CHECK(readFile(mainFile) == mended);
    }
    return 0;
}
