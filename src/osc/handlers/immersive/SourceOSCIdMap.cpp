/*
 * Keeps the index in step with the collection by tying each entry to the lifetime of a Filing. The
 * child list makes and drops these objects as it follows the tree, and a changed "oscId" replaces
 * one.
 */
#include "osc/handlers/immersive/SourceOSCIdMap.h"

namespace selvane::osc
{

using vt::immersive::SourceReader;

// Multimap iterators stay valid while other entries come and go, so the destructor can erase
// exactly this entry, even among equal ids.
SourceOSCIdMap::Filing::Filing(Index& indexToUse, int oscId, const juce::ValueTree& tree)
    : index(indexToUse)
    , entry(index.emplace(oscId, tree)) // after any entries with the same id
{
}

SourceOSCIdMap::Filing::~Filing()
{
    index.erase(entry);
}

// The list must stay declared after idToSource: it files into the index while being built, and its
// filings erase from the index when destroyed.
SourceOSCIdMap::SourceOSCIdMap(const vt::immersive::SourcesReader& sourcesToFollow)
    : filings(sourcesToFollow.getValueTree(), vt::types::SOURCE,
              {.make = [this](const juce::ValueTree& tree) { return file(tree); },
               .propertyChanged =
                   [this](auto& entry, const juce::Identifier& property)
               {
                   if (property != ids::SOURCE::oscId)
                       return;
                   // The old entry goes first, so the source is never filed twice. If the id was
                   // removed, file returns null and the source stays unfiled.
                   entry.object.reset();
                   entry.object = file(entry.tree);
               }})
{
}

std::unique_ptr<SourceOSCIdMap::Filing> SourceOSCIdMap::file(const juce::ValueTree& tree)
{
    const auto oscId = SourceReader(tree).getOscId();
    if (!oscId)
        return nullptr;
    return std::make_unique<Filing>(idToSource, *oscId, tree);
}

std::optional<SourceReader> SourceOSCIdMap::find(int oscId) const
{
    const auto& collection = filings.getCollection();
    const auto [first, last] = idToSource.equal_range(oscId);
    for (auto entry = first; entry != last; ++entry)
        if (entry->second.getParent() == collection)
            return SourceReader(entry->second);
    return std::nullopt;
}

} // namespace selvane::osc
