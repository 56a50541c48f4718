/*
 * Ties a stored identifier to a value type and a starting value for each loudspeaker property. The
 * accessors of LoudspeakerReader and the record copy in LoudspeakerTree.cpp go through these same
 * objects, so a changed type or identifier here reaches both at once. The starting values describe
 * a bare tree and differ in places from the record of makeDefaultLoudspeaker, which replaces them
 * once it is copied in.
 */
#pragma once

// The LOUDSPEAKER properties, each declared once. `defaults` lists the 32 that a new tree gets,
// in their tree order; "uuid" and the two system links come only from the record or the setters.

#include "model/enums/ModelEnums.h"
#include "model/vocabulary/Vocabulary.h"
#include "model/vt/Property.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <tuple>

namespace selvane::vt::props::loudspeaker
{

namespace id = ids::LOUDSPEAKER;

inline const Property<float> x{id::x, 0.0f};
inline const Property<float> y{id::y, 0.0f};
inline const Property<float> z{id::z, 0.0f};
inline const Property<juce::String> name{id::name, juce::String()};
// A bare tree has number 0, while the record of makeDefaultLoudspeaker carries 1.
inline const Property<int> num{id::num, 0};
/** Opaque red. */
inline const Property<juce::Colour> colour{id::colour, juce::Colour(0xffff0000)};
// Empty here, as is the layer; the default record writes "Default" into both.
inline const Property<juce::String> group{id::group, juce::String()};
inline const Property<LoudspeakerStatus> status{id::status, LoudspeakerStatus::enabled};
inline const Property<juce::String> layer{id::layer, juce::String()};
// The default record chooses the wall icon instead, so custom shows up on trees that no record has
// filled.
inline const Property<LoudspeakerIcon> icon{id::icon, LoudspeakerIcon::custom};
inline const Property<LoudspeakerSize> size{id::size, LoudspeakerSize::medium};
inline const Property<LoudspeakerKind> type{id::type, LoudspeakerKind::point};
// In degrees, like the vertical one.
inline const Property<float> horizontalDispersion{id::horizontalDispersion, 0.0f};
inline const Property<float> verticalDispersion{id::verticalDispersion, 0.0f};
inline const Property<LoudspeakerOrder> order{id::order, LoudspeakerOrder::first};
/** The point the loudspeaker aims at. */
inline const Property<float> xRef{id::xRef, 0.0f};
// With xRef these form a point in the same coordinates as x, y and z, not a direction: a
// loudspeaker that is moved keeps aiming at the old point until these are written too.
inline const Property<float> yRef{id::yRef, 0.0f};
inline const Property<float> zRef{id::zRef, 0.0f};
/** 0-based; -1 for none. */
inline const Property<int> outputChannel{id::outputChannel, -1};
// In milliseconds; the unit is part of the stored identifier but not of the name used in code. The
// gain below follows the same pattern in dB.
inline const Property<float> delay{id::delay_ms, 0.0f};
inline const Property<float> gain{id::gain_dB, 0.0f};
inline const Property<float> immersivePerformerGainOffset{id::immersivePerformerGainOffset, 0.0f};
inline const Property<float> immersivePerformerDelayOffset{id::immersivePerformerDelayOffset, 0.0f};
inline const Property<float> immersiveSpatialGainOffset{id::immersiveSpatialGainOffset, 0.0f};
inline const Property<float> immersiveSpatialDelayOffset{id::immersiveSpatialDelayOffset, 0.0f};
inline const Property<RezereredStatus> rezereredStatus{id::rezerered_status, RezereredStatus::disabled};
inline const Property<float> rezereredGainOffset{id::rezerered_gainOffset, 0.0f};
inline const Property<float> rezereredDelayOffset{id::rezerered_delayOffset, 0.0f};
// Height 0 here against 1 in the default record.
inline const Property<int> rezereredHeight{id::rezerered_height, 0};
inline const Property<TvlStatus> tvlStatus{id::tvl_status, TvlStatus::disabled};
inline const Property<float> tvlGainOffset{id::tvl_gainOffset, 0.0f};
inline const Property<float> tvlDelayOffset{id::tvl_delayOffset, 0.0f};
/** Record-only: an empty link is stored as a void value. */
inline const Property<std::optional<juce::Uuid>> immersivePerformerSystem{id::immersivePerformerSystem,
                                                                          std::nullopt};
inline const Property<std::optional<juce::Uuid>> immersiveSpatialSystem{id::immersiveSpatialSystem,
                                                                        std::nullopt};

// std::tie keeps references, not copies, so a property has to be declared above this line to be
// listed. A property left out still works through its accessors, but a new tree lacks it until
// something writes it.
inline const auto defaults = std::tie(
    x, y, z, name, num, colour, group, status, layer, icon, size, type, horizontalDispersion,
    verticalDispersion, order, xRef, yRef, zRef, outputChannel, delay, gain, immersivePerformerGainOffset,
    immersivePerformerDelayOffset, immersiveSpatialGainOffset, immersiveSpatialDelayOffset, rezereredStatus,
    rezereredGainOffset, rezereredDelayOffset, rezereredHeight, tvlStatus, tvlGainOffset, tvlDelayOffset);

} // namespace selvane::vt::props::loudspeaker
