/*
 * Parses slash-separated paths into a juce::ValueTree and uses them to find nodes or strip parts
 * of a tree. A path is a list of elements, each a type with an optional "#id", plus an optional
 * "@property". Resolving walks down from the root, while matching a given node climbs from it
 * through its parents; both compare nodes with treeMatchesPathElement.
 */
#include "common/paths/ValueTreePath.h"

#include "common/contracts/Contracts.h"

namespace selvane::vt
{

namespace
{

// The model's vocabulary holds this name too; the common layer cannot include the model.
const juce::Identifier idProperty("id");

void removeMatchingChildren(juce::ValueTree root, juce::ValueTree tree,
                            const std::vector<ValueTreePath>& paths)
{
    // Runs from the last child to the first, so a removal does not shift the indices still to be
    // visited.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild(i);
        bool matches = false;
        for (const auto& path : paths)
            matches = matches || path.matchesFromEnd(root, child);

        // A removed child takes its whole subtree along, so only children that stay are searched
        // further. The null argument means that no undo step is recorded.
        if (matches)
            tree.removeChild(i, nullptr);
        else
            removeMatchingChildren(root, child, paths);
    }
}

} // namespace

// The contract expressions below are written exactly as they appear in a failure's log line.
// clang-format off
ValueTreePath::ValueTreePath(const juce::String& pathString)
{
    Expects (pathString.startsWithChar ('/'));

    // "/Show/Channel#3/@name" gives the elements "Show" and "Channel#3" and the property "name".
    for (const auto& rawPiece : juce::StringArray::fromTokens(pathString, "/", ""))
    {
        const auto piece = rawPiece.trim();
        // The leading slash yields an empty first piece, and a doubled slash yields another; both
        // are dropped.
        if (piece.isEmpty())
            continue;

        if (piece.startsWithChar('@'))
        {
            Expects (mPropertyName.isEmpty());
            hasProperty = true;
            mPropertyName = piece.substring(1);
            continue;
        }

        const auto parts = juce::StringArray::fromTokens(piece, "#", "");
        Expects (parts.size() <= 2);
        // "Channel#" splits into two parts with an empty id and breaks the contract.
        if (parts.size() == 2)
            Expects (! parts[1].trim().isEmpty());
        elements.add(piece);
    }
}
// clang-format on

bool ValueTreePath::resolve(juce::ValueTree root, juce::ValueTree& result) const
{
    // The first element names the root itself, so the descent below starts at element 1.
    if (elements.isEmpty() || !treeMatchesPathElement(root, elements[0]))
        return false;

    auto current = root;
    for (int i = 1; i < elements.size(); ++i)
    {
        juce::ValueTree next;
        for (const auto& child : current)
        {
            if (treeMatchesPathElement(child, elements[i]))
            {
                // The first matching child is taken and its siblings are not tried later: for
                // "/A/B/C" with two B children, only the first is searched for C.
                next = child;
                break;
            }
        }
        if (!next.isValid())
            return false;
        current = next;
    }

    if (hasProperty && !current.hasProperty(mPropertyName))
        return false;

    // Written only on success; after a false return the caller's tree is unchanged.
    result = current;
    return true;
}

juce::String ValueTreePath::toString() const
{
    // Gives the cleaned form: "//Show/ Channel#3 /@name" comes back as "/Show/Channel#3/@name".
    auto text = "/" + elements.joinIntoString("/");
    if (hasProperty)
        text << "/@" << mPropertyName;
    return text;
}

bool ValueTreePath::matchesFromEnd(juce::ValueTree root, juce::ValueTree tree) const
{
    auto current = tree;
    for (int i = elements.size(); --i >= 0;)
    {
        if (!current.isValid() || !treeMatchesPathElement(current, elements[i]))
            return false;
        // Equality here means the same underlying node, not equal content. The root must be
        // reached exactly at the first element: for "/Show/Channel", a Channel directly under the
        // root Show matches, but one nested deeper does not.
        if (current == root)
            return i == 0;
        current = current.getParent();
    }
    return false;
}

void ValueTreePath::removeProperty(juce::ValueTree tree) const
{
    if (!hasProperty || elements.isEmpty())
        return;
    removePropertyBelow(tree, 0);
}

void ValueTreePath::removePropertyBelow(juce::ValueTree tree, int elementIndex) const
{
    for (auto child : tree)
    {
        if (!treeMatchesPathElement(child, elements[elementIndex]))
            continue;
        if (elementIndex == elements.size() - 1)
            child.removeProperty(mPropertyName, nullptr);
        else
            removePropertyBelow(child, elementIndex + 1);
    }
}

// An element without an id accepts a node of that type whatever its id. Ids are compared as text,
// so a numeric id 3 matches "Channel#3".
bool treeMatchesPathElement(juce::ValueTree tree, const juce::String& element)
{
    const auto parts = juce::StringArray::fromTokens(element, "#", "");
    if (parts.size() == 1)
        return tree.getType().toString() == parts[0].trim();
    if (parts.size() == 2)
        return tree.hasProperty(idProperty) && tree.getType().toString() == parts[0].trim() &&
               tree[idProperty].toString() == parts[1].trim();
    return false;
}

void removeMatchingSubtrees(juce::ValueTree root, const std::vector<ValueTreePath>& paths)
{
    // Only descendants are tested, so the root itself is never removed.
    if (!paths.empty())
        removeMatchingChildren(root, root, paths);
}

juce::ValueTree copyTreeExcluding(juce::ValueTree source, const std::vector<ValueTreePath>& excluded)
{
    // A deep copy, so the removals below leave the source as it was.
    auto copy = source.createCopy();

    // Kept apart because matchesFromEnd ignores the property name: a property path among the
    // subtree paths would remove the whole node.
    std::vector<ValueTreePath> propertyPaths, subtreePaths;
    for (const auto& path : excluded)
        (path.hasPropertyName() ? propertyPaths : subtreePaths).push_back(path);

    for (const auto& path : propertyPaths)
        path.removeProperty(copy);
    removeMatchingSubtrees(copy, subtreePaths);
    return copy;
}

} // namespace selvane::vt
