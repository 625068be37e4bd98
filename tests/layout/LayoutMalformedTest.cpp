// Malformed layout files log one line naming the file and read as null; nothing reaches the owner.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/App.h"
#include "engine/layout/LayoutReader.h"
#include "tests/TestSupport.h"
#include "tests/layout/LayoutTestSupport.h"

using namespace engine;
using layout_test::document;
using testing_support::LogCapture;

namespace {

// Claims every offer and counts members and custom properties in one counter, so a single check
// for zero covers both callbacks.
struct CountingOwner : Ref, LayoutMemberAssigner {
    bool onAssignLayoutMember(Ref*, const std::string&, Node*) override {
        ++calls;
        return true;
    }
    bool onAssignLayoutCustomProperty(Ref*, const std::string&, const Variant&) override {
        ++calls;
        return true;
    }
    int calls = 0;
};

}  // namespace

// Each row of the table is one broken layout, read under the default name "Test.ccbi". The files
// written first are only there to be embedded by some of the rows.
TEST(LayoutMalformedTest, BadFilesLogTheFileNameAndReadAsNull) {
    App::getInstance().reset();
    // Lives until the end of the test, because the rows open these files by path inside the loop.
    testing_support::ScratchDir dir;
    // Valid in itself, so a row that embeds it can fail only through what the outer text says
    // beside "file".
    const std::string good = dir.file("Good.ccbi");
    // The stream is a temporary: it is destroyed at the end of the statement, which flushes and
    // closes the file before the reader opens it. The other files are written the same way.
    std::ofstream(good) << document(R"({"class": "Node"})");
    // Also valid. Its named root "Box" and its label "Title" are the targets of the "set" rows: a
    // property that a label lacks, a structural key, and the embedded root itself.
    const std::string withTitle = dir.file("WithTitle.ccbi");
    std::ofstream(withTitle) << document(
        R"({"class": "Node", "name": "Box", "children": [{"class": "Label", "name": "Title", "text": "Button"}]})");
    // Holds a named NineSlice with its own image and insets, so the rows that "set" either one aim
    // at a property the node does have and are refused all the same.
    const std::string withFrame = dir.file("WithFrame.ccbi");
    std::ofstream(withFrame) << document(
        R"({"class": "Node", "children": [{"class": "NineSlice", "name": "Frame", "image": "none.png",
            "insets": [1, 1, 2, 2]}]})");
    // Only a path: nothing is written there, so the lookup of the embedded file fails.
    const std::string missing = dir.file("Missing.ccbi");
    // Well-formed JSON with an unregistered class. The error arises inside the embedded file, so
    // the message has to name that file first and then the place that embeds it.
    const std::string badInner = dir.file("BadInner.ccbi");
    std::ofstream(badInner) << document(R"({"class": "Nope"})");
    const std::string selfEmbedding = dir.file("Self.ccbi");
    // The file's own path is spliced into its content. The row embeds it once from the outer text,
    // and reading it then leads straight back to the same file.
    std::ofstream(selfEmbedding) << document(R"({"class": "Node", "children": [{"file": ")" + selfEmbedding +
                                             R"("}]})");

    // Builds 60 nodes, each opened inside the "children" array of the one before, then one
    // innermost node, then 60 times "]}" to close each array and its object. The text is balanced
    // JSON with 61 nested nodes, so the depth is the only thing wrong with it.
    std::string deep;
    for (int i = 0; i < 60; ++i) deep += R"({"class": "Node", "children": [)";
    deep += R"({"class": "Node"})";
    for (int i = 0; i < 60; ++i) deep += "]}";

    // The text and the expected message are std::string because many rows join them from temporary
    // strings and scratch paths; a plain pointer into such a temporary would dangle once the table
    // is built.
    struct Case {
        const char* name;
        std::string json;
        // A fragment to look for in the log, not the whole line. Where it ends in "(at ...)" it
        // also pins the path to the offending value, with array indexes counted from zero:
        // "root.children[0].member" is the member of the first child.
        std::string expected;
    };
    // Added to the broken node in several rows, so that there is a member and a custom property
    // that a careless read could hand to the owner before it finds the error.
    const std::string member = R"("member": "Child", "custom": {"x": 1})";
    const Case cases[] = {
        {"bad JSON", R"({"format": "ringshot-layout", "version": 1, "root": {"class": "Node",)",
         "invalid JSON at offset"},
        {"trailing garbage", document(R"({"class": "Node"})") + "}", "invalid JSON"},
        {"not a layout", R"({"format": "other", "version": 1, "root": {"class": "Node"}})",
         "not a layout file"},
        {"wrong version", R"({"format": "ringshot-layout", "version": 2, "root": {"class": "Node"}})",
         "unsupported version"},
        {"no root", R"({"format": "ringshot-layout", "version": 1})", "has no \"root\""},
        {"unknown class", document(R"({"class": "Node", "children": [{"class": "Buton", )" + member + "}]}"),
         R"(unknown class "Buton" (no loader is registered under that name) (at root.children[0]))"},
        {"unknown property",
         document(R"({"class": "Node", "children": [{"class": "Node", "colour": [1, 2, 3], )" + member +
                  "}]}"),
         R"(unknown property "colour")"},
        {"member of the wrong kind",
         document(R"({"class": "Node", "children": [{"class": "Node", "member": 5}]})"),
         "expected a string, found a number (at root.children[0].member)"},
        {"children not an array", document(R"({"class": "Node", "children": {"class": "Node"}})"),
         "expected an array of nodes"},
        {"bad length",
         document(R"({"class": "Node", "children": [{"class": "Node", "position": ["50%%", 0], )" + member +
                  "}]}"),
         "expected points or a percentage"},
        {"opacity out of range", document(R"({"class": "Node", "opacity": 300})"),
         "opacity runs from 0 to 255"},
        {"bad colour", document(R"({"class": "Node", "color": "#ff8000"})"), "expected a colour"},
        {"missing embedded file",
         document(R"({"class": "Node", "children": [{"file": ")" + missing + R"(", )" + member + "}]}"),
         "embedded file \"" + missing + "\" not found (at root.children[0])"},
        {"bad embedded file", document(R"({"class": "Node", "children": [{"file": ")" + badInner + R"("}]})"),
         "Layout error in \"" + badInner +
             "\" (embedded in \"Test.ccbi\" at root.children[0]): unknown class \"Nope\""},
        {"self-embedding file",
         document(R"({"class": "Node", "children": [{"file": ")" + selfEmbedding + R"("}]})"),
         "embeds itself"},
        {"class beside file",
         document(R"({"class": "Node", "children": [{"file": ")" + good + R"(", "class": "Node"}]})"),
         "takes its class from that file"},
        {"timeline on a missing node",
         document(R"({"class": "Node", "children": [{"class": "Node", "name": "A", )" + member + "}]}",
                  R"([{"name": "Show", "length": 1, "tracks": [{"node": "Ghost", "property": "opacity",
                                                    "keyframes": [{"time": 0, "value": 0}]}]}])"),
         R"(timeline "Show" names node "Ghost", which the file does not have (at timelines[0].tracks[0].node))"},
        {"ambiguous node name",
         document(
             R"({"class": "Node", "children": [{"class": "Node", "name": "A"}, {"class": "Node", "name": "A"}]})",
             R"([{"name": "Show", "length": 1, "tracks": [{"node": "A", "property": "opacity",
                                             "keyframes": [{"time": 0, "value": 0}]}]}])"),
         R"(node name "A" is not unique)"},
        {"unknown animated property",
         document(R"({"class": "Node"})", R"([{"name": "S", "length": 1, "tracks": [
             {"property": "skew", "keyframes": [{"time": 0, "value": 0}]}]}])"),
         R"(unknown animated property "skew")"},
        {"keyframe past the end", document(R"({"class": "Node"})", R"([{"name": "S", "length": 1, "tracks": [
             {"property": "opacity", "keyframes": [{"time": 2, "value": 0}]}]}])"),
         "outside the timeline's length"},
        {"keyframes out of order", document(R"({"class": "Node"})", R"([{"name": "S", "length": 1, "tracks": [
             {"property": "opacity", "keyframes": [{"time": 0.5, "value": 0}, {"time": 0.2, "value": 9}]}]}])"),
         "in time order"},
        {"duplicate timeline",
         document(R"({"class": "Node"})", R"([{"name": "S", "length": 1}, {"name": "S", "length": 1}])"),
         R"(two timelines are named "S")"},
        {"unknown autoplay", document(R"({"class": "Node"})", "[]", R"(, "autoplay": "Missing")"),
         R"(autoplay timeline "Missing" does not exist)"},
        {"unknown easing", document(R"({"class": "Node"})", R"([{"name": "S", "length": 1, "tracks": [
             {"property": "opacity", "keyframes": [{"time": 0, "value": 0, "easing": "wobble"}]}]}])"),
         "unknown easing"},
        {"deep nesting", document(deep), "nodes nest too deeply"},
        {"node timeline naming a node outside it",
         document(R"({"class": "Node", "children": [{"class": "Node", "name": "Outside"},
                      {"class": "Node", "name": "Button", "timelines": [{"name": "Pressed", "length": 0.1,
                       "tracks": [{"node": "Outside", "property": "opacity", "keyframes": [{"time": 0, "value": 0}]}]}]}]})"),
         R"(names node "Outside", which the node holding the timeline does not have (at root.children[1].timelines[0].tracks[0].node))"},
        {"timelines on the root node",
         document(R"({"class": "Node", "timelines": [{"name": "S", "length": 1}]})"),
         "the root's timelines are the file's"},
        {"timelines beside file",
         document(R"({"class": "Node", "children": [{"file": ")" + good +
                  R"(", "timelines": [{"name": "S", "length": 1}]}]})"),
         "has the timelines of that file"},
        {"autoplay without timelines",
         document(R"({"class": "Node", "children": [{"class": "Node", "autoplay": "S"}]})"),
         "\"autoplay\" needs \"timelines\""},
        {"node autoplay naming no timeline",
         document(
             R"({"class": "Node", "children": [{"class": "Node", "timelines": [{"name": "S", "length": 1}],
                      "autoplay": "T"}]})"),
         R"(autoplay timeline "T" does not exist (at root.children[0].autoplay))"},
        {"set without file", document(R"({"class": "Node", "children": [{"class": "Node", "set": {}}]})"),
         "only a node with \"file\" can \"set\""},
        {"set naming a missing node",
         document(R"({"class": "Node", "children": [{"file": ")" + good +
                  R"(", "set": {"Titel": {"text": "x"}}}]})"),
         R"(the embedded file has no node named "Titel" (at root.children[0].set.Titel))"},
        {"set of a property the node lacks",
         document(R"({"class": "Node", "children": [{"file": ")" + withTitle +
                  R"(", "set": {"Title": {"image": "a.png"}}}]})"),
         R"(unknown property "image" for this kind of node (at root.children[0].set.Title))"},
        {"set of a structural key",
         document(R"({"class": "Node", "children": [{"file": ")" + withTitle +
                  R"(", "set": {"Title": {"member": "X"}}}]})"),
         R"("member" cannot be set from the embedding file)"},
        // Both are read when the node is made: setting them later would be ignored.
        {"set of a NineSlice's image",
         document(R"({"class": "Node", "children": [{"file": ")" + withFrame +
                  R"(", "set": {"Frame": {"image": "other.png"}}}]})"),
         R"(a NineSlice's image cannot be set from the embedding file (at root.children[0].set.Frame))"},
        {"set of a NineSlice's insets",
         document(R"({"class": "Node", "children": [{"file": ")" + withFrame +
                  R"(", "set": {"Frame": {"insets": [0, 0, 1, 1]}}}]})"),
         R"(a NineSlice's insets cannot be set from the embedding file (at root.children[0].set.Frame))"},
        {"set of the embedded root",
         document(R"({"class": "Node", "children": [{"file": ")" + withTitle +
                  R"(", "set": {"Box": {"z": 2}}}]})"),
         "through the embedding node's own properties"},
    };
    for (const auto& c : cases) {
        // Adds the row's name to each failure below; the assertions are the same for all rows.
        SCOPED_TRACE(c.name);
        // Created anew for each row, so the count of error lines below belongs to this row alone.
        LogCapture log;
        // A new owner for each row starts again at zero calls. The RefPtr keeps it alive during
        // the read, which gets only a raw pointer.
        RefPtr<CountingOwner> owner = adoptRef(new CountingOwner());
        LayoutReader reader;
        Node* root = layout_test::read(reader, c.json, owner.get());
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(owner->calls, 0) << "a broken file hands nothing out";
        // The tree and its timelines fail together: after a broken file the reader has no manager
        // to offer either.
        EXPECT_EQ(reader.getAnimationManager(), nullptr);
        // Exactly one, also for errors inside an embedded file: the embedding file must not report
        // the same failure a second time on the way out.
        EXPECT_EQ(log.count("Layout error in \""), 1u);
        EXPECT_TRUE(log.contains("Layout error in \"")) << "no error line";
        // On a mismatch the first captured line is printed. The check for an empty log comes first
        // because lines[0] would otherwise read past the end.
        EXPECT_TRUE(log.contains(c.expected)) << (log.lines.empty() ? "(nothing logged)" : log.lines[0]);
    }
    App::getInstance().reset();
}

// Goes through readFile() instead of ready-made text, so the failure comes before any JSON is
// parsed. A file that is absent and one that is empty share one message, and the path appears in
// it exactly as the caller wrote it.
TEST(LayoutMalformedTest, MissingFileIsLoggedWithItsName) {
    LogCapture log;
    LayoutReader reader;
    EXPECT_EQ(reader.readFile("UI/Nowhere/Missing.ccbi"), nullptr);
    EXPECT_TRUE(log.contains(R"(Layout error in "UI/Nowhere/Missing.ccbi": file not found or empty)"));
}
