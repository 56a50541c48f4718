/*
 * Converts enumeration values to and from text through EnumTable specialisations: writers look a
 * value up, readers look a text up, and both lookups are exact. The specialisation also makes an
 * enumeration satisfy TableEnum, so enumTable does not compile for a type without one. Nothing
 * compares the enumerators with the table entries, so a new enumerator needs its entry added by
 * hand; without one, toString throws std::out_of_range and tryToString returns empty. Changing a
 * text makes trees that still hold the former text unreadable through the table.
 */
#pragma once

// The enumerations stored in the show trees, each with its table of stored texts. A value's text
// is what the tree holds and the page sends; the int values matter only inside the program.

#include "model/enums/EnumStringMap.h"

namespace selvane
{

// LOUDSPEAKER "type"
enum class LoudspeakerKind
{
    // LoudspeakerIcon also has a sub, but with the value 4 against 2 here, so a cast between the
    // two types gives a wrong result.
    point = 0,
    line = 1,
    sub = 2
};

// LOUDSPEAKER "status"
enum class LoudspeakerStatus
{
    // Zero is enabled here, so a value-initialised LoudspeakerStatus{} means enabled;
    // RezereredStatus{} and TvlStatus{} mean disabled.
    enabled = 0,
    disabled = 1
};

// LOUDSPEAKER "icon"
enum class LoudspeakerIcon
{
    wall = 0,
    ceiling = 1,
    column = 2,
    array = 3,
    sub = 4,
    custom = 5
};

// LOUDSPEAKER "size"
enum class LoudspeakerSize
{
    small = 0,
    medium = 1,
    large = 2
};

// LOUDSPEAKER "order": the text is the digit of the value; there is no order 0.
enum class LoudspeakerOrder
{
    // Starting at 1 leaves zero without an enumerator: a value-initialised LoudspeakerOrder{} has
    // no table entry, and toString throws for it.
    first = 1,
    second = 2,
    third = 3
};

// LOUDSPEAKER "rezerered-status"; counts the other way round from LoudspeakerStatus.
enum class RezereredStatus
{
    disabled = 0,
    enabled = 1
};

// LOUDSPEAKER "tvl-status"; counts the other way round from LoudspeakerStatus.
enum class TvlStatus
{
    disabled = 0,
    enabled = 1
};

// VENUELAYER "type"
enum class VenueLayerKind
{
    surface = 0,
    stage = 1,
    audience = 2
};

// PERFORMER_SYSTEM "type"
enum class PerformerSystemKind
{
    // The fill kinds run spaced 8, stereo 9, mono 10 here, but mono 1, stereo 2, spaced 3 in
    // SpatialSystemKind, so an int taken from one enumeration must not be cast to the other.
    mainSpaced = 0,
    mainStereo = 1,
    subSpaced = 2,
    subMono = 3,
    nearSpaced = 4,
    nearStereo = 5,
    nearMono = 6,
    precedence = 7,
    fillSpaced = 8,
    fillStereo = 9,
    fillMono = 10,
    disabled = 11
};

// SPATIAL_SYSTEM "type"
enum class SpatialSystemKind
{
    main = 0,
    fillMono = 1,
    fillStereo = 2,
    fillSpaced = 3,
    sub = 4,
    disabled = 5
};

// SOURCE "spatialPanMode"
enum class SpatialPanMode
{
    // A value-initialised SpatialPanMode{} is amp, while a new source gets wav from
    // props::source::spatialPanMode. Take the default from the property, not from zero.
    amp = 0,
    wav = 1
};

// SOURCE "performerPanMode"
enum class PerformerPanMode
{
    precedence = 0,
    minDelay = 1
};

// SOURCE "distanceMode"
enum class DistanceMode
{
    off = 0,
    hf = 1,
    er = 2,
    full = 3
};

// SOURCE "type"
enum class SourceKind
{
    spatial = 0,
    performer = 1
};

// SOURCE "status"
enum class SourceStatus
{
    enabled = 0,
    disabled = 1
};

// SOURCE "lock"
enum class SourceLock
{
    // A zeroed SourceLock is enabled, whereas a new source starts with disabled, as
    // props::source::lock sets it.
    enabled = 0,
    disabled = 1
};

// SOURCE "layout"
enum class SourceLayout
{
    // The value is not the channel count: mono is 0 with one channel, stereo is 1 with two.
    // channelsInLayout maps them and ends the program for a layout without a case, so a further
    // layout needs a case there as well as a table entry.
    mono = 0,
    stereo = 1
};

// SOURCE "autoZ"
enum class AutoZ
{
    off = 0,
    slow = 1,
    mid = 2,
    fast = 3
};

// SOURCE "control"
enum class SourceControl
{
    osc = 0,
    plugin = 1,
    tracking = 2
};

// SOURCE "icon"
enum class SourceIcon
{
    mic = 0,
    line = 1,
    playback = 2
};

// A specialisation must be declared before the first use that would instantiate EnumTable for its
// type; standing in the same header as the enumeration ensures that.
template <>
struct EnumTable<LoudspeakerKind>
{
    // The inline keyword lets this definition sit in a header that several source files include,
    // while the program still holds a single table.
    static inline const EnumStringMap<LoudspeakerKind> map{
        {LoudspeakerKind::point, "point"}, {LoudspeakerKind::line, "line"}, {LoudspeakerKind::sub, "sub"}};
};

template <>
struct EnumTable<LoudspeakerStatus>
{
    static inline const EnumStringMap<LoudspeakerStatus> map{{LoudspeakerStatus::enabled, "enabled"},
                                                             {LoudspeakerStatus::disabled, "disabled"}};
};

template <>
struct EnumTable<LoudspeakerIcon>
{
    static inline const EnumStringMap<LoudspeakerIcon> map{
        {LoudspeakerIcon::wall, "wall"},     {LoudspeakerIcon::ceiling, "ceiling"},
        {LoudspeakerIcon::column, "column"}, {LoudspeakerIcon::array, "array"},
        {LoudspeakerIcon::sub, "sub"},       {LoudspeakerIcon::custom, "custom"}};
};

template <>
struct EnumTable<LoudspeakerSize>
{
    static inline const EnumStringMap<LoudspeakerSize> map{{LoudspeakerSize::small, "small"},
                                                           {LoudspeakerSize::medium, "medium"},
                                                           {LoudspeakerSize::large, "large"}};
};

// The digits are compared as text, not parsed: "2" gives second, but "02" and "0" find nothing.
template <>
struct EnumTable<LoudspeakerOrder>
{
    static inline const EnumStringMap<LoudspeakerOrder> map{
        {LoudspeakerOrder::first, "1"}, {LoudspeakerOrder::second, "2"}, {LoudspeakerOrder::third, "3"}};
};

// The text "enabled" gives 1 here and 0 in the LoudspeakerStatus table, so the table must match
// the property being read.
template <>
struct EnumTable<RezereredStatus>
{
    static inline const EnumStringMap<RezereredStatus> map{{RezereredStatus::disabled, "disabled"},
                                                           {RezereredStatus::enabled, "enabled"}};
};

template <>
struct EnumTable<TvlStatus>
{
    static inline const EnumStringMap<TvlStatus> map{{TvlStatus::disabled, "disabled"},
                                                     {TvlStatus::enabled, "enabled"}};
};

// Entries may stand in any order, since both maps are hashed. A text listed twice would keep its
// first value, because emplace leaves an existing key alone.
template <>
struct EnumTable<VenueLayerKind>
{
    static inline const EnumStringMap<VenueLayerKind> map{{VenueLayerKind::surface, "surface"},
                                                          {VenueLayerKind::stage, "stage"},
                                                          {VenueLayerKind::audience, "audience"}};
};

// The prefix is part of the stored text: "Performer-Sub-Mono" gives subMono, while "Sub-Mono"
// finds nothing.
template <>
struct EnumTable<PerformerSystemKind>
{
    static inline const EnumStringMap<PerformerSystemKind> map{
        {PerformerSystemKind::mainSpaced, "Performer-Main-Spaced"},
        {PerformerSystemKind::mainStereo, "Performer-Main-Stereo"},
        {PerformerSystemKind::subSpaced, "Performer-Sub-Spaced"},
        {PerformerSystemKind::subMono, "Performer-Sub-Mono"},
        {PerformerSystemKind::nearSpaced, "Performer-Near-Spaced"},
        {PerformerSystemKind::nearStereo, "Performer-Near-Stereo"},
        {PerformerSystemKind::nearMono, "Performer-Near-Mono"},
        {PerformerSystemKind::precedence, "Performer-Precedence"},
        {PerformerSystemKind::fillSpaced, "Performer-Fill-Spaced"},
        {PerformerSystemKind::fillStereo, "Performer-Fill-Stereo"},
        {PerformerSystemKind::fillMono, "Performer-Fill-Mono"},
        {PerformerSystemKind::disabled, "Performer-Disabled"}};
};

// Some enumerator names also occur in PerformerSystemKind, but the prefix keeps the texts apart:
// "Spatial-Disabled" is not found in the performer table.
template <>
struct EnumTable<SpatialSystemKind>
{
    static inline const EnumStringMap<SpatialSystemKind> map{
        {SpatialSystemKind::main, "Spatial-Main"},
        {SpatialSystemKind::fillMono, "Spatial-Fill-Mono"},
        {SpatialSystemKind::fillStereo, "Spatial-Fill-Stereo"},
        {SpatialSystemKind::fillSpaced, "Spatial-Fill-Spaced"},
        {SpatialSystemKind::sub, "Spatial-Sub"},
        {SpatialSystemKind::disabled, "Spatial-Disabled"}};
};

template <>
struct EnumTable<SpatialPanMode>
{
    static inline const EnumStringMap<SpatialPanMode> map{{SpatialPanMode::amp, "amp"},
                                                          {SpatialPanMode::wav, "wav"}};
};

// Capitals count: "minDelay" is found, "mindelay" is not.
template <>
struct EnumTable<PerformerPanMode>
{
    static inline const EnumStringMap<PerformerPanMode> map{{PerformerPanMode::precedence, "precedence"},
                                                            {PerformerPanMode::minDelay, "minDelay"}};
};

template <>
struct EnumTable<DistanceMode>
{
    static inline const EnumStringMap<DistanceMode> map{{DistanceMode::off, "off"},
                                                        {DistanceMode::hf, "hf"},
                                                        {DistanceMode::er, "er"},
                                                        {DistanceMode::full, "full"}};
};

template <>
struct EnumTable<SourceKind>
{
    static inline const EnumStringMap<SourceKind> map{{SourceKind::spatial, "spatial"},
                                                      {SourceKind::performer, "performer"}};
};

template <>
struct EnumTable<SourceStatus>
{
    static inline const EnumStringMap<SourceStatus> map{{SourceStatus::enabled, "enabled"},
                                                        {SourceStatus::disabled, "disabled"}};
};

template <>
struct EnumTable<SourceLock>
{
    static inline const EnumStringMap<SourceLock> map{{SourceLock::enabled, "enabled"},
                                                      {SourceLock::disabled, "disabled"}};
};

// The layout also fixes how many entries SourceReader::getInputs returns: one for "mono", two for
// "stereo".
template <>
struct EnumTable<SourceLayout>
{
    static inline const EnumStringMap<SourceLayout> map{{SourceLayout::mono, "mono"},
                                                        {SourceLayout::stereo, "stereo"}};
};

template <>
struct EnumTable<AutoZ>
{
    static inline const EnumStringMap<AutoZ> map{
        {AutoZ::off, "off"}, {AutoZ::slow, "slow"}, {AutoZ::mid, "mid"}, {AutoZ::fast, "fast"}};
};

template <>
struct EnumTable<SourceControl>
{
    static inline const EnumStringMap<SourceControl> map{{SourceControl::osc, "osc"},
                                                         {SourceControl::plugin, "plugin"},
                                                         {SourceControl::tracking, "tracking"}};
};

// The int value is no stored form: a tree holding "0" does not read as mic through this table.
template <>
struct EnumTable<SourceIcon>
{
    static inline const EnumStringMap<SourceIcon> map{
        {SourceIcon::mic, "mic"}, {SourceIcon::line, "line"}, {SourceIcon::playback, "playback"}};
};

/** The names of the EQ filter types. EQ_BAND "filterType" stores the index into this list as an
    int, not the name: 5 is "All Pass". */
inline const juce::StringArray eqFilterTypeNames{"No Filter", "Low Cut",    "1st Low Cut",  "Low Shelf",
                                                 "Band Pass", "All Pass",   "1st All Pass", "Notch",
                                                 "Peak",      "High Shelf", "1st High Cut", "High Cut"};

} // namespace selvane
