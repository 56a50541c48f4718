#pragma once

#include "model/immersive/SourceReader.h"

namespace selvane::vt
{
/** The name of the sources array in the page's documents. */
inline const juce::String sources_json_name{"sources"};
} // namespace selvane::vt

namespace selvane::vt::immersive
{

/** The "SOURCES" collection of an IMMERSIVE tree. */
class SourcesReader : public UuidCollectionReader<SourceReader>,
                      public JsonableCollection<sources_json_name, SourcesReader>
{
public:
    /** Follows the collection: every property change below it, and its items being added,
        removed and moved (each of these followed by `changed`). */
    class Listener : public TreeChangeListener
    {
    };

    using UuidCollectionReader::UuidCollectionReader;

    /** A reader over a new empty "SOURCES" collection that belongs to no show. */
    SourcesReader();

    /** Appends a new source (the new-source record) with the next free OSC id. */
    SourceReader addSource();
    /** As addSource, at the position. */
    SourceReader addSourceWithPosition(Vec3 position);
    /** Appends a source filled from the record, with the record's OSC id as it is. */
    SourceReader addSourceFromDto(const dtos::immersive::SourceDto& dto);

    /** The lowest positive number that no source controlled by OSC holds as its OSC id. Sources
        under plug-in or tracking control do not hold theirs; a source whose control text is
        unknown keeps its number, so that no two sources that may answer OSC share one. */
    int getNextFreeOscId() const;

    std::optional<SourceReader> findByUuid(const juce::Uuid& uuid) const;
    /** Removes the first source with the uuid; false when there is none. */
    bool removeSource(const juce::Uuid& uuid);

    /** Empties every source input above the input count and writes back (without an undo
        manager) the inputs of the sources that changed. A source whose layout text is unknown
        is skipped with a WARNING line, its inputs untouched. */
    void clearInputsAbove(int numInputChannels);
};

} // namespace selvane::vt::immersive
