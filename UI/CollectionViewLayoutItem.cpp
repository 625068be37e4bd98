/*
 * Builds cells from layout files and makes copies by reading the same file again at the same size.
 * During a read, the members the layout binds are collected by name; afterwards the path, size and
 * animation manager are stored on the root, and selection changes play one of two named timelines.
 */
#include "UI/CollectionViewLayoutItem.h"

#include "engine/base/Log.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LoaderRegistry.h"

using namespace engine;

CollectionViewLayoutItem* CollectionViewLayoutItem::create() {
    return createAndInit<CollectionViewLayoutItem>();
}

CollectionViewLayoutItem* CollectionViewLayoutItem::createFromLayout(const std::string& path,
                                                                     const Size& size) {
    // Registered before reading, because the reader needs the class name to build the root as this
    // type.
    LoaderRegistry::getShared().registerClass<CollectionViewLayoutItem>(CLASS_NAME);
    LayoutReader reader;
    Node* root = reader.readFile(path, nullptr, size);
    auto* item = dynamic_cast<CollectionViewLayoutItem*>(root);
    ENGINE_ASSERT(!root || item, "a cell layout's root must be of class CollectionViewLayoutItem");
    if (!item) return nullptr;
    // createCloneInstance() reads both values back, so a cell made through create() alone has no
    // layout to clone from.
    item->layoutPath_ = path;
    item->layoutSize_ = size;
    item->animationManager_ = LayoutAnimationManager::fromNode(item);
    return item;
}

CollectionViewItem* CollectionViewLayoutItem::createCloneInstance() const {
    return createFromLayout(layoutPath_, layoutSize_);
}

bool CollectionViewLayoutItem::onAssignLayoutMember(Ref* target, const std::string& memberName, Node* node) {
    // A later binding under the same name replaces the earlier one.
    members_[memberName] = node;
    return true;
}

Node* CollectionViewLayoutItem::getMember(const std::string& name) const {
    auto it = members_.find(name);
    return it == members_.end() ? nullptr : it->second.get();
}

void CollectionViewLayoutItem::runAnimation(const std::string& name, float tweenDuration) {
    if (animationManager_ && animationManager_->hasTimeline(name))
        animationManager_->runTimeline(name, tweenDuration);
}

void CollectionViewLayoutItem::updateSelectionState(bool shownSelected, bool animated) {
    runAnimation(shownSelected ? "Selected" : "Normal", animated ? 0.05f : 0.0f);
}
