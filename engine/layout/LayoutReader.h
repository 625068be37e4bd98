#pragma once
// Builds a node tree from a layout file (`.ccbi`, JSON; the format is in docs/layout-format.md).
//
//     LayoutReader reader;                                   // a fresh reader per file
//     Node* menu = reader.readFile("UI/MainMenu/Scene.ccbi", nullptr, Size(320, 480));
//     if (!menu) return;                                    // malformed: the log says why
// Custom classes come from the reader's own loaders, then the shared LoaderRegistry. While a
// file is read, named members and custom properties go through LayoutMemberAssigner (see there),
// nodes that implement LayoutNodeLoadedListener hear when they are complete, and at the end the
// file's LayoutAnimationManager becomes the root's user object and its autoplay timeline starts.
// Embedded files ("file") are read the same way and get their own manager on their root.
//
// A malformed file (bad JSON, unknown class or property, a value of the wrong kind, a missing
// embedded file, a timeline naming a node the file does not have) logs one line starting
// `Layout error in "FILE"` and the read answers null; nothing is handed to assigners then.
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutMemberAssigner.h"
#include "engine/layout/LoaderRegistry.h"

namespace engine {

class Node;
class Ref;

class LayoutReader {
public:
    /// Embedded files may nest this deep; nodes within one file nest at most MAX_NODE_DEPTH.
    static constexpr int MAX_FILE_DEPTH = 8;
    static constexpr int MAX_NODE_DEPTH = 48;

    LayoutReader();
    LayoutReader(const LayoutReader&) = delete;
    LayoutReader& operator=(const LayoutReader&) = delete;

    /// This reader's loaders, tried before the shared library.
    LoaderRegistry& getLoaderRegistry() { return loaders_; }
    /// Tried after the file's root and the owner, in the order added. Not owned.
    void addMemberAssigner(LayoutMemberAssigner* assigner);

    /// Laid out for the window size.
    Node* readFile(const std::string& fileName, Ref* owner = nullptr);
    /// Laid out for a box of `box` points: the root's percentages refer to it, and a root without
    /// a size gets it as its content size. Answers the root (autoreleased) or null.
    Node* readFile(const std::string& fileName, Ref* owner, const Size& box);
    /// The same from text; `fileName` names the layout in log lines.
    Node* readText(const std::string& text, const std::string& fileName, Ref* owner,
                                  const Size& box);

    /// The manager of the last file this reader read successfully.
    LayoutAnimationManager* getAnimationManager() const { return manager_.get(); }
    Ref* getOwner() const { return owner_; }

    /// The innermost file being read right now ("" outside a read), for assigners' log lines.
    static std::string getCurrentFileName();

private:
    friend class LayoutFileParser;
    LoaderRegistry loaders_;
    std::vector<LayoutMemberAssigner*> assigners_;
    Ref* owner_ = nullptr;
    RefPtr<LayoutAnimationManager> manager_;
};

/// The member as T, or null; a node of another kind (or none) logs `Layout error in "FILE":
/// member "NAME" is not a KIND`. Assigners use it to check the kinds they require.
template <typename T>
T* layoutMemberCast(Node* node, const std::string& memberName, const char* expectedKind);
void logLayoutMemberKindError(const std::string& memberName, const char* expectedKind, bool missing);

template <typename T>
T* layoutMemberCast(Node* node, const std::string& memberName, const char* expectedKind) {
    T* member = dynamic_cast<T*>(node);
    if (!member) logLayoutMemberKindError(memberName, expectedKind, node == nullptr);
    return member;
}

}  // namespace engine
