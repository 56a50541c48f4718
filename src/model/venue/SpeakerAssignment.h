#pragma once

// Which system each loudspeaker belongs to, and the count each system keeps of its loudspeakers.
//
// The rule: a system's "assignedSpeakersCount" is the number of loudspeakers of the venue whose
// reference of that kind ("immersivePerformerSystem" or "immersiveSpatialSystem") names it,
// capped at 256. Every change of an assignment writes the counts of the systems it touches as
// counted from the loudspeakers, so a count cannot drift from the references (nor go below 0),
// whatever order of changes, refusals and removals came before, and a count that a file or the
// Core brought in wrong is mended when its system is next touched. A refused assignment (the
// system is full, of a disabled kind, or not there) changes nothing: the loudspeaker keeps the
// system it had.

#include "model/venue/LoudspeakerTree.h"
#include "model/venue/SystemReaders.h"

namespace selvane::vt::venue
{

/** True when the system's count is below its limit (a limit of 0 never accepts one). */
bool hasFreeSpeakerSlot(const PerformerSystemReader& system);
bool hasFreeSpeakerSlot(const SpatialSystemReader& system);

/** The outcome of a reassignment. */
enum class AssignmentResult
{
    assigned, ///< the loudspeaker now belongs to the system (or to none, for an empty text)
    refused,  ///< nothing changed: the system is full or not in the collection
    noSpeaker ///< nothing changed: no loudspeaker carries that uuid
};

/** Moves the loudspeaker to the performer system named by `systemText` (any form juce::Uuid
    reads), or out of its performer system for the empty text. Writes, in this order, the count
    of the system it leaves, the count of the system it joins, then its reference. Moving to the
    system it already has always succeeds. */
AssignmentResult assignPerformerSystem(const LoudspeakersReader& loudspeakers,
                                       const PerformerSystemsCollectionReader& systems,
                                       const juce::Uuid& loudspeaker, const juce::String& systemText);

/** The same for the spatial system. */
AssignmentResult assignSpatialSystem(const LoudspeakersReader& loudspeakers,
                                     const SpatialSystemsCollectionReader& systems,
                                     const juce::Uuid& loudspeaker, const juce::String& systemText);

/** Sets the system's count to the number of loudspeakers that refer to it; nothing when the
    collection has no such system. Called for the systems of a loudspeaker that was removed. */
void recountPerformerSystem(const LoudspeakersReader& loudspeakers,
                            const PerformerSystemsCollectionReader& systems, const juce::Uuid& system);
void recountSpatialSystem(const LoudspeakersReader& loudspeakers,
                          const SpatialSystemsCollectionReader& systems, const juce::Uuid& system);

/** The number of loudspeakers whose performer (or spatial) reference names the system. */
int countPerformerReferences(const LoudspeakersReader& loudspeakers, const juce::Uuid& system);
int countSpatialReferences(const LoudspeakersReader& loudspeakers, const juce::Uuid& system);

} // namespace selvane::vt::venue
