/*
 * Builds the SNAPSHOTS_LIST tree and gives access to it: the list reader finds a section's
 * collection by its id, and that collection's readers reach the single entries. The readers
 * declared here add no state of their own; what they read and write lives in the tree's nodes. The
 * last applied name of each section is a property of the list node itself, beside the collections,
 * and not part of them.
 */
#include "model/snapshotlist/SnapshotsList.h"

#include <cmath>

namespace selvane::vt
{

void SnapshotType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    // Set without an undo manager, so filling in a new entry leaves no step to undo.
    tree.setProperty(ids::SNAPSHOT::name, toVar(juce::String()), nullptr);
    tree.setProperty(ids::SNAPSHOT::transitionTime_s, toVar(0.0), nullptr);
}

juce::Uuid SnapshotReader::getUuid() const
{
    return getProperty<juce::Uuid>(ids::_special::uuid);
}

juce::String SnapshotReader::getName() const
{
    return getProperty<juce::String>(ids::SNAPSHOT::name);
}

float SnapshotReader::getTransitionTime() const
{
    return getProperty<float>(ids::SNAPSHOT::transitionTime_s);
}

void SnapshotReader::setTransitionTime(float seconds, juce::UndoManager* undoManager)
{
    setProperty(ids::SNAPSHOT::transitionTime_s, seconds, undoManager);
}

void SnapshotReader::setTransitionTimeExcludingListener(float seconds, juce::ValueTree::Listener* excluded)
{
    auto tree = getValueTree();
    // A NaN or infinite time is dropped silently and the stored time stays; an invalid tree has no
    // node to write to.
    if (!tree.isValid() || !std::isfinite(seconds))
        return;
    // Goes to the tree directly, so the float has to be turned into its stored form here.
    // Listeners other than the excluded one are still told of the change.
    tree.setPropertyExcludingListener(excluded, ids::SNAPSHOT::transitionTime_s,
                                      ValueForm<float>::toVar(seconds), nullptr);
}

void SnapshotReader::setFromDto(const dtos::Snapshot& dto, juce::UndoManager* undoManager)
{
    // These are separate writes, uuid first, so a listener told of one of them may still read the
    // old values of those that follow.
    setUuid(dto.uuid, undoManager);
    setProperty(ids::SNAPSHOT::name, dto.name, undoManager);
    setTransitionTime(dto.transitionTime, undoManager);
}

juce::ValueTree createDefaultSnapshotsListTree()
{
    auto tree = createVersionedTree(types::SNAPSHOTS_LIST);
    // The getters of the list reader look for exactly these ids, so a section added there needs
    // its collection here too. The loop runs over pointers because an initializer list cannot hold
    // references.
    for (const auto* id : {&collections::INPUT_SNAPSHOTS, &collections::OUTPUT_SNAPSHOTS,
                           &collections::VENUE_SNAPSHOTS, &collections::IMMERSIVE_SNAPSHOTS})
        tree.appendChild(createTree(UuidCollection(*id)), nullptr);
    // No last applied names are set, so they read as empty until a setter stores one.
    return tree;
}

SnapshotsListReader::SnapshotsListReader()
    : Reader(createDefaultSnapshotsListTree())
{
}

// A ValueTree is a handle to a shared node, so the reader works on the caller's tree, not on a
// copy of it.
SnapshotsListReader::SnapshotsListReader(juce::ValueTree tree)
    : Reader(std::move(tree))
{
}

// The collection is looked up anew on each call, so the result fits the tree as it is now. A
// reader kept from an earlier call stays with the collection it was given, even if the list has
// since received another.
SnapshotsReader SnapshotsListReader::getInputSnapshots() const
{
    return SnapshotsReader(findUuidCollection(getValueTree(), collections::INPUT_SNAPSHOTS));
}

SnapshotsReader SnapshotsListReader::getOutputSnapshots() const
{
    return SnapshotsReader(findUuidCollection(getValueTree(), collections::OUTPUT_SNAPSHOTS));
}

SnapshotsReader SnapshotsListReader::getVenueSnapshots() const
{
    return SnapshotsReader(findUuidCollection(getValueTree(), collections::VENUE_SNAPSHOTS));
}

SnapshotsReader SnapshotsListReader::getImmersiveSnapshots() const
{
    return SnapshotsReader(findUuidCollection(getValueTree(), collections::IMMERSIVE_SNAPSHOTS));
}

// Read from the list node, so it works without touching the section's collection.
juce::String SnapshotsListReader::getLastLoadedInputSnapshot() const
{
    return getProperty<juce::String>(ids::SNAPSHOTS_LIST::lastLoadedInputSnapshot);
}

juce::String SnapshotsListReader::getLastLoadedOutputSnapshot() const
{
    return getProperty<juce::String>(ids::SNAPSHOTS_LIST::lastLoadedOutputSnapshot);
}

juce::String SnapshotsListReader::getLastLoadedVenueSnapshot() const
{
    return getProperty<juce::String>(ids::SNAPSHOTS_LIST::lastLoadedVenueSnapshot);
}

juce::String SnapshotsListReader::getLastLoadedImmersiveSnapshot() const
{
    return getProperty<juce::String>(ids::SNAPSHOTS_LIST::lastLoadedImmersiveSnapshot);
}

// Stores the name as plain text, without checking that the section holds a snapshot of that name;
// it is no link to an entry.
void SnapshotsListReader::setLastLoadedInputSnapshot(const juce::String& name, juce::UndoManager* undoManager)
{
    setProperty(ids::SNAPSHOTS_LIST::lastLoadedInputSnapshot, name, undoManager);
}

void SnapshotsListReader::setLastLoadedOutputSnapshot(const juce::String& name,
                                                      juce::UndoManager* undoManager)
{
    setProperty(ids::SNAPSHOTS_LIST::lastLoadedOutputSnapshot, name, undoManager);
}

void SnapshotsListReader::setLastLoadedVenueSnapshot(const juce::String& name, juce::UndoManager* undoManager)
{
    setProperty(ids::SNAPSHOTS_LIST::lastLoadedVenueSnapshot, name, undoManager);
}

void SnapshotsListReader::setLastLoadedImmersiveSnapshot(const juce::String& name,
                                                         juce::UndoManager* undoManager)
{
    setProperty(ids::SNAPSHOTS_LIST::lastLoadedImmersiveSnapshot, name, undoManager);
}

// Each collection is looked up just before its call, so the function sees what it changed itself
// in an earlier section. A missing collection therefore shows only when its turn comes, after the
// sections before it were handled. An empty function throws std::bad_function_call at the first
// section.
void SnapshotsListReader::forEachSection(SectionFunction function) const
{
    function(sections::input, getInputSnapshots());
    function(sections::output, getOutputSnapshots());
    function(sections::venue, getVenueSnapshots());
    function(sections::immersive, getImmersiveSnapshots());
}

} // namespace selvane::vt
