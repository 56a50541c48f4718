#pragma once

// The data structs that fill new venue items: layers and their points, performer and spatial
// systems with their fades, loudspeakers, and the (unused) boundary message.

#include "common/geometry/Geometry.h"
#include "model/Counting.h"
#include "model/enums/ModelEnums.h"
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

struct PointDto
{
    juce::Uuid uuid;
    Point2D position;
};

struct VenueLayerDto
{
    juce::Uuid uuid;
    juce::String name;
    juce::Colour colour{0xffffffff};
    VenueLayerKind type = VenueLayerKind::surface;
    Vec3 position;
    Quaternion rotation;
    std::vector<Point2D> points; ///< in outline order
};

/** Filled into a new LOUDSPEAKER; the defaults are the type's own. */
struct LoudspeakerDto
{
    juce::Uuid uuid;
    Vec3 position;
    int num = 0;
    std::optional<juce::String> name;
    LoudspeakerStatus status = LoudspeakerStatus::enabled;
    juce::String group;
    juce::String layer;
    juce::Colour colour{0xffff0000};
    LoudspeakerKind type = LoudspeakerKind::point;
    LoudspeakerIcon icon = LoudspeakerIcon::custom;
    LoudspeakerSize size = LoudspeakerSize::medium;
    float horizontalDispersion = 0.0f;
    float verticalDispersion = 0.0f;
    LoudspeakerOrder order = LoudspeakerOrder::first;
    Vec3 reference; ///< the point the loudspeaker aims at
    std::optional<juce::Uuid> performerSystem;
    std::optional<juce::Uuid> spatialSystem;
    float performerDelayOffset = 0.0f;
    float performerGainOffset = 0.0f;
    float spatialDelayOffset = 0.0f;
    float spatialGainOffset = 0.0f;
    RezereredStatus rezereredStatus = RezereredStatus::disabled;
    float rezereredGainOffset = 0.0f;
    float rezereredDelayOffset = 0.0f;
    int rezereredHeight = 0;
    TvlStatus tvlStatus = TvlStatus::disabled;
    float tvlGainOffset = 0.0f;
    float tvlDelayOffset = 0.0f;
    int outputChannel = -1; ///< 0-based; -1 for none
    float delay_ms = 0.0f;
    float gain_dB = 0.0f;
};

} // namespace selvane::vt::dtos::venue

namespace selvane::vt::dtos::venue::system
{

/** The fade of a system along one axis. */
struct AxisFade
{
    bool fadeInOut = false;
    bool lowerEnabled = false;
    float lowerStart = 0.0f;
    float lowerStop = 0.0f;
    bool upperEnabled = false;
    float upperStart = 0.0f;
    float upperStop = 0.0f;

    friend bool operator==(const AxisFade&, const AxisFade&) = default;
};

struct FadeSettings
{
    AxisFade x;
    AxisFade y;
    AxisFade z;

    friend bool operator==(const FadeSettings&, const FadeSettings&) = default;
};

struct PerformerSystemDto
{
    juce::Uuid uuid;
    juce::String name;
    PerformerSystemKind type = PerformerSystemKind::disabled;
    Count<256> assignedSpeakersCount{0};
    Count<256> maxSpeakersCount{0};
    FadeSettings fades;
    std::optional<juce::Uuid> venueLayer;
    std::optional<juce::Uuid> systemToAlignTo;
    float sizeMultiplier = 1.0f;
};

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
