#pragma once
// A scratch writable folder with fresh user defaults, and the cache pointed at an address no
// test URL is on, so settings and catalogue loads never reach the network.
#include <fstream>
#include <string>

#include "Support/net/FileUrlCache.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "tests/TestSupport.h"

namespace testing_support {

class OfflineScratch {
public:
    OfflineScratch() : scratch_("ringshot-settings") {
        engine::Files::getInstance()->setWritableFolder(scratch_.path());
        engine::UserDefaults::getInstance()->reload();
        FileUrlCache::getInstance()->setApiBaseUrl("http://api.test.invalid");
    }
    const ScratchDir& dir() const { return scratch_; }
    std::string write(const std::string& name, const std::string& content) const {
        const std::string path = scratch_.file(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    ScratchDir scratch_;
};

}  // namespace testing_support
