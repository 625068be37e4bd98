#pragma once
// A cell of a CollectionView. Subclasses say how to copy themselves (createCloneInstance) and how
// to look selected (updateSelectionState); the view keeps the flags and recycles cells by their
// reuse identifier.
#include <string>

#include "engine/core/Node.h"
#include "engine/ui/Copyable.h"

class CollectionViewItem : public engine::Node, public engine::Copyable {
public:
    /// createCloneInstance() followed by copySpecialProperties(this) on the copy (autoreleased).
    CollectionViewItem* clone() const override;
    /// A fresh cell of the same kind (autoreleased).
    virtual CollectionViewItem* createCloneInstance() const = 0;
    /// Copies what a fresh instance lacks; here the reuse identifier.
    virtual void copySpecialProperties(const CollectionViewItem* source);
    /// Shows the cell selected or not; nothing by default.
    virtual void updateSelectionState(bool shownSelected, bool animated) {}

    /// A highlighted (pressed) cell shows the opposite of its selection.
    void _updateSelectionState(bool animated) { updateSelectionState(selected_ != highlighted_, animated); }

    const std::string& getReuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(const std::string& identifier) { reuseIdentifier_ = identifier; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

protected:
    CollectionViewItem() = default;

private:
    std::string reuseIdentifier_;
    bool selected_ = false, highlighted_ = false;
};
