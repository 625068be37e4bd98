/*
 * Cloning lets the subclass build a fresh cell, then copies the reuse identifier so the copy joins
 * the same queue.
 */
#include "UI/CollectionViewItem.h"

CollectionViewItem* CollectionViewItem::clone() const {
    CollectionViewItem* copy = createCloneInstance();
    if (copy) copy->copySpecialProperties(this);
    return copy;
}

void CollectionViewItem::copySpecialProperties(const CollectionViewItem* source) {
    if (source) setReuseIdentifier(source->getReuseIdentifier());
}
