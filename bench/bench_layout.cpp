// Layout and grid speed.
//   BM_ReadLayout200Nodes          a 200-node layout with 4 timelines, read from text (JSON parse,
//                                  node creation, properties, timelines, manager). Budget (in the
//                                  table bench/Budgets.cpp prints): 2 ms.
//   BM_CollectionViewScrollFrame   one frame of a 100-cell grid scrolling at 60 frames per second
//                                  (1200 points per second, end to end and back): the scroll
//                                  view's step plus the visibility refresh that recycles cells.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "UI/CollectionView.h"
#include "UI/CollectionViewLayoutItem.h"
#include "bench/Budgets.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutReader.h"
#include "engine/platform/Files.h"
#include "engine/render/Label.h"

namespace {

/// 200 nodes: 10 groups of (1 container + 12 plain nodes + 4 colour layers + 2 sprites + 1 label),
/// and 4 timelines of 10 tracks each.
std::string layout200() {
    std::string children;
    // Runs on across the groups, so every name is unique: each group takes 19 names, group 0 holds
    // n0 to n18, group 1 starts at n19 and the last node is n189. The containers are named g0 to
    // g9 and use no index.
    int index = 0;
    for (int group = 0; group < 10; ++group) {
        std::string inner;
        // Puts the comma before each node except the first, since JSON allows none after the last.
        auto add = [&](const std::string& node) { inner += (inner.empty() ? "" : ",") + node; };
        for (int i = 0; i < 12; ++i)
            add(R"({"class": "Node", "name": "n)" + std::to_string(index++) +
                R"(", "position": ["50%", 10], "size": [20, 20], "anchor": [0.5, 0.5]})");
        for (int i = 0; i < 4; ++i)
            add(R"({"class": "ColorLayer", "name": "n)" + std::to_string(index++) +
                R"(", "size": ["100%", 2], "color": "EECC66", "opacity": 200})");
        for (int i = 0; i < 2; ++i)
            add(R"({"class": "Sprite", "name": "n)" + std::to_string(index++) +
                R"(", "image": "Images/Support/star.png", "position": [12, "50%"]})");
        add(R"({"class": "Label", "name": "n)" + std::to_string(index++) +
            R"(", "text": "Level 12", "fontSize": 16, "position": ["50%", "50%"]})");
        // Groups are 40 high and start 44 apart, so they leave gaps of 4: group 2 sits at y 88.
        children += (children.empty() ? "" : ",") + std::string(R"({"class": "Node", "name": "g)") +
                    std::to_string(group) + R"(", "size": ["100%", 40], "position": [0, )" +
                    std::to_string(group * 44) + R"(], "children": [)" + inner + "]}";
    }
    std::string timelines;
    for (int t = 0; t < 4; ++t) {
        std::string tracks;
        for (int k = 0; k < 10; ++k) {
            // Timeline t takes every third node from n(40t): t = 1 animates n40, n43 and so on to
            // n67. The ranges don't overlap, so no node is in two timelines, and the highest,
            // n147, stays below n189. Raising the counts or strides must keep these names within
            // the nodes built above.
            const std::string node = "n" + std::to_string(t * 40 + k * 3);
            tracks +=
                (tracks.empty() ? "" : ",") + std::string(R"({"node": ")") + node + R"(", "property": ")" +
                (k % 2 ? "opacity" : "scale") +
                R"(", "keyframes": [{"time": 0, "value": 0}, {"time": 0.2, "value": 1, "easing": "easeOut"}, {"time": 0.4, "value": 1}]})";
        }
        timelines += (timelines.empty() ? "" : ",") + std::string(R"({"name": "T)") + std::to_string(t) +
                     R"(", "length": 0.4, "tracks": [)" + tracks + "]}";
    }
    return R"({"format": "ringshot-layout", "version": 1, "root": {"class": "Node", "children": [)" +
           children + R"(]}, "timelines": [)" + timelines + "]}";
}

