#pragma once

// The SNAPSHOTS_LIST tree: the stored snapshots of the four snapshot sections ("input",
// "output", "venue", "immersive"), one SNAPSHOT item per snapshot file, and the name of the
// snapshot of each section that was applied last.

#include "model/vt/Framework.h"

#include <functional>

namespace selvane::vt
{

/** The names of the snapshot sections, as the program uses them everywhere. */
namespace sections
{
inline const juce::String input{"input"};
inline const juce::String output{"output"};
inline const juce::String venue{"venue"};
inline const juce::String immersive{"immersive"};
} // namespace sections

namespace dtos
{
/** The data a snapshot entry is filled from. */
struct Snapshot
{
    juce::Uuid uuid;
    juce::String name;
    float transitionTime = 0.0f; ///< seconds
};
} // namespace dtos

/** SNAPSHOT: "name" empty, "transitionTime_s" 0; no children. */
class SnapshotType : public TypeNode<dtos::Snapshot>
{
public:
    SnapshotType()
        : TypeNode(types::SNAPSHOT)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** Reader of one SNAPSHOT entry. */
class SnapshotReader : public Reader<SnapshotType>
{
public:
    using Reader::Reader;

    juce::Uuid getUuid() const;
    juce::String getName() const;
    /** Seconds; 0 when missing or unreadable. */
    float getTransitionTime() const;
    void setTransitionTime(float seconds, juce::UndoManager* undoManager);
    /** As setTransitionTime, without an undo manager and without telling `excluded`: for the
        one who adopts a value from elsewhere and must not take it for someone else's change. */
    void setTransitionTimeExcludingListener(float seconds, juce::ValueTree::Listener* excluded);

    /** Writes uuid, name and transitionTime_s. */
    void setFromDto(const dtos::Snapshot& dto, juce::UndoManager* undoManager = nullptr);
};

/** The snapshot entries of one section. */
using SnapshotsReader = UuidCollectionReader<SnapshotReader>;

/** Names the SNAPSHOTS_LIST tree for its reader; the tree is built by
    createDefaultSnapshotsListTree. */
struct SnapshotsListType
{
};

/** A new SNAPSHOTS_LIST tree: the four empty collections "INPUT_SNAPSHOTS",
    "OUTPUT_SNAPSHOTS", "VENUE_SNAPSHOTS" and "IMMERSIVE_SNAPSHOTS", in this order. */
juce::ValueTree createDefaultSnapshotsListTree();

/** Reader of a SNAPSHOTS_LIST tree; the default constructor makes a new default tree. */
class SnapshotsListReader : public Reader<SnapshotsListType>
{
public:
    using SectionFunction = std::function<void(const juce::String& section, SnapshotsReader snapshots)>;

    SnapshotsListReader();
    explicit SnapshotsListReader(juce::ValueTree tree);

    /** The collections of the sections; a missing one is a contract failure. */
    SnapshotsReader getInputSnapshots() const;
    SnapshotsReader getOutputSnapshots() const;
    SnapshotsReader getVenueSnapshots() const;
    SnapshotsReader getImmersiveSnapshots() const;

    /** The name of the snapshot last applied in the section; empty when none was. */
    juce::String getLastLoadedInputSnapshot() const;
    juce::String getLastLoadedOutputSnapshot() const;
    juce::String getLastLoadedVenueSnapshot() const;
    juce::String getLastLoadedImmersiveSnapshot() const;
    void setLastLoadedInputSnapshot(const juce::String& name, juce::UndoManager* undoManager);
    void setLastLoadedOutputSnapshot(const juce::String& name, juce::UndoManager* undoManager);
    void setLastLoadedVenueSnapshot(const juce::String& name, juce::UndoManager* undoManager);
    void setLastLoadedImmersiveSnapshot(const juce::String& name, juce::UndoManager* undoManager);

    /** Calls the function with "input", "output", "venue" and "immersive", in this order, each
        time with a new reader of that section's collection. */
    void forEachSection(SectionFunction function) const;
};

} // namespace selvane::vt
