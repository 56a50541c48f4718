#include "model/show/ChannelTypes.h"

#include "model/show/ChannelReaders.h"

#include <array>

namespace selvane::vt
{

namespace
{
/** Input and output channels hold the same properties; each type names them by its own ids. */
template <typename ChannelIds>
void addChannelDefaults(juce::ValueTree tree)
{
    tree.setProperty(ChannelIds::name, toVar("Channel"), nullptr);
    tree.setProperty(ChannelIds::gain_dB, toVar(-96.0f), nullptr);
    tree.setProperty(ChannelIds::mute, toVar(false), nullptr);
    tree.setProperty(ChannelIds::solo, toVar(false), nullptr);
    tree.setProperty(ChannelIds::polarisationflip, toVar(false), nullptr);
    tree.setProperty(ChannelIds::colour, toVar(juce::String()), nullptr);
    tree.setProperty(ChannelIds::hwChannel, toVar(-1), nullptr);
    tree.setProperty(ChannelIds::delay_ms, toVar(0.0f), nullptr);
}

template <typename DynamicsIds>
void addDynamicsDefaults(juce::ValueTree tree, float threshold_dB)
{
    tree.setProperty(DynamicsIds::attack_ms, toVar(10.0f), nullptr);
    tree.setProperty(DynamicsIds::release_ms, toVar(50.0f), nullptr);
    tree.setProperty(DynamicsIds::enabled, toVar(true), nullptr);
    tree.setProperty(DynamicsIds::ratio, toVar(1.0f), nullptr);
    tree.setProperty(DynamicsIds::threshold_dB, toVar(threshold_dB), nullptr);
    tree.setProperty(DynamicsIds::knee_dB, toVar(0.0f), nullptr);
}

struct DefaultBand
{
    bool enabled;
    float frequency;
    float q;
    int filterType;
};

// A low cut and a high cut (off) around six peaks; q 0.707 is the float, not 1/sqrt(2).
constexpr std::array<DefaultBand, 8> defaultBands{{{false, 100.0f, 0.707f, 1},
                                                   {true, 200.0f, 3.0f, 8},
                                                   {true, 350.0f, 3.0f, 8},
                                                   {true, 500.0f, 3.0f, 8},
                                                   {true, 1000.0f, 3.0f, 8},
                                                   {true, 2000.0f, 3.0f, 8},
                                                   {true, 4000.0f, 3.0f, 8},
                                                   {false, 8000.0f, 0.707f, 11}}};

} // namespace

void ChannelSettingsType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    tree.setProperty(ids::CHANNEL_SETTINGS::outputGain_dB, toVar(0.0f), nullptr);
}

void InputChannelType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    addChannelDefaults<detail::InputChannelIds>(tree);
}

void InputChannelType::addDefaultChildren(juce::ValueTree tree) const
{
    TypeNode::addDefaultChildren(tree);
    tree.appendChild(createTree(DynamicsType{}), nullptr);
    tree.appendChild(createTree(EqType{}), nullptr);
}

void OutputChannelType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    addChannelDefaults<detail::OutputChannelIds>(tree);
}

void OutputChannelType::addDefaultChildren(juce::ValueTree tree) const
{
    TypeNode::addDefaultChildren(tree);
    tree.appendChild(createTree(DynamicsType{}), nullptr);
    tree.appendChild(createTree(EqType{}), nullptr);
    tree.appendChild(createTree(UuidCollection(collections::DIRECT_INPUTS)), nullptr);
}

void DynamicsType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    tree.setProperty(ids::DYNAMICS::makeup_dB, toVar(0.0f), nullptr);
}

void DynamicsType::addDefaultChildren(juce::ValueTree tree) const
{
    TypeNode::addDefaultChildren(tree);
    tree.appendChild(createTree(CompressorType{}), nullptr);
    tree.appendChild(createTree(ExpanderType{}), nullptr);
}

void CompressorType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    addDynamicsDefaults<detail::CompressorIds>(tree, -10.0f);
}

void ExpanderType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    addDynamicsDefaults<detail::ExpanderIds>(tree, -30.0f);
}

void EqType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    tree.setProperty(ids::EQ::enabled, toVar(true), nullptr);
    tree.setProperty(ids::EQ::gain_dB, toVar(0.0f), nullptr);
}

void EqType::addDefaultChildren(juce::ValueTree tree) const
{
    TypeNode::addDefaultChildren(tree);
    auto bands = createTree(IndexedCollection(collections::EQ_BANDS));
    for (const auto& band : defaultBands)
    {
        // The band keeps its type's property order: the setters overwrite existing properties.
        EqBandReader reader(createTree(EqBandType{}));
        reader.setEnabled(band.enabled, nullptr);
        reader.setFrequency(band.frequency, nullptr);
        reader.setQ(band.q, nullptr);
        reader.setFilterType(band.filterType, nullptr);
        bands.appendChild(reader.getValueTree(), nullptr);
    }
    tree.appendChild(bands, nullptr);
}

void EqBandType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    tree.setProperty(ids::EQ_BAND::enabled, toVar(false), nullptr);
    tree.setProperty(ids::EQ_BAND::gain_dB, toVar(0.0f), nullptr);
    tree.setProperty(ids::EQ_BAND::freq, toVar(1000.0f), nullptr);
    tree.setProperty(ids::EQ_BAND::q, toVar(1.0f), nullptr);
    tree.setProperty(ids::EQ_BAND::filterType, toVar(5), nullptr);
}

void DirectInputType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    tree.setProperty(ids::DIRECT_INPUT::inputChannel, toVar(-1), nullptr);
    tree.setProperty(ids::DIRECT_INPUT::gain_dB, toVar(-96.0f), nullptr);
    tree.setProperty(ids::DIRECT_INPUT::delay_ms, toVar(0.0f), nullptr);
}

} // namespace selvane::vt
