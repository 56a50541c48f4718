#include "osc/handlers/immersive/SourceOSCIdMap.h"

namespace selvane::osc
{

using vt::immersive::SourceReader;

SourceOSCIdMap::SourceOSCIdMap(const vt::immersive::SourcesReader& sourcesToFollow)
    : sources(sourcesToFollow)
{
    for (const auto& source : sources)
        addSource(source.getValueTree());
    sources.addListener(this);
}

SourceOSCIdMap::~SourceOSCIdMap()
{
    sources.removeListener(this);
}

std::optional<SourceReader> SourceOSCIdMap::find(int oscId) const
{
    const auto collection = sources.getValueTree();
    const auto [first, last] = idToSource.equal_range(oscId);
    for (auto entry = first; entry != last; ++entry)
        if (entry->second.getParent() == collection)
            return SourceReader(entry->second);
    return std::nullopt;
}

void SourceOSCIdMap::addSource(const juce::ValueTree& tree)
{
    if (tree.getType() != vt::types::SOURCE || tree.getParent() != sources.getValueTree())
        return;
    const SourceReader source(tree);
    const auto oscId = source.getOscId();
    if (!oscId)
        return;
    idToSource.emplace(*oscId, tree); // after any entries with the same id
    uuidToId.emplace(source.getUuid(), *oscId);
}

void SourceOSCIdMap::propertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != ids::SOURCE::oscId || tree.getType() != vt::types::SOURCE)
        return;
    forget(tree);
    addSource(tree);
}

void SourceOSCIdMap::childAdded(juce::ValueTree& child)
{
    addSource(child);
}

void SourceOSCIdMap::childRemoved(juce::ValueTree& child, int)
{
    if (child.getType() != vt::types::SOURCE)
        return;
    forget(child);
}

bool SourceOSCIdMap::removeEntries(int oscId, const juce::ValueTree& tree)
{
    bool removed = false;
    const auto [first, last] = idToSource.equal_range(oscId);
    for (auto entry = first; entry != last;)
    {
        if (entry->second == tree)
        {
            entry = idToSource.erase(entry);
            removed = true;
        }
        else
            ++entry;
    }
    return removed;
}

void SourceOSCIdMap::forget(const juce::ValueTree& tree)
{
    bool removed = false;
    if (const auto record = uuidToId.find(SourceReader(tree).getUuid()); record != uuidToId.end())
    {
        removed = removeEntries(record->second, tree);
        uuidToId.erase(record);
    }
    if (removed)
        return;

    // Not where its uuid's record says: the uuid is shared with another source (a damaged
    // show) or has changed. Look through the whole index.
    for (auto entry = idToSource.begin(); entry != idToSource.end();)
    {
        if (entry->second == tree)
            entry = idToSource.erase(entry);
        else
            ++entry;
    }
}

} // namespace selvane::osc
