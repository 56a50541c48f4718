#pragma once

// The IMMERSIVE tree: the immersive sources (SOURCE items of the "SOURCES" collection) and the
// immersive settings. Type nodes, the source record and the rules shared by the readers.

#include "common/geometry/Geometry.h"
#include "model/vt/Framework.h"

#include <optional>
#include <vector>

namespace selvane::vt
{

namespace dtos::immersive
{

/** The input channels of a source, one entry per channel of its layout; empty for none. */
using SourceInputs = std::vector<std::optional<Number<512>>>;

/** The data a source is filled from. A default record is the new-source record: a fresh uuid
    and the defaults of a new source, with one empty input. */
struct SourceDto
{
    juce::Uuid uuid;
    juce::String name;
    SourceStatus status = SourceStatus::enabled;
    SourceLock lock = SourceLock::disabled;
    SourceControl control = SourceControl::osc;
    SourceIcon icon = SourceIcon::mic;
    SourceKind type = SourceKind::spatial;
    SourceLayout layout = SourceLayout::mono;
    SourceInputs inputs{std::nullopt};
    juce::String colour{"#3399FF"};
    Vec3 position;
    AutoZ autoZ = AutoZ::off;
    SpatialPanMode spatialPanMode = SpatialPanMode::wav;
    PerformerPanMode performerPanMode = PerformerPanMode::precedence;
    DistanceMode distanceMode = DistanceMode::off;
    float size = 80.0f;
    float gain = 0.0f;
    float nearGain = 0.0f;
    std::optional<int> oscId;
    double yaw = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
    float width = 80.0f;
    std::optional<juce::Uuid> venueLayer;
};

} // namespace dtos::immersive

/** IMMERSIVE: only "treeVersion"; its children are appended by createDefaultImmersiveTree. */
class ImmersiveType : public TypeNode<NoDtoSupport>
{
public:
    ImmersiveType()
        : TypeNode(types::IMMERSIVE)
    {
    }
};

/** IMMERSIVE_SETTINGS: "immersiveGain_dB" 0; no children. */
class ImmersiveSettingsType : public TypeNode<NoDtoSupport>
{
public:
    ImmersiveSettingsType()
        : TypeNode(types::IMMERSIVE_SETTINGS)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

juce::ValueTree createDefaultImmersiveSettingsTree();

/** A new IMMERSIVE tree: the empty "SOURCES" collection, then default immersive settings. */
juce::ValueTree createDefaultImmersiveTree();

namespace immersive
{

/** SOURCE: 24 defaults (the "uuid" and "venueLayer" come from the record); no children. */
class SourceType : public TypeNode<dtos::immersive::SourceDto>
{
public:
    SourceType()
        : TypeNode(types::SOURCE)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** How many input channels a layout has: 1 for mono, 2 for stereo. Any other value is a fault
    of the program (the stored texts are read through the layout table first) and ends it. */
Count<512> channelsInLayout(SourceLayout layout);

/** The input number of an outside integer: 1 to 512, else empty (no input). */
std::optional<Number<512>> toInputNumber(long long value);

} // namespace immersive

} // namespace selvane::vt
