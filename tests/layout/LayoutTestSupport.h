#pragma once
// Helpers for the layout suites: wrapping a root node into a layout document and reading it.
#include <string>

#include "engine/base/Geometry.h"
#include "engine/layout/LayoutReader.h"

namespace layout_test {

inline std::string document(const std::string& root, const std::string& timelines = "[]",
                            const std::string& extra = "") {
    return R"({"format": "ringshot-layout", "version": 1, "root": )" + root + R"(, "timelines": )" +
           timelines + extra + "}";
}

inline engine::Node* read(engine::LayoutReader& reader, const std::string& json, engine::Ref* owner = nullptr,
                          engine::Size box = engine::Size(320, 480), const std::string& name = "Test.ccbi") {
    return reader.readText(json, name, owner, box);
}

}  // namespace layout_test
