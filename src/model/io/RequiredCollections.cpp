/*
 * Checks trees against one table of the collections that item readers depend on. One function
 * walks down a whole tree and describes the first gap it meets; the other looks upward from a
 * single node to tell whether its item depends on it. Both go through the same rows, so a new row
 * takes effect in both.
 */
#include "model/io/RequiredCollections.h"

#include "model/vocabulary/Vocabulary.h"

#include <array>
#include <vector>

namespace selvane::vt::io
{

namespace
{

/** For each item type, a child collection, by type and "id", that its reader looks up. */
struct RequiredCollection
{
    const juce::Identifier* itemType;
    const juce::Identifier* holderType; ///< the item itself when null, else its first child of this type
    const juce::Identifier* collectionType;
    const juce::String* collectionId;
};

// An item type may have several rows, as OUTPUT_CHANNEL does, so a search must not stop at the
// first row that matches the type.
const std::array<RequiredCollection, 5>& requiredCollections()
{
    static const std::array<RequiredCollection, 5> table{{
        {&types::INPUT_CHANNEL, &types::EQ, &types::_special::INDEXED_COLLECTION, &collections::EQ_BANDS},
        {&types::OUTPUT_CHANNEL, &types::EQ, &types::_special::INDEXED_COLLECTION, &collections::EQ_BANDS},
        {&types::OUTPUT_CHANNEL, nullptr, &types::_special::UUID_COLLECTION, &collections::DIRECT_INPUTS},
        {&types::VENUELAYER, nullptr, &types::_special::INDEXED_COLLECTION, &collections::POINTS},
        {&types::CUSTOM_OSC_MODULE, nullptr, &types::_special::UUID_COLLECTION,
         &collections::CUSTOM_OSC_MODULE_TRANSLATIONS},
    }};
    return table;
}

} // namespace

std::optional<juce::String> findMissingCollection(const juce::ValueTree& stored)
{
    std::vector<juce::ValueTree> toVisit{stored};
    while (!toVisit.empty())
    {
        // Takes the newest entry, so later siblings are visited before earlier ones: when two
        // siblings both have a gap, the later one is reported.
        const auto node = toVisit.back();
        toVisit.pop_back();

        for (const auto& required : requiredCollections())
        {
            if (node.getType() != *required.itemType)
                continue;
            const auto holder =
                required.holderType == nullptr ? node : node.getChildWithName(*required.holderType);
            // A missing holder is an invalid tree, whose lookup gives an invalid child, so a
            // missing EQ is reported as a missing collection. The first child with the id decides:
            // if its type is wrong, a later match does not count.
            const auto collection = holder.getChildWithProperty(ids::_special::id, *required.collectionId);
            if (!collection.isValid() || collection.getType() != *required.collectionType)
                return node.getType().toString() + " " + node[ids::_special::uuid].toString() +
                       " lacks its " + required.collectionType->toString() + " \"" + *required.collectionId +
                       "\"";
        }

        for (const auto& child : node)
            toVisit.push_back(child);
    }
    return std::nullopt;
}

bool isRequiredPart(const juce::ValueTree& node)
{
    const auto parent = node.getParent();
    for (const auto& required : requiredCollections())
    {
        // The holder counts by its type and parent alone, whether or not it contains the
        // collection at present.
        if (required.holderType != nullptr && node.getType() == *required.holderType &&
            parent.getType() == *required.itemType)
            return true;

        // Finds the item one level up, or two when a holder lies between: for EQ_BANDS the parent
        // is EQ and the item its INPUT_CHANNEL. Under another parent the item stays invalid and
        // the row cannot match.
        const auto item = required.holderType == nullptr             ? parent
                          : parent.getType() == *required.holderType ? parent.getParent()
                                                                     : juce::ValueTree();
        if (item.isValid() && item.getType() == *required.itemType &&
            node.getType() == *required.collectionType &&
            node[ids::_special::id].toString() == *required.collectionId)
            return true;
    }
    return false;
}

} // namespace selvane::vt::io
