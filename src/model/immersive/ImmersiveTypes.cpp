#include "model/immersive/ImmersiveTypes.h"

#include "common/log/Log.h"

#include <exception>

namespace selvane::vt
{

void ImmersiveSettingsType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    tree.setProperty(ids::IMMERSIVE_SETTINGS::immersiveGain_dB, toVar(0.0), nullptr);
}

juce::ValueTree createDefaultImmersiveSettingsTree()
{
    return createTree(ImmersiveSettingsType{});
}

juce::ValueTree createDefaultImmersiveTree()
{
    auto tree = createTree(ImmersiveType{});
    tree.appendChild(createTree(UuidCollection(collections::SOURCES)), nullptr);
    tree.appendChild(createDefaultImmersiveSettingsTree(), nullptr);
    return tree;
}

namespace immersive
{

void SourceType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    namespace p = ids::SOURCE;
    tree.setProperty(p::x, toVar(0.0), nullptr);
    tree.setProperty(p::y, toVar(0.0), nullptr);
    tree.setProperty(p::z, toVar(0.0), nullptr);
    tree.setProperty(p::name, toVar(juce::String()), nullptr);
    tree.setProperty(p::lock, toVar(SourceLock::disabled), nullptr);
    tree.setProperty(p::control, toVar(SourceControl::osc), nullptr);
    tree.setProperty(p::icon, toVar(SourceIcon::mic), nullptr);
    tree.setProperty(p::oscId, juce::var(), nullptr);
    tree.setProperty(p::type, toVar(SourceKind::spatial), nullptr);
    tree.setProperty(p::autoZ, toVar(AutoZ::off), nullptr);
    tree.setProperty(p::layout, toVar(SourceLayout::mono), nullptr);
    tree.setProperty(p::colour, toVar("#3399FF"), nullptr);
    tree.setProperty(p::size, toVar(80.0f), nullptr);
    tree.setProperty(p::status, toVar(SourceStatus::enabled), nullptr);
    tree.setProperty(p::gain_db, toVar(0.0f), nullptr);
    tree.setProperty(p::nearGain_db, toVar(0.0f), nullptr);
    tree.setProperty(p::inputs, toVar(juce::String()), nullptr);
    tree.setProperty(p::spatialPanMode, toVar(SpatialPanMode::wav), nullptr);
    tree.setProperty(p::performerPanMode, toVar(PerformerPanMode::precedence), nullptr);
    tree.setProperty(p::distanceMode, toVar(DistanceMode::off), nullptr);
    tree.setProperty(p::yaw, toVar(0.0), nullptr);
    tree.setProperty(p::pitch, toVar(0.0), nullptr);
    tree.setProperty(p::roll, toVar(0.0), nullptr);
    tree.setProperty(p::width, toVar(80.0f), nullptr);
}

Count<512> channelsInLayout(SourceLayout layout)
{
    switch (layout)
    {
    case SourceLayout::mono:
        return Count<512>(1);
    case SourceLayout::stereo:
        return Count<512>(2);
    }
    LOG_CRITICAL("layout not defined yet");
    std::terminate();
}

std::optional<Number<512>> toInputNumber(long long value)
{
    return Number<512>::tryFrom(value);
}

} // namespace immersive

} // namespace selvane::vt
