// Any bytes through the API server's request helpers: a head is accepted or refused with one of
// the statuses the server sends, a range never reaches past the file, and a data file is never
// found outside the data folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "server/ApiServer.h"

namespace {

const std::filesystem::path& dataDir() {
    static const std::filesystem::path dir = std::filesystem::canonical(RINGSHOT_SOURCE_DIR "/server/data");
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const ringshot_server::HeadLimits limits;
    const ringshot_server::RequestHead head = ringshot_server::parseRequestHead(text, limits);
    switch (head.status) {
        case 0:
            FUZZ_CHECK(!head.method.empty() && head.contentLength <= limits.maxBodyBytes);
            break;
        case 400: case 413: case 414: case 417: case 431: case 501: case 505:
            break;
        default:
            FUZZ_CHECK(false);
    }

    // The range helper against a file size taken from the first bytes.
    uint64_t fileSize = 0;
    for (size_t i = 0; i < size && i < 3; ++i) fileSize = fileSize << 8 | data[i];
    const ringshot_server::RangeAnswer range = ringshot_server::answerRange(text, fileSize);
    FUZZ_CHECK(range.status == 200 || range.status == 206 || range.status == 416);
    if (range.status == 206) FUZZ_CHECK(range.length > 0 && range.first < fileSize && range.length <= fileSize - range.first);

    (void)ringshot_server::percentDecode(text, true);
    (void)ringshot_server::formValue(text, "file_url");
    const std::string path = ringshot_server::urlPath(text);
    if (const auto file = ringshot_server::resolveDataFile(dataDir(), path)) {
        const std::filesystem::path real = std::filesystem::canonical(*file);
        const std::string inside = dataDir().string() + "/";
        FUZZ_CHECK(real.string().compare(0, inside.size(), inside) == 0);
        FUZZ_CHECK(std::filesystem::is_regular_file(real));
    }
    (void)ringshot_server::modificationDateForUrl(dataDir(), text);
    return 0;
}