// Builds the text once outside the loop, so only the reading is timed. Each pass also takes its
// own clock sample, because the budget is checked against the median of the samples and not the
// framework's average.
void BM_ReadLayout200Nodes(benchmark::State& state) {
    engine::setLogToStderr(false);
    engine::Files::getInstance()->setResourceFolders({"resources-iphonehd"});
    const std::string text = layout200();
    size_t nodes = 0;
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine::LayoutReader reader;
        engine::Node* root = reader.readText(text, "Bench.ccbi", nullptr, engine::Size(320, 480));
        if (!root) {
            state.SkipWithError("the benchmark layout did not read");
            break;
        }
        benchmark::DoNotOptimize(root);
        // The sample ends here, before the tree is counted and released; the reader's destructor
        // runs later, at the end of the pass, and is not in it.
        samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        // Starts at 1 for the root, then adds each group and its children: 1 + 10 * (1 + 19) = 201
        // for this layout. The walk has to come before the pool is cleared, as nothing here holds
        // a reference to the root.
        nodes = 1;
        for (engine::Node* group : root->getChildren()) nodes += 1 + group->getChildrenCount();
        engine::AutoreleasePool::getInstance().clear();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    bench::atMost("read a 200-node layout", bench::median(samples), 2, "ms");
}
BENCHMARK(BM_ReadLayout200Nodes)->Unit(benchmark::kMicrosecond);

// Supplies the cells on demand: the view asks for an index, and a cell drawn from its reuse queue
// is relabelled for that index.
class Grid : public CollectionView::DataSource {
public:
    unsigned numberOfItems(CollectionView*) override { return 100; }
    CollectionViewItem* viewForItem(CollectionView* view, unsigned index) override {
        // The name must match the one the template is registered under below, and the static cast
        // relies on that template being a CollectionViewLayoutItem.
        auto* cell = static_cast<CollectionViewLayoutItem*>(view->getReusableItem("Cell"));
        // A cell without this member, or with one of another type, gives null and keeps its text;
        // otherwise index 0 shows "1".
        if (auto* label = dynamic_cast<engine::Label*>(cell->getMember("LevelNumberLabel")))
            label->setString(std::to_string(index + 1));
        return cell;
    }
};

// Moves the offset by hand each pass instead of simulating a finger, so every frame scrolls the
// same distance whatever the machine's speed.
void BM_CollectionViewScrollFrame(benchmark::State& state) {
    engine::setLogToStderr(false);
    engine::App& app = engine::App::getInstance();
    app.reset();
    // This reference keeps the scene alive until the function returns, even after the app is
    // reset.
    engine::RefPtr<engine::Scene> scene = engine::Scene::create();
    app.start(scene.get());
    // The view is given only this object's address, so it has to outlive every request for cells
    // in the loop.
    Grid grid;
    CollectionView* view = CollectionView::create();
    view->setReuseTemplateItem(
        CollectionViewLayoutItem::createFromLayout("UI/Demo/Cell.ccbi", engine::Size(50, 50)), "Cell");
    view->setContentSize(engine::Size(320, 400));
    view->setDefaultItemSize(engine::Size(50, 50));
    view->setInterItemSpacing(engine::Size(6, 10));
    view->setContentMargin({20, 6, 6, 100});
    view->setDataSource(&grid);
    scene->addChild(view);
    view->reloadData();
    app.stepFrame(1.0f / 60);

    // Read after the reload and one frame, once the sizes, margins and item count set above have
    // been handed to the view.
    const float low = view->minContainerOffset().y, high = view->maxContainerOffset().y;
    // 1200 points per second at 60 frames per second is 20 points a frame.
    float y = low, step = 1200.0f / 60;
    size_t refreshes = 0;
    for (auto _ : state) {
        y += step;
        if (y > high || y < low) {
            step = -step;
            // Undoes the step that overshot and takes one the other way. With high at 500 and y at
            // 490, y becomes 510, the step turns to -20 and y ends at 470.
            y += 2 * step;
        }
        view->setContentOffset(engine::Vec2(0, y));
        // Taken after the offset moves but before the update, so the comparison below counts only
        // changes of the first visible index made by the update itself.
        const size_t before = view->getVisibleIndices().empty() ? 0 : view->getVisibleIndices().front();
        view->update(1.0f / 60);
        refreshes += view->getVisibleIndices().front() != before;
        // Releasing autoreleased objects is kept out of the timing, yet done every pass so they
        // don't pile up over a long run.
        state.PauseTiming();
        engine::AutoreleasePool::getInstance().clear();
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(view->getContainer()->getChildrenCount());
    state.counters["recycled"] = static_cast<double>(view->getQueuedItemCount());
    // Divided by the iterations: 100 changes in 300 frames are reported as about 0.33.
    state.counters["rowChanges"] =
        benchmark::Counter(static_cast<double>(refreshes), benchmark::Counter::kAvgIterations);
    app.reset();
}
BENCHMARK(BM_CollectionViewScrollFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
