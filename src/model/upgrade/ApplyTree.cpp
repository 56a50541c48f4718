#include "model/upgrade/ApplyTree.h"

#include "common/contracts/Contracts.h"
#include "common/log/Log.h"
#include "model/io/BoundedTreeReader.h"
#include "model/io/StoredNumbers.h"
#include "model/upgrade/TreeUpgrade.h"
#include "model/vocabulary/Vocabulary.h"

#include <utility>
#include <vector>

namespace selvane::vt
{

namespace
{

struct Walk
{
    const ApplyTreeFilter& filter;
    int droppedNumbers = 0;
    /** Number texts that are no finite number, as "TYPE/@property=\"text\"" (the first few). */
    juce::StringArray droppedTexts;
    int droppedTextCount = 0;
};

constexpr int namedDroppedTexts = 8;

bool isCollectionType(const juce::Identifier& type)
{
    return type == types::_special::INDEXED_COLLECTION || type == types::_special::UUID_COLLECTION;
}

/** Removes the node's values that hold a number that is not finite (the same rule as the bounded
    reader's), and texts standing in a number property that are no finite number (by the type
    nodes, or because the live node `live` holds a number there): they come from outside and no
    reader can use them, so the target keeps what it has. */
void dropNonFiniteNumbers(juce::ValueTree node, Walk& walk, const juce::ValueTree& live = {})
{
    for (int i = node.getNumProperties(); --i >= 0;)
    {
        const auto name = node.getPropertyName(i);
        const auto& value = node.getProperty(name);
        if (!io::isFiniteValue(value))
        {
            node.removeProperty(name, nullptr);
            ++walk.droppedNumbers;
        }
        else if (!io::isUsableStoredValue(node.getType(), name, value, live.getProperty(name)))
        {
            if (++walk.droppedTextCount <= namedDroppedTexts)
                walk.droppedTexts.add(node.getType().toString() + "/@" + name.toString() + "=\"" +
                                      value.toString().substring(0, 40) + "\"");
            node.removeProperty(name, nullptr);
        }
    }
}

/** Readies a copy of a source subtree for appending: every node is upgraded (parents first,
    as the walk would) and cleaned, so that no older name or unusable number reaches the live
    tree below the copy's top. A loop, not recursion: the depth of a stored tree is not ours. */
juce::ValueTree prepareForAppending(juce::ValueTree copy, Walk& walk)
{
    std::vector<juce::ValueTree> pending{copy};
    while (!pending.empty())
    {
        auto node = std::move(pending.back());
        pending.pop_back();
        upgradeTree(node);
        dropNonFiniteNumbers(node, walk);
        for (int i = node.getNumChildren(); --i >= 0;)
            pending.push_back(node.getChild(i));
    }
    return copy;
}

/** The target's counterpart of a source child: the first child of the same type, and for a
    collection also of the same "id". */
juce::ValueTree findMatchingChild(const juce::ValueTree& target, const juce::ValueTree& sourceChild)
{
    const auto& type = sourceChild.getType();
    const bool collection = isCollectionType(type);
    for (int i = 0; i < target.getNumChildren(); ++i)
    {
        auto candidate = target.getChild(i);
        if (candidate.getType() != type)
            continue;
        if (!collection ||
            candidate.getProperty(ids::_special::id) == sourceChild.getProperty(ids::_special::id))
            return candidate;
    }
    return {};
}

juce::ValueTree findChildWithUuid(const juce::ValueTree& parent, const juce::var& uuid)
{
    for (int i = 0; i < parent.getNumChildren(); ++i)
    {
        auto child = parent.getChild(i);
        if (child.getProperty(ids::_special::uuid) == uuid)
            return child;
    }
    return {};
}

void applyPair(juce::ValueTree target, juce::ValueTree source, Walk& walk);

void applyIndexedChildren(juce::ValueTree& target, const juce::ValueTree& source, Walk& walk)
{
    const int sourceCount = source.getNumChildren();
    while (target.getNumChildren() > sourceCount)
        target.removeChild(target.getNumChildren() - 1, nullptr);

    const int paired = target.getNumChildren();
    for (int i = 0; i < paired; ++i)
        if (auto targetChild = target.getChild(i); targetChild.isValid())
            applyPair(targetChild, source.getChild(i), walk);

    for (int i = paired; i < sourceCount; ++i)
        target.appendChild(prepareForAppending(source.getChild(i).createCopy(), walk), nullptr);
}

void applyUuidChildren(juce::ValueTree& target, const juce::ValueTree& source, Walk& walk)
{
    const int sourceCount = source.getNumChildren();
    for (int i = 0; i < sourceCount; ++i)
    {
        auto copy = source.getChild(i).createCopy();
        upgradeTree(copy);
        const auto uuid = copy.getProperty(ids::_special::uuid);
        if (auto match = findChildWithUuid(target, uuid); match.isValid())
            applyPair(match, copy, walk);
        else
            target.appendChild(prepareForAppending(copy, walk), nullptr);
    }

    for (int i = target.getNumChildren(); --i >= 0;)
    {
        const auto uuid = target.getChild(i).getProperty(ids::_special::uuid);
        if (!findChildWithUuid(source, uuid).isValid())
            target.removeChild(i, nullptr);
    }
}

void applyChildrenByType(juce::ValueTree& target, const juce::ValueTree& source, Walk& walk)
{
    const int sourceCount = source.getNumChildren();
    for (int i = 0; i < sourceCount; ++i)
    {
        auto sourceChild = source.getChild(i);
        if (!sourceChild.isValid())
            continue;
        upgradeTree(sourceChild);
        if (auto match = findMatchingChild(target, sourceChild); match.isValid())
            applyPair(match, sourceChild, walk);
        else
            target.appendChild(prepareForAppending(sourceChild.createCopy(), walk), nullptr);
    }
}

void applyPair(juce::ValueTree target, juce::ValueTree source, Walk& walk)
{
    if (!source.isValid())
        return;
    upgradeTree(source);
    dropNonFiniteNumbers(source, walk, target);

    const auto& type = target.getType();
    if (type == types::_special::INDEXED_COLLECTION)
        applyIndexedChildren(target, source, walk);
    else if (type == types::_special::UUID_COLLECTION)
        applyUuidChildren(target, source, walk);
    else
        applyChildrenByType(target, source, walk);

    if (walk.filter(std::as_const(source), target))
        for (int i = 0; i < source.getNumProperties(); ++i)
        {
            const auto name = source.getPropertyName(i);
            target.setProperty(name, source.getProperty(name), nullptr);
        }
}

} // namespace

void applyTree(juce::ValueTree target, juce::ValueTree source, const ApplyTreeFilter& filter)
{
    if (!filter)
        throw std::bad_function_call();
    Expects(target.isValid());
    if (!source.isValid())
    {
        LOG_ERROR("Refused to apply an invalid tree onto {}", target.getType().toString());
        return;
    }

    Walk walk{filter, 0, {}, 0};
    applyPair(target, source, walk);
    if (walk.droppedNumbers > 0)
        LOG_WARNING("Dropped {} numbers that are not finite from the tree applied onto {}",
                    walk.droppedNumbers, target.getType().toString());
    if (walk.droppedTextCount > 0)
        LOG_ERROR(
            "Dropped {} texts that are no finite number from number properties of the tree applied onto "
            "{}; the values there stay: {}{}",
            walk.droppedTextCount, target.getType().toString(), walk.droppedTexts.joinIntoString(", "),
            walk.droppedTextCount > namedDroppedTexts ? ", ..." : "");
}

} // namespace selvane::vt
