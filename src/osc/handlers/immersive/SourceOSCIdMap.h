#pragma once

#include "model/immersive/SourcesReader.h"

#include <map>
#include <optional>

namespace selvane::osc
{

/** An index from "oscId" to SOURCE tree that follows the sources collection, so that actions
    by id need no walk through the collection. A source is filed at most once, under its
    current "oscId", and only while that holds a value; sources sharing an id keep the order
    in which they were filed. Message thread only. */
class SourceOSCIdMap : public vt::immersive::SourcesReader::Listener
{
public:
    /** Files every source of the collection in collection order, then follows it. */
    explicit SourceOSCIdMap(const vt::immersive::SourcesReader& sourcesToFollow);
    ~SourceOSCIdMap() override;
    SourceOSCIdMap(const SourceOSCIdMap&) = delete;
    SourceOSCIdMap& operator=(const SourceOSCIdMap&) = delete;

    /** The first-filed source with the id that is still in the collection, or empty. */
    std::optional<vt::immersive::SourceReader> find(int oscId) const;

    /** Files a source of the collection under its "oscId" (after any with the same id);
        ignores trees that are no SOURCE of this collection and sources without an id. */
    void addSource(const juce::ValueTree& tree);

    void propertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void childAdded(juce::ValueTree& child) override;
    void childRemoved(juce::ValueTree& child, int formerIndex) override;

private:
    /** Erases every entry of the id that holds this very tree; true when one was erased. */
    bool removeEntries(int oscId, const juce::ValueTree& tree);
    /** Takes the source out of the index. */
    void forget(const juce::ValueTree& tree);

    vt::immersive::SourcesReader sources;
    std::multimap<int, juce::ValueTree> idToSource;
    /** The id each filed source is filed under, by its uuid. */
    std::map<juce::Uuid, int> uuidToId;
};

} // namespace selvane::osc
