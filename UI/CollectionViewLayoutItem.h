#pragma once
// A collection-view cell whose look is a layout file (root class "CollectionViewLayoutItem").
//
//     auto* cell = CollectionViewLayoutItem::createFromLayout(R::UI::LevelSelection::LEVEL_ITEM, Size(50,
//     50)); view->setReuseTemplateItem(cell, "LevelItem");
//     ... auto* label = dynamic_cast<engine::Label*>(item->getMember("LevelNumberLabel"));
// Every member the file binds is kept by name. The layout's "Selected" and "Normal" timelines
// show the selection.
#include <string>
#include <unordered_map>

#include "UI/CollectionViewItem.h"
#include "engine/base/RefPtr.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutMemberAssigner.h"

namespace engine {
class LayoutAnimationManager;
}

class CollectionViewLayoutItem : public CollectionViewItem, public engine::LayoutMemberAssigner {
public:
    static constexpr const char* CLASS_NAME = "CollectionViewLayoutItem";

    static CollectionViewLayoutItem* create();
    /// Reads the layout laid out for `size`; null (logged) when the file is malformed or its root
    /// is not a CollectionViewLayoutItem.
    static CollectionViewLayoutItem* createFromLayout(const std::string& path, const engine::Size& size);

    CollectionViewItem* createCloneInstance() const override;
    bool onAssignLayoutMember(engine::Ref* target, const std::string& memberName,
                              engine::Node* node) override;
    void updateSelectionState(bool shownSelected, bool animated) override;

    /// The member bound under that name, or null.
    engine::Node* getMember(const std::string& name) const;
    /// Runs the timeline if the layout has it; nothing otherwise.
    void runAnimation(const std::string& name, float tweenDuration);
    const std::string& getLayoutPath() const { return layoutPath_; }
    const engine::Size& getLayoutSize() const { return layoutSize_; }

protected:
    CollectionViewLayoutItem() = default;

private:
    engine::RefPtr<engine::LayoutAnimationManager> animationManager_;
    std::string layoutPath_;
    engine::Size layoutSize_;
    std::unordered_map<std::string, engine::RefPtr<engine::Node>> members_;
};
