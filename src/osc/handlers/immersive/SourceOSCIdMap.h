#pragma once

#include "model/immersive/SourcesReader.h"
#include "model/vt/ChildObjectList.h"

#include <map>
#include <optional>

namespace selvane::osc
{

/** An index from "oscId" to SOURCE tree that follows the sources collection, so that actions
    by id need no walk through the collection. A source is filed at most once, under its
    current "oscId", and only while that holds a value; sources sharing an id keep the order
    in which they were filed (a changed id files the source anew, after the others). Message
    thread only. */
class SourceOSCIdMap
{
public:
    /** Files every source of the collection in collection order, then follows it. */
    explicit SourceOSCIdMap(const vt::immersive::SourcesReader& sourcesToFollow);
    SourceOSCIdMap(const SourceOSCIdMap&) = delete;
    SourceOSCIdMap& operator=(const SourceOSCIdMap&) = delete;

    /** The first-filed source with the id that is still in the collection, or empty. */
    std::optional<vt::immersive::SourceReader> find(int oscId) const;

private:
    using Index = std::multimap<int, juce::ValueTree>;

    /** A source's entry in the index, for as long as this object lives. */
    class Filing
    {
    public:
        Filing(Index& index, int oscId, const juce::ValueTree& tree);
        ~Filing();
        Filing(const Filing&) = delete;
        Filing& operator=(const Filing&) = delete;

    private:
        Index& index;
        Index::iterator entry;
    };

    /** The filing of a source under its "oscId"; none for a source without one. */
    std::unique_ptr<Filing> file(const juce::ValueTree& tree);

    Index idToSource;
    vt::ChildObjectList<Filing> filings;
};

} // namespace selvane::osc
