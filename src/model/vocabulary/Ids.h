/*
 * Gives the property texts of the stored trees one shared juce::Identifier each per group, so that
 * a mistyped name fails to compile instead of silently reading a property that does not exist.
 * Identifiers with equal text compare equal, whichever group they come from, so the compiler
 * cannot notice a constant taken from the wrong group; it works until the two texts differ.
 * Comparison is case-sensitive. The constants are inline, so the whole program shares one object
 * for each, and a global defined after including this header can use them in its initialiser.
 */
#pragma once

// Property names of the show model, one namespace per tree type. A constant's name is its text
// with every "-" written as "_". The same text appears in several groups ("name", "gain_dB"):
// code uses the constant of the tree type it works on. SOURCE trees spell the decibel suffix
// "_db" while every other type spells "_dB"; both are part of the stored format.

#include <juce_core/juce_core.h>

namespace selvane::ids
{

/** Properties that the framework itself writes. */
namespace _special
{
// These names sit beside the properties of the tree's own type on the same node, so a type's group
// must not reuse one of these texts for another meaning. VenueLayerType, for example, writes
// "uuid" from here next to "name" and "colour" from VENUELAYER.
inline const juce::Identifier treeVersion{"treeVersion"}; ///< on every tree the framework creates
inline const juce::Identifier uuid{"uuid"};               ///< item of a uuid collection
inline const juce::Identifier number{"number"};
// Equal to the "id" of the two groups below. They do not clash because they sit on different
// nodes: here it tells which collection a tree is, there it belongs to a module or a translation.
inline const juce::Identifier id{"id"}; ///< collection id
} // namespace _special

namespace CUSTOM_OSC_MODULE
{
inline const juce::Identifier id{"id"};
inline const juce::Identifier enabled{"enabled"};
inline const juce::Identifier name{"name"};
inline const juce::Identifier port{"port"};
inline const juce::Identifier selvaneInterface{"selvaneInterface"};
} // namespace CUSTOM_OSC_MODULE

namespace CUSTOM_OSC_MODULE_TRANSLATION
{
inline const juce::Identifier id{"id"};
inline const juce::Identifier source{"source"};
inline const juce::Identifier translation{"translation"};
inline const juce::Identifier properties{"properties"};
} // namespace CUSTOM_OSC_MODULE_TRANSLATION

namespace MainOSC
{
// Two pairs: "port" goes with "enabled", "backupPort" with "backupEnabled". The unprefixed
// "enabled" therefore says nothing about the backup port.
inline const juce::Identifier port{"port"};
inline const juce::Identifier enabled{"enabled"};
inline const juce::Identifier backupPort{"backupPort"};
inline const juce::Identifier backupEnabled{"backupEnabled"};
} // namespace MainOSC

namespace AUDIO_HARDWARE
{
inline const juce::Identifier numHardwareInputs{"numHardwareInputs"};
inline const juce::Identifier numHardwareOutputs{"numHardwareOutputs"};
} // namespace AUDIO_HARDWARE

namespace AUDIO_TEST
{
// "outputGain_dB" has the same text as in CHANNEL_SETTINGS but is a separate value on a separate
// tree, so changing the test's gain leaves the channels' master gain alone.
inline const juce::Identifier isPlaying{"isPlaying"};
inline const juce::Identifier outputGain_dB{"outputGain_dB"};
inline const juce::Identifier duration_s{"duration_s"};
inline const juce::Identifier currentChannel{"currentChannel"};
inline const juce::Identifier mode{"mode"};
inline const juce::Identifier singleChannel{"singleChannel"};
inline const juce::Identifier selectedChannels{"selectedChannels"};
} // namespace AUDIO_TEST

namespace MAIN_CONFIG
{
inline const juce::Identifier instanceId{"instanceId"};
inline const juce::Identifier instanceName{"instanceName"};
} // namespace MAIN_CONFIG

namespace SHOW
{
inline const juce::Identifier name{"name"};
inline const juce::Identifier numInputChannels{"numInputChannels"};
inline const juce::Identifier numOutputChannels{"numOutputChannels"};
inline const juce::Identifier isDirty{"isDirty"};
} // namespace SHOW

namespace SNAPSHOT
{
inline const juce::Identifier name{"name"};
inline const juce::Identifier transitionTime_s{"transitionTime_s"};
} // namespace SNAPSHOT

namespace SNAPSHOTS_LIST
{
// One property for each of the four snapshot collections in Types.h (INPUT, OUTPUT, VENUE and
// IMMERSIVE), so loading a snapshot of one kind need not disturb what is remembered for the other
// three.
inline const juce::Identifier lastLoadedInputSnapshot{"lastLoadedInputSnapshot"};
inline const juce::Identifier lastLoadedOutputSnapshot{"lastLoadedOutputSnapshot"};
inline const juce::Identifier lastLoadedVenueSnapshot{"lastLoadedVenueSnapshot"};
inline const juce::Identifier lastLoadedImmersiveSnapshot{"lastLoadedImmersiveSnapshot"};
} // namespace SNAPSHOTS_LIST

/** Master settings of the channels; "solo" also serves INPUT_CHANNEL and OUTPUT_CHANNEL. */
namespace CHANNEL_SETTINGS
{
inline const juce::Identifier outputGain_dB{"outputGain_dB"};
inline const juce::Identifier solo{"solo"};
} // namespace CHANNEL_SETTINGS

namespace COMPRESSOR
{
// The same six texts as EXPANDER, in the same order. Code handed either tree can read it with one
// set of constants, but only the tree's type tells which of the two it holds. The make-up gain is
// in neither; it is DYNAMICS::makeup_dB.
inline const juce::Identifier enabled{"enabled"};
inline const juce::Identifier attack_ms{"attack_ms"};
inline const juce::Identifier release_ms{"release_ms"};
inline const juce::Identifier ratio{"ratio"};
inline const juce::Identifier threshold_dB{"threshold_dB"};
inline const juce::Identifier knee_dB{"knee_dB"};
} // namespace COMPRESSOR

namespace EXPANDER
{
inline const juce::Identifier enabled{"enabled"};
inline const juce::Identifier attack_ms{"attack_ms"};
inline const juce::Identifier release_ms{"release_ms"};
inline const juce::Identifier ratio{"ratio"};
inline const juce::Identifier threshold_dB{"threshold_dB"};
inline const juce::Identifier knee_dB{"knee_dB"};
} // namespace EXPANDER

namespace DYNAMICS
{
inline const juce::Identifier makeup_dB{"makeup_dB"};
} // namespace DYNAMICS

namespace EQ
{
// Both names return in EQ_BAND. The pair here sits on the EQ tree, the other on a band's own tree,
// so switching a band off leaves the "enabled" of the EQ as it was.
inline const juce::Identifier gain_dB{"gain_dB"};
inline const juce::Identifier enabled{"enabled"};
} // namespace EQ

namespace EQ_BAND
{
inline const juce::Identifier enabled{"enabled"};
inline const juce::Identifier gain_dB{"gain_dB"};
inline const juce::Identifier freq{"freq"};
inline const juce::Identifier q{"q"};
inline const juce::Identifier filterType{"filterType"};
} // namespace EQ_BAND

namespace INPUT_CHANNEL
{
inline const juce::Identifier name{"name"};
inline const juce::Identifier gain_dB{"gain_dB"};
inline const juce::Identifier mute{"mute"};
// The lower-case "f" is part of the stored text. "polarisationFlip" would be another property, and
// a tree holding "polarisationflip" would read as if the value were missing.
inline const juce::Identifier polarisationflip{"polarisationflip"};
inline const juce::Identifier colour{"colour"};
inline const juce::Identifier hwChannel{"hwChannel"};
inline const juce::Identifier delay_ms{"delay_ms"};
} // namespace INPUT_CHANNEL

namespace DIRECT_INPUT
{
inline const juce::Identifier inputChannel{"inputChannel"};
inline const juce::Identifier gain_dB{"gain_dB"};
inline const juce::Identifier delay_ms{"delay_ms"};
} // namespace DIRECT_INPUT

/** A loudspeaker feed of an output channel: part of the stored vocabulary, read by nothing. */
namespace LOUDSPEAKER_FEED
{
inline const juce::Identifier loudspeakerUuid{"loudspeakerUuid"};
inline const juce::Identifier gain_dB{"gain_dB"};
inline const juce::Identifier delay_ms{"delay_ms"};
} // namespace LOUDSPEAKER_FEED

namespace OUTPUT_CHANNEL
{
// The same seven texts as INPUT_CHANNEL, so a helper that works on either kind of channel finds
// its values with one group's constants. Changing a text in one group alone would break such a
// helper for the other kind.
inline const juce::Identifier name{"name"};
inline const juce::Identifier gain_dB{"gain_dB"};
inline const juce::Identifier mute{"mute"};
inline const juce::Identifier polarisationflip{"polarisationflip"};
inline const juce::Identifier colour{"colour"};
inline const juce::Identifier hwChannel{"hwChannel"};
inline const juce::Identifier delay_ms{"delay_ms"};
} // namespace OUTPUT_CHANNEL

namespace IMMERSIVE_SETTINGS
{
inline const juce::Identifier immersiveGain_dB{"immersiveGain_dB"};
} // namespace IMMERSIVE_SETTINGS

namespace BOUNDARIES
{
// The six limits are separate properties, and ValueTree tells its listeners of each change as it
// is made. Moving the x range from -20..20 to 30..50 with "minX" written first shows a listener
// minX 30 with maxX still 20, so a listener must tolerate a box that is briefly inside out.
inline const juce::Identifier minX{"minX"};
inline const juce::Identifier minY{"minY"};
inline const juce::Identifier minZ{"minZ"};
inline const juce::Identifier maxX{"maxX"};
inline const juce::Identifier maxY{"maxY"};
inline const juce::Identifier maxZ{"maxZ"};
} // namespace BOUNDARIES

namespace VENUELAYER
{
inline const juce::Identifier name{"name"};
inline const juce::Identifier colour{"colour"};
inline const juce::Identifier type{"type"};
// The whole position is one property made from a Vec3, and the rotation one made from a
// Quaternion, so each changes in a single notification. LOUDSPEAKER and SOURCE store x, y and z
// apart instead.
inline const juce::Identifier position{"position"};
inline const juce::Identifier rotation{"rotation"};
} // namespace VENUELAYER

namespace POINT
{
// The same text as VENUELAYER::position but another kind of value: a point's default is made from
// a Point2D, a layer's from a Vec3. Reading code must convert by the tree's type, not by the
// property name.
inline const juce::Identifier position{"position"};
} // namespace POINT

/** The per-axis fades shared by PERFORMER_SYSTEM and SPATIAL_SYSTEM trees. */
namespace VENUE_SYSTEMS
{
// Seven names for each of three axes, 21 in all, differing only in the axis letter. The
// underscores of these constants stand for hyphens: fade_x_lower_start is "fade-x-lower-start",
// and looking up "fade_x_lower_start" finds nothing. That cannot be reversed by rule, since the
// underscore of delay_ms is a real one in the stored text.
inline const juce::Identifier fade_x_fade_in_out{"fade-x-fade-in-out"};
inline const juce::Identifier fade_x_lower_enabled{"fade-x-lower-enabled"};
inline const juce::Identifier fade_x_lower_start{"fade-x-lower-start"};
inline const juce::Identifier fade_x_lower_stop{"fade-x-lower-stop"};
inline const juce::Identifier fade_x_upper_enabled{"fade-x-upper-enabled"};
inline const juce::Identifier fade_x_upper_start{"fade-x-upper-start"};
inline const juce::Identifier fade_x_upper_stop{"fade-x-upper-stop"};
// The y names repeat the x block one for one. A name added for one axis needs its twin in the
// other two, or code that treats the axes alike has nothing to read for them.
inline const juce::Identifier fade_y_fade_in_out{"fade-y-fade-in-out"};
inline const juce::Identifier fade_y_lower_enabled{"fade-y-lower-enabled"};
inline const juce::Identifier fade_y_lower_start{"fade-y-lower-start"};
inline const juce::Identifier fade_y_lower_stop{"fade-y-lower-stop"};
inline const juce::Identifier fade_y_upper_enabled{"fade-y-upper-enabled"};
inline const juce::Identifier fade_y_upper_start{"fade-y-upper-start"};
inline const juce::Identifier fade_y_upper_stop{"fade-y-upper-stop"};
inline const juce::Identifier fade_z_fade_in_out{"fade-z-fade-in-out"};
inline const juce::Identifier fade_z_lower_enabled{"fade-z-lower-enabled"};
inline const juce::Identifier fade_z_lower_start{"fade-z-lower-start"};
inline const juce::Identifier fade_z_lower_stop{"fade-z-lower-stop"};
inline const juce::Identifier fade_z_upper_enabled{"fade-z-upper-enabled"};
inline const juce::Identifier fade_z_upper_start{"fade-z-upper-start"};
inline const juce::Identifier fade_z_upper_stop{"fade-z-upper-stop"};
} // namespace VENUE_SYSTEMS

namespace PERFORMER_SYSTEM
{
inline const juce::Identifier type{"type"};
inline const juce::Identifier name{"name"};
inline const juce::Identifier assignedSpeakersCount{"assignedSpeakersCount"};
inline const juce::Identifier maxSpeakersCount{"maxSpeakersCount"};
// This and "systemToAlignTo" are the two names that SPATIAL_SYSTEM lacks. The type's own default
// code does not write them, so a reader must expect them to be absent.
inline const juce::Identifier venueLayer{"venueLayer"};
inline const juce::Identifier systemToAlignTo{"systemToAlignTo"};
inline const juce::Identifier sizeMultiplier{"sizeMultiplier"};
} // namespace PERFORMER_SYSTEM

namespace SPATIAL_SYSTEM
{
// These five texts all occur in PERFORMER_SYSTEM too, so code for both kinds of system can share
// them.
inline const juce::Identifier type{"type"};
inline const juce::Identifier name{"name"};
inline const juce::Identifier assignedSpeakersCount{"assignedSpeakersCount"};
inline const juce::Identifier maxSpeakersCount{"maxSpeakersCount"};
inline const juce::Identifier sizeMultiplier{"sizeMultiplier"};
} // namespace SPATIAL_SYSTEM

namespace LOUDSPEAKER
{
// The coordinates are three separate properties, so moving a loudspeaker diagonally gives up to
// three notifications, with mixed old and new coordinates in between.
inline const juce::Identifier x{"x"};
inline const juce::Identifier y{"y"};
inline const juce::Identifier z{"z"};
inline const juce::Identifier num{"num"};
inline const juce::Identifier name{"name"};
inline const juce::Identifier status{"status"};
inline const juce::Identifier colour{"colour"};
inline const juce::Identifier group{"group"};
inline const juce::Identifier layer{"layer"};
inline const juce::Identifier icon{"icon"};
inline const juce::Identifier size{"size"};
inline const juce::Identifier type{"type"};
inline const juce::Identifier horizontalDispersion{"horizontalDispersion"};
inline const juce::Identifier verticalDispersion{"verticalDispersion"};
inline const juce::Identifier order{"order"};
inline const juce::Identifier xRef{"xRef"};
inline const juce::Identifier yRef{"yRef"};
inline const juce::Identifier zRef{"zRef"};
inline const juce::Identifier outputChannel{"outputChannel"};
// The loudspeaker's own delay and gain. The offsets below are stored apart from them, so reading
// these two alone leaves the offsets out.
inline const juce::Identifier delay_ms{"delay_ms"};
inline const juce::Identifier gain_dB{"gain_dB"};
// The names down to immersiveSpatialDelayOffset form two sets of three: a system, a gain offset
// and a delay offset for the performer side, and the same for the spatial side. A loudspeaker can
// therefore hold a different offset for each.
inline const juce::Identifier immersivePerformerSystem{"immersivePerformerSystem"};
inline const juce::Identifier immersiveSpatialSystem{"immersiveSpatialSystem"};
inline const juce::Identifier immersivePerformerGainOffset{"immersivePerformerGainOffset"};
inline const juce::Identifier immersivePerformerDelayOffset{"immersivePerformerDelayOffset"};
inline const juce::Identifier immersiveSpatialGainOffset{"immersiveSpatialGainOffset"};
inline const juce::Identifier immersiveSpatialDelayOffset{"immersiveSpatialDelayOffset"};
// The text must stay letter for letter as it is, because stored trees are matched by it. From here
// to the end of the group the first underscore of a name stands for a hyphen.
inline const juce::Identifier rezerered_status{"rezerered-status"};
inline const juce::Identifier rezerered_height{"rezerered-height"};
inline const juce::Identifier rezerered_gainOffset{"rezerered-gainOffset"};
inline const juce::Identifier rezerered_delayOffset{"rezerered-delayOffset"};
inline const juce::Identifier tvl_status{"tvl-status"};
inline const juce::Identifier tvl_gainOffset{"tvl-gainOffset"};
inline const juce::Identifier tvl_delayOffset{"tvl-delayOffset"};
} // namespace LOUDSPEAKER

/** Declared for the stored vocabulary; no tree carries a MICROPHONE. */
namespace MICROPHONE
{
// All the texts of this group also occur in LOUDSPEAKER, in another order.
inline const juce::Identifier x{"x"};
inline const juce::Identifier y{"y"};
inline const juce::Identifier z{"z"};
inline const juce::Identifier num{"num"};
inline const juce::Identifier colour{"colour"};
inline const juce::Identifier xRef{"xRef"};
inline const juce::Identifier yRef{"yRef"};
inline const juce::Identifier zRef{"zRef"};
inline const juce::Identifier icon{"icon"};
inline const juce::Identifier group{"group"};
inline const juce::Identifier layer{"layer"};
inline const juce::Identifier name{"name"};
inline const juce::Identifier status{"status"};
inline const juce::Identifier size{"size"};
inline const juce::Identifier type{"type"};
inline const juce::Identifier rezerered_status{"rezerered-status"};
inline const juce::Identifier rezerered_height{"rezerered-height"};
inline const juce::Identifier rezerered_gainOffset{"rezerered-gainOffset"};
inline const juce::Identifier rezerered_delayOffset{"rezerered-delayOffset"};
inline const juce::Identifier tvl_status{"tvl-status"};
inline const juce::Identifier tvl_gainOffset{"tvl-gainOffset"};
inline const juce::Identifier tvl_delayOffset{"tvl-delayOffset"};
} // namespace MICROPHONE

namespace VENUE_MODEL
{
// VenueModelType writes these ten properties in addDefaultChildren, so a name added here gets its
// default there and not in an addDefaultProperties.
inline const juce::Identifier data{"data"};
inline const juce::Identifier scaleX{"scaleX"};
inline const juce::Identifier scaleY{"scaleY"};
inline const juce::Identifier scaleZ{"scaleZ"};
inline const juce::Identifier positionX{"positionX"};
inline const juce::Identifier positionY{"positionY"};
inline const juce::Identifier positionZ{"positionZ"};
// Three angles with "_deg" in their text. VENUELAYER keeps its rotation as one Quaternion value
// and SOURCE spells its angles without a suffix, so rotation code cannot be carried from one type
// to another by swapping the constants.
inline const juce::Identifier yaw_deg{"yaw_deg"};
inline const juce::Identifier pitch_deg{"pitch_deg"};
inline const juce::Identifier roll_deg{"roll_deg"};
} // namespace VENUE_MODEL

namespace VENUE
{
inline const juce::Identifier name{"name"};
} // namespace VENUE

namespace SOURCE
{
inline const juce::Identifier objects{"objects"};
inline const juce::Identifier name{"name"};
inline const juce::Identifier colour{"colour"};
inline const juce::Identifier x{"x"};
inline const juce::Identifier y{"y"};
inline const juce::Identifier z{"z"};
inline const juce::Identifier size{"size"};
inline const juce::Identifier spatialPanMode{"spatialPanMode"};
inline const juce::Identifier performerPanMode{"performerPanMode"};
inline const juce::Identifier distanceMode{"distanceMode"};
// The small "b" matters: asking a SOURCE tree for INPUT_CHANNEL::gain_dB compiles but finds
// nothing, because "gain_dB" and "gain_db" are different identifiers. A fallback of 0 would then
// hide the mistake.
inline const juce::Identifier gain_db{"gain_db"};
inline const juce::Identifier nearGain_db{"nearGain_db"};
inline const juce::Identifier oscId{"oscId"};
inline const juce::Identifier icon{"icon"};
inline const juce::Identifier type{"type"};
inline const juce::Identifier control{"control"};
inline const juce::Identifier status{"status"};
inline const juce::Identifier lock{"lock"};
inline const juce::Identifier layout{"layout"};
inline const juce::Identifier inputs{"inputs"};
inline const juce::Identifier autoZ{"autoZ"};
// Same words as in VENUE_MODEL but other texts: "yaw" here, "yaw_deg" there.
inline const juce::Identifier yaw{"yaw"};
inline const juce::Identifier pitch{"pitch"};
inline const juce::Identifier roll{"roll"};
inline const juce::Identifier width{"width"};
// Equal in text to PERFORMER_SYSTEM::venueLayer, so a search for "venueLayer" in stored data finds
// both kinds of tree.
inline const juce::Identifier venueLayer{"venueLayer"};
} // namespace SOURCE

/** The application settings key of the recently opened show files; no tree property. */
inline const juce::Identifier recentlyOpenedShows{"recentlyOpenedShows"};

} // namespace selvane::ids

namespace selvane::limits
{
/** The characters allowed in a hexadecimal colour text (a "#" aside). */
inline const juce::String hexValues{"0123456789ABCDEFabcdef"};
} // namespace selvane::limits
