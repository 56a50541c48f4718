#pragma once

// What a system's kind decides: how many loudspeakers it may be assigned, the fades a new system
// starts with, and which kinds a venue refuses (a second spatial main system, a second sub).

#include "model/venue/SystemReaders.h"

namespace selvane::vt::venue
{

/** The per-axis fades of a system, as the page knows them. */
using FadeProperties = FadeSettings;

/** The most loudspeakers a system of the kind may be assigned; 256 for kinds without a limit of
    their own. */
Count<256> getMaxAssignableSpeakers(PerformerSystemKind kind);
Count<256> getMaxAssignableSpeakers(SpatialSystemKind kind);

/** Appends a new performer system of the kind: new uuid, no name, nothing assigned, the kind's
    limit, no fades (except fade in/out on every axis for "Performer-Precedence"), size 1. Every
    kind is accepted, any number of times. */
PerformerSystemReader createPerformerSystem(PerformerSystemsCollectionReader& systems,
                                            PerformerSystemKind kind);

/** Appends a new spatial system of the kind, as createPerformerSystem does (no kind has fades),
    unless the kind is refused: "Spatial-Main" always (a venue has its one main system from the
    start), "Spatial-Sub" while the collection holds one. Empty when refused. */
std::optional<SpatialSystemReader> createSpatialSystem(SpatialSystemsCollectionReader& systems,
                                                       SpatialSystemKind kind);

/** The 21 fade properties of a system tree; a missing flag reads false, a missing number 0. */
FadeProperties readFadeProperties(const juce::ValueTree& systemTree);

/** The kind of value a fade property holds. */
enum class FadePropertyKind
{
    flag,  ///< "fade-in-out", "lower-enabled", "upper-enabled" of each axis
    number ///< the start and stop values of each axis
};

/** The kind of the fade property of that name, or empty for any other name (such as "type",
    "uuid" or the speaker counts, which no fade setter may write). */
std::optional<FadePropertyKind> getFadePropertyKind(const juce::Identifier& property);

} // namespace selvane::vt::venue
