/*
 * Stamps new trees with their version and collections with their id, outside undo.
 */
#include "model/vt/TypeNode.h"

namespace selvane::vt
{

juce::ValueTree createVersionedTree(const juce::Identifier& type)
{
    juce::ValueTree tree(type);
    tree.setProperty(ids::_special::treeVersion, static_cast<int>(currentTreeVersion), nullptr);
    return tree;
}

void CollectionTypeNode::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    // findCollection matches on this property, so lookup depends on it.
    tree.setProperty(ids::_special::id, mId, nullptr);
}

} // namespace selvane::vt
