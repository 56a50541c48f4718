#pragma once

// The IMMERSIVE tree: the immersive sources (SOURCE items of the "SOURCES" collection) and the
// immersive settings. Type nodes, the source record and the rules shared by the readers.

#include "common/geometry/Geometry.h"
#include "model/immersive/SourceProperties.h"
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
    juce::String name = props::source::name.defaultValue;
    SourceStatus status = props::source::status.defaultValue;
    SourceLock lock = props::source::lock.defaultValue;
    SourceControl control = props::source::control.defaultValue;
    SourceIcon icon = props::source::icon.defaultValue;
    SourceKind type = props::source::type.defaultValue;
    SourceLayout layout = props::source::layout.defaultValue;
    /** One empty entry per channel of the default (mono) layout. */
    SourceInputs inputs{std::nullopt};
    juce::String colour = props::source::colour.defaultValue;
    Vec3 position{props::source::x.defaultValue, props::source::y.defaultValue,
                  props::source::z.defaultValue};
    AutoZ autoZ = props::source::autoZ.defaultValue;
    SpatialPanMode spatialPanMode = props::source::spatialPanMode.defaultValue;
    PerformerPanMode performerPanMode = props::source::performerPanMode.defaultValue;
    DistanceMode distanceMode = props::source::distanceMode.defaultValue;
    float size = props::source::size.defaultValue;
    float gain = props::source::gain.defaultValue;
    float nearGain = props::source::nearGain.defaultValue;
    /** None, like the default void "oscId". */
    std::optional<int> oscId;
    double yaw = props::source::yaw.defaultValue;
    double pitch = props::source::pitch.defaultValue;
    double roll = props::source::roll.defaultValue;
    float width = props::source::width.defaultValue;
    std::optional<juce::Uuid> venueLayer = props::source::venueLayer.defaultValue;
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

    /** Logs (WARNING) a stored text that is none of its enum's values, naming the source. */
    static void reportUnknownText(const juce::ValueTree& tree, const juce::Identifier& property,
                                  const juce::String& fallback);
};

/** How many input channels a layout has: 1 for mono, 2 for stereo. Any other value is a fault
    of the program (the stored texts are read through the layout table first) and ends it. */
Count<512> channelsInLayout(SourceLayout layout);

/** The input number of an outside integer: 1 to 512, else empty (no input). */
std::optional<Number<512>> toInputNumber(long long value);

} // namespace immersive

} // namespace selvane::vt
