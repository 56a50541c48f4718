/*
 * Names the kinds of node in the show tree in two vocabularies: identifiers for a node's type and
 * strings for the id that a collection node carries as a property. An item is recognised by its
 * type alone, a collection by its type and its id together. Both kinds of text are matched exactly
 * and with case, so changing one makes trees stored under the old text unrecognisable. The
 * constants live as long as the program, which ChildObjectList relies on: it keeps its child type
 * by reference, so it must be given one of these and not a temporary.
 */
#pragma once

// Tree types and collection ids of the show model. Code never spells these texts where it uses
// them; it uses the constants. A constant's name is its text.

#include <juce_core/juce_core.h>

namespace selvane::vt::types
{

namespace _special
{
// Collections share these types, so hasType cannot tell one collection from another; the "id"
// property does. A layer's points, for example, are an indexed collection whose id is "POINTS".
inline const juce::Identifier UUID_COLLECTION{"UUID_COLLECTION"};
inline const juce::Identifier INDEXED_COLLECTION{"INDEXED_COLLECTION"};
} // namespace _special

inline const juce::Identifier CUSTOM_OSC_MODULE{"CUSTOM_OSC_MODULE"};
inline const juce::Identifier CUSTOM_OSC_MODULE_TRANSLATION{"CUSTOM_OSC_MODULE_TRANSLATION"};
inline const juce::Identifier MainOSC{"MainOSC"};
inline const juce::Identifier OSC{"OSC"};
inline const juce::Identifier AUDIO_HARDWARE{"AUDIO_HARDWARE"};
inline const juce::Identifier AUDIO_TEST{"AUDIO_TEST"};
inline const juce::Identifier MAIN_CONFIG{"MAIN_CONFIG"};
inline const juce::Identifier SHOW{"SHOW"};
inline const juce::Identifier SNAPSHOTS_LIST{"SNAPSHOTS_LIST"};
// One type stands against four snapshot collection ids below, so the type alone does not say which
// kind of snapshot a tree is.
inline const juce::Identifier SNAPSHOT{"SNAPSHOT"};
inline const juce::Identifier CHANNEL_SETTINGS{"CHANNEL_SETTINGS"};
inline const juce::Identifier COMPRESSOR{"COMPRESSOR"};
inline const juce::Identifier EXPANDER{"EXPANDER"};
inline const juce::Identifier DYNAMICS{"DYNAMICS"};
inline const juce::Identifier EQ{"EQ"};
inline const juce::Identifier EQ_BAND{"EQ_BAND"};
inline const juce::Identifier INPUT_CHANNEL{"INPUT_CHANNEL"};
inline const juce::Identifier OUTPUT_CHANNEL{"OUTPUT_CHANNEL"};
inline const juce::Identifier DIRECT_INPUT{"DIRECT_INPUT"};
inline const juce::Identifier CHANNELS{"CHANNELS"};
inline const juce::Identifier IMMERSIVE_SETTINGS{"IMMERSIVE_SETTINGS"};
inline const juce::Identifier BOUNDARIES{"BOUNDARIES"};
inline const juce::Identifier VENUELAYER{"VENUELAYER"};
inline const juce::Identifier POLYGON{"POLYGON"};
inline const juce::Identifier POINT{"POINT"};
inline const juce::Identifier PERFORMER_SYSTEM{"PERFORMER_SYSTEM"};
inline const juce::Identifier SPATIAL_SYSTEM{"SPATIAL_SYSTEM"};
// The group ids::VENUE_SYSTEMS does not describe this tree: its fade names belong to the
// PERFORMER_SYSTEM and SPATIAL_SYSTEM trees.
inline const juce::Identifier VENUE_SYSTEMS{"VENUE_SYSTEMS"};
inline const juce::Identifier LOUDSPEAKER{"LOUDSPEAKER"};
inline const juce::Identifier MICROPHONE{"MICROPHONE"};
inline const juce::Identifier VENUE_MODEL{"VENUE_MODEL"};
inline const juce::Identifier VENUE{"VENUE"};
inline const juce::Identifier SOURCE{"SOURCE"};
inline const juce::Identifier IMMERSIVE{"IMMERSIVE"};

} // namespace selvane::vt::types

// Collection ids: the "id" property of a collection tree (see vt/CollectionReaders.h). They are
// texts, not identifiers, because they are property values.
namespace selvane::vt::collections
{

inline const juce::String CUSTOM_OSC_MODULES{"CUSTOM_OSC_MODULES"};
inline const juce::String CUSTOM_OSC_MODULE_TRANSLATIONS{"CUSTOM_OSC_MODULE_TRANSLATIONS"};
inline const juce::String INPUT_SNAPSHOTS{"INPUT_SNAPSHOTS"};
inline const juce::String OUTPUT_SNAPSHOTS{"OUTPUT_SNAPSHOTS"};
inline const juce::String VENUE_SNAPSHOTS{"VENUE_SNAPSHOTS"};
inline const juce::String IMMERSIVE_SNAPSHOTS{"IMMERSIVE_SNAPSHOTS"};
inline const juce::String EQ_BANDS{"EQ_BANDS"};
inline const juce::String INPUT_CHANNELS{"INPUT_CHANNELS"};
inline const juce::String OUTPUT_CHANNELS{"OUTPUT_CHANNELS"};
inline const juce::String DIRECT_INPUTS{"DIRECT_INPUTS"};
inline const juce::String VENUELAYERS{"VENUELAYERS"};
// Not unique in the show: each new layer gets its own POINTS collection, so look for it below the
// layer in question and not from the root.
inline const juce::String POINTS{"POINTS"};
inline const juce::String PERFORMER_SYSTEMS{"PERFORMER_SYSTEMS"};
inline const juce::String SPATIAL_SYSTEMS{"SPATIAL_SYSTEMS"};
inline const juce::String LOUDSPEAKERS{"LOUDSPEAKERS"};
inline const juce::String MICROPHONES{"MICROPHONES"};
inline const juce::String SOURCES{"SOURCES"};

} // namespace selvane::vt::collections
