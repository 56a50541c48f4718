/*
 * Carries plain values between callers and the tree readers, which copy them property by property
 * in their setFromDto methods. The structs hold no tree and check nothing. A default-made
 * juce::Uuid is a new random one, so each default-made struct already has its own identity,
 * whereas a copied struct keeps the uuid of its source and needs a new one before it fills a
 * second item.
 */
#pragma once

// The data structs that fill new venue items: layers and their points, performer and spatial
// systems with their fades, loudspeakers, and the (unused) boundary message.

#include "common/geometry/Geometry.h"
#include "model/Counting.h"
#include "model/enums/ModelEnums.h"
#include "model/venue/LoudspeakerProperties.h"
#include "model/vt/ValueForms.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace selvane::vt::dtos::venue
{

/** The message type of the venue boundaries' event-queue subscription; nothing sends it. */
struct BoundariesDto
{
    BoundingBox bounds;
};

// PointsReader::toDtos() fills this by position, uuid first, so the order of the two members
// matters.
struct PointDto
{
    juce::Uuid uuid;
    Point2D position;
};

struct VenueLayerDto
{
    juce::Uuid uuid;
    juce::String name;
    // Opaque white in ARGB order, the same colour that VenueLayerReader::getColour() falls back
    // to.
    juce::Colour colour{0xffffffff};
    VenueLayerKind type = VenueLayerKind::surface;
    Vec3 position;
    Quaternion rotation;
    // Positions only: the points get new uuids whenever a layer is filled from this struct, so
    // point identities do not survive a trip through it.
    std::vector<Point2D> points; ///< in outline order
};

/** Filled into a new LOUDSPEAKER; the defaults are the type's own. */
struct LoudspeakerDto
{
    juce::Uuid uuid;
    // The three coordinates have separate defaults, one for each stored property, and are joined
    // here in x, y, z order.
    Vec3 position{props::loudspeaker::x.defaultValue, props::loudspeaker::y.defaultValue,
                  props::loudspeaker::z.defaultValue};
    int num = props::loudspeaker::num.defaultValue;
    /** Empty writes the default, the empty text. */
    std::optional<juce::String> name;
    // This default and those below come from the property definitions rather than literals, so a
    // changed default there reaches new loudspeakers without an edit here.
    LoudspeakerStatus status = props::loudspeaker::status.defaultValue;
    juce::String group = props::loudspeaker::group.defaultValue;
    juce::String layer = props::loudspeaker::layer.defaultValue;
    juce::Colour colour = props::loudspeaker::colour.defaultValue;
    LoudspeakerKind type = props::loudspeaker::type.defaultValue;
    LoudspeakerIcon icon = props::loudspeaker::icon.defaultValue;
    LoudspeakerSize size = props::loudspeaker::size.defaultValue;
    float horizontalDispersion = props::loudspeaker::horizontalDispersion.defaultValue;
    float verticalDispersion = props::loudspeaker::verticalDispersion.defaultValue;
    LoudspeakerOrder order = props::loudspeaker::order.defaultValue;
    Vec3 reference{props::loudspeaker::xRef.defaultValue, props::loudspeaker::yRef.defaultValue,
                   props::loudspeaker::zRef.defaultValue}; ///< the point the loudspeaker aims at
    // An optional link to a system by uuid. Nothing in this struct checks that such a system
    // exists.
    std::optional<juce::Uuid> performerSystem = props::loudspeaker::immersivePerformerSystem.defaultValue;
    std::optional<juce::Uuid> spatialSystem = props::loudspeaker::immersiveSpatialSystem.defaultValue;
    float performerDelayOffset = props::loudspeaker::immersivePerformerDelayOffset.defaultValue;
    float performerGainOffset = props::loudspeaker::immersivePerformerGainOffset.defaultValue;
    float spatialDelayOffset = props::loudspeaker::immersiveSpatialDelayOffset.defaultValue;
    float spatialGainOffset = props::loudspeaker::immersiveSpatialGainOffset.defaultValue;
    RezereredStatus rezereredStatus = props::loudspeaker::rezereredStatus.defaultValue;
    float rezereredGainOffset = props::loudspeaker::rezereredGainOffset.defaultValue;
    float rezereredDelayOffset = props::loudspeaker::rezereredDelayOffset.defaultValue;
    int rezereredHeight = props::loudspeaker::rezereredHeight.defaultValue;
    TvlStatus tvlStatus = props::loudspeaker::tvlStatus.defaultValue;
    float tvlGainOffset = props::loudspeaker::tvlGainOffset.defaultValue;
    float tvlDelayOffset = props::loudspeaker::tvlDelayOffset.defaultValue;
    int outputChannel = props::loudspeaker::outputChannel.defaultValue; ///< 0-based; -1 for none
    float delay_ms = props::loudspeaker::delay.defaultValue;
    float gain_dB = props::loudspeaker::gain.defaultValue;
};

} // namespace selvane::vt::dtos::venue

namespace selvane::vt::dtos::venue::system
{

/** The fade of a system along one axis. */
struct AxisFade
{
    // The member order is also the order in which writeFades() stores the seven values.
    bool fadeInOut = false;
    bool lowerEnabled = false;
    float lowerStart = 0.0f;
    float lowerStop = 0.0f;
    bool upperEnabled = false;
    float upperStart = 0.0f;
    float upperStop = 0.0f;

    // Compares the floats exactly, without a tolerance, so 0.1f and a value one rounding step away
    // count as different.
    friend bool operator==(const AxisFade&, const AxisFade&) = default;
};

// By default every flag is off and every number is 0, which is how a new system without fades is
// described.
struct FadeSettings
{
    AxisFade x;
    AxisFade y;
    AxisFade z;

    // Equal only when all seven values match on all three axes.
    friend bool operator==(const FadeSettings&, const FadeSettings&) = default;
};

struct PerformerSystemDto
{
    juce::Uuid uuid;
    juce::String name;
    // Starts as disabled, so code that makes a system has to choose its kind.
    PerformerSystemKind type = PerformerSystemKind::disabled;
    Count<256> assignedSpeakersCount{0};
    // Starts at 0, not at the upper bound of 256. Set it when making a system that should accept
    // loudspeakers.
    Count<256> maxSpeakersCount{0};
    FadeSettings fades;
    // Empty means no layer. setFromDto still writes the property then, with a void value.
    std::optional<juce::Uuid> venueLayer;
    std::optional<juce::Uuid> systemToAlignTo;
    // Worth writing even at its default, because the performer reader returns 0, not 1, when the
    // property is missing.
    float sizeMultiplier = 1.0f;
};

// The same values as for a performer system, without the links to a venue layer and to a system to
// align to.
struct SpatialSystemDto
{
    juce::Uuid uuid;
    juce::String name;
    SpatialSystemKind type = SpatialSystemKind::disabled;
    Count<256> assignedSpeakersCount{0};
    Count<256> maxSpeakersCount{0};
    FadeSettings fades;
    float sizeMultiplier = 1.0f;
};

} // namespace selvane::vt::dtos::venue::system
