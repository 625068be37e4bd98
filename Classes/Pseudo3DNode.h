#pragma once
// A shape with a drop shadow `offset` points straight below it on screen, whatever its rotation.
//
//     auto* segment = Pseudo3DNode::create(sprite, greyCopy, 2.0f);
//     orbit->addChild(segment);
//     segment->extractShadow();   // the shadow becomes a sibling one layer below
// At first the shadow is a child drawn beneath the content. Extracted, it lives in the node's
// parent at depth 9 (the node at 10), so all shadows lie under all shapes; it then follows the
// node only when the node is turned (setRotation), and leaves with it.
// In layout files: class "Pseudo3DNode", member "Shadow", custom property "Offset" (points).
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/layout/LayoutMemberAssigner.h"
#include "engine/layout/LayoutNodeLoadedListener.h"

class Pseudo3DNode : public engine::Node,
                     public engine::LayoutMemberAssigner,
                     public engine::LayoutNodeLoadedListener {
public:
    static constexpr const char* CLASS_NAME = "Pseudo3DNode";
    static constexpr float DEFAULT_OFFSET = 2.0f;

    /// An empty node (the layout reader's loader uses this).
    static Pseudo3DNode* create();
    static Pseudo3DNode* create(engine::Node* content, engine::Node* shadowNode, float offset);
    ~Pseudo3DNode() override;

    /// Moves the shadow into the parent, one layer below this node. The node must have a parent.
    void extractShadow();
    void updateShadowPosition();

    void setRotation(float degreesClockwise) override;
    void removeFromParent(engine::Cleanup cleanup = engine::Cleanup::Yes) override;
    void onExit() override;

    bool onAssignLayoutMember(engine::Ref* target, const std::string& memberName,
                              engine::Node* node) override;
    bool onAssignLayoutCustomProperty(engine::Ref* target, const std::string& name,
                                      const engine::Variant& value) override;
    void onNodeLoaded(engine::Node* node, engine::NodeLoader* loader) override;

    bool isExtracted() const { return extracted_; }
    float getOffset() const { return offset_; }
    void setOffset(float offset) { offset_ = offset; }
    engine::Node* getShadow() const { return shadow_.get(); }

protected:
    Pseudo3DNode() = default;
    using Node::init;
    bool init(engine::Node* content, engine::Node* shadowNode, float offset);

private:
    bool extracted_ = false;
    float offset_ = DEFAULT_OFFSET;
    engine::RefPtr<engine::Node> shadow_;
};
