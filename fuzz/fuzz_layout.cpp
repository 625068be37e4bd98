// Layout files: any input either reads as a tree or is refused with a log line; no crash, no
// leak, no hang. A tree that reads has every timeline played through.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/core/App.h"
#include "engine/core/Node.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LoaderRegistry.h"

namespace {

struct Assigner : engine::Ref, engine::LayoutMemberAssigner {
    bool onAssignLayoutMember(engine::Ref*, const std::string&, engine::Node*) override { return true; }
    bool onAssignLayoutCustomProperty(engine::Ref*, const std::string&, const engine::Variant&) override {
        return true;
    }
};

bool setUp() {
    engine::setLogToStderr(false);
    engine::setLogSink(nullptr);
    // A custom class name the corpus can use, standing in for the game's own.
    engine::LoaderRegistry::getShared().add(
        "Custom", engine::NodeLoader::create([] { return engine::Node::create(); }));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        engine::RefPtr<Assigner> owner = engine::adoptRef(new Assigner());
        engine::LayoutReader reader;
        engine::RefPtr<engine::Node> root =
            reader.readText(text, "fuzz.ccbi", owner.get(), engine::Size(320, 480));
        if (auto* manager = engine::LayoutAnimationManager::fromNode(root.get())) {
            for (const std::string& name : manager->getTimelineNames()) {
                manager->runTimeline(name, 0.1f);
                for (int i = 0; i < 8; ++i) manager->advance(0.25f);
            }
            manager->stopTimeline();
        }
    }
    engine::App::getInstance().reset();
    engine::AutoreleasePool::getInstance().clear();
    return 0;
}
