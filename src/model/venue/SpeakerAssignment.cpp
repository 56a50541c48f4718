/*
 * Moves loudspeakers between systems and rewrites the affected counts from the references
 * themselves. One set of templates serves both kinds of system; PerformerSide and SpatialSide
 * supply the collection type and the link accessors. An assignment checks everything first, then
 * writes the counts, and writes the reference last. Because the counts are taken while the old
 * reference is still in place, the loudspeaker being moved is left out of them and added by hand.
 */
#include "model/venue/SpeakerAssignment.h"

#include <algorithm>
#include <optional>

namespace selvane::vt::venue
{

namespace
{
/** What differs between the performer and the spatial side of an assignment. */
struct PerformerSide
{
    using Systems = PerformerSystemsCollectionReader;
    static std::optional<juce::Uuid> get(const LoudspeakerReader& speaker)
    {
        return speaker.getImmersivePerformerSystem();
    }
    // Written without an undo manager, like the counts, so an assignment leaves no undo step.
    static void set(LoudspeakerReader& speaker, const std::optional<juce::Uuid>& system)
    {
        speaker.setImmersivePerformerSystem(system, nullptr);
    }
};

struct SpatialSide
{
    using Systems = SpatialSystemsCollectionReader;
    static std::optional<juce::Uuid> get(const LoudspeakerReader& speaker)
    {
        return speaker.getImmersiveSpatialSystem();
    }
    static void set(LoudspeakerReader& speaker, const std::optional<juce::Uuid>& system)
    {
        speaker.setImmersiveSpatialSystem(system, nullptr);
    }
};

/** Loudspeakers referring to the system, leaving out the tree `except` (when valid). */
template <typename Side>
int countReferences(const LoudspeakersReader& loudspeakers, const juce::Uuid& system,
                    const juce::ValueTree& except = {})
{
    int count = 0;
    // Trees compare by identity, so `except` leaves out one particular node, not others with equal
    // content. The default `except` is an invalid tree, which matches no loudspeaker in the
    // collection.
    for (const auto speaker : loudspeakers)
        if (speaker.getValueTree() != except && Side::get(speaker) == system)
            ++count;
    return count;
}

Count<256> cappedCount(int count)
{
    // Clamps before the Count is built: 300 references are stored as 256.
    return Count<256>(std::clamp(count, 0, Count<256>::max.get()));
}

template <typename SystemReader>
bool hasFreeSlot(const SystemReader& system)
{
    // Relies on the stored count, unlike assign, which counts the references afresh; the two can
    // disagree until a wrong stored count is mended.
    return system.getAssignedSpeakersCount() < system.getMaxSpeakersCount();
}

template <typename Side>
AssignmentResult assign(const LoudspeakersReader& loudspeakers, const typename Side::Systems& systems,
                        const juce::Uuid& loudspeakerUuid, const juce::String& systemText)
{
    auto speaker = loudspeakers.findByUuid(loudspeakerUuid);
    if (!speaker)
        return AssignmentResult::noSpeaker;

    const auto previous = Side::get(*speaker);
    const auto self = speaker->getValueTree();
    // Runs while the loudspeaker still refers to the old system, hence the exclusion of `self`. An
    // old system that is no longer in the collection has no count to write and is passed over.
    auto release = [&]
    {
        if (!previous)
            return;
        if (auto left = systems.findByUuid(*previous))
            left->setAssignedSpeakersCount(cappedCount(countReferences<Side>(loudspeakers, *previous, self)),
                                           nullptr);
    };

    if (systemText.isEmpty())
    {
        release();
        Side::set(*speaker, std::nullopt);
        return AssignmentResult::assigned;
    }

    const juce::Uuid wanted(systemText);
    auto joined = systems.findByUuid(wanted);
    // Returning before any write is what leaves the old assignment whole.
    if (!joined)
        return AssignmentResult::refused;

    const int others = countReferences<Side>(loudspeakers, wanted, self);
    // An empty `previous` never equals `wanted`, so a loudspeaker without a system always has to
    // pass the limit.
    const bool staying = previous == wanted;
    // With a limit of 2 and two others present, a newcomer is refused, but a loudspeaker already
    // in the system stays and the count is written as 3. A limit of 0 refuses every newcomer.
    if (!staying && others >= joined->getMaxSpeakersCount().get())
        return AssignmentResult::refused;

    if (!staying)
        release();
    // The 1 stands for this loudspeaker. Moving from a system shared with one other to a system
    // holding one other writes 1 for the old system and 2 for the new.
    joined->setAssignedSpeakersCount(cappedCount(others + 1), nullptr);
    Side::set(*speaker, wanted);
    return AssignmentResult::assigned;
}

template <typename Side>
void recount(const LoudspeakersReader& loudspeakers, const typename Side::Systems& systems,
             const juce::Uuid& uuid)
{
    // Nothing is excluded here, so the removal or link change has to be done before the call, or
    // the loudspeaker is still counted.
    if (auto system = systems.findByUuid(uuid))
        system->setAssignedSpeakersCount(cappedCount(countReferences<Side>(loudspeakers, uuid)), nullptr);
}
} // namespace

bool hasFreeSpeakerSlot(const PerformerSystemReader& system)
{
    return hasFreeSlot(system);
}

bool hasFreeSpeakerSlot(const SpatialSystemReader& system)
{
    return hasFreeSlot(system);
}

AssignmentResult assignPerformerSystem(const LoudspeakersReader& loudspeakers,
                                       const PerformerSystemsCollectionReader& systems,
                                       const juce::Uuid& loudspeaker, const juce::String& systemText)
{
    return assign<PerformerSide>(loudspeakers, systems, loudspeaker, systemText);
}

AssignmentResult assignSpatialSystem(const LoudspeakersReader& loudspeakers,
                                     const SpatialSystemsCollectionReader& systems,
                                     const juce::Uuid& loudspeaker, const juce::String& systemText)
{
    return assign<SpatialSide>(loudspeakers, systems, loudspeaker, systemText);
}

void recountPerformerSystem(const LoudspeakersReader& loudspeakers,
                            const PerformerSystemsCollectionReader& systems, const juce::Uuid& system)
{
    recount<PerformerSide>(loudspeakers, systems, system);
}

void recountSpatialSystem(const LoudspeakersReader& loudspeakers,
                          const SpatialSystemsCollectionReader& systems, const juce::Uuid& system)
{
    recount<SpatialSide>(loudspeakers, systems, system);
}

int countPerformerReferences(const LoudspeakersReader& loudspeakers, const juce::Uuid& system)
{
    // Not capped, so it can exceed the 256 at which the stored count stops.
    return countReferences<PerformerSide>(loudspeakers, system);
}

int countSpatialReferences(const LoudspeakersReader& loudspeakers, const juce::Uuid& system)
{
    return countReferences<SpatialSide>(loudspeakers, system);
}

} // namespace selvane::vt::venue
