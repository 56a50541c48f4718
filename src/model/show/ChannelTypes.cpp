/*
 * Gives new channel, dynamics, equaliser and direct input trees their default properties and
 * children. Each property override runs the TypeNode step and then adds the defaults of its own
 * table; the child overrides append subtrees made with createTree, so an output channel brings its
 * dynamics, equaliser and direct input collection with it. The readers later look these children
 * up by type or collection, so they have to be present.
 */
#include "model/show/ChannelTypes.h"

#include "model/show/ChannelReaders.h"

#include <array>

namespace selvane::vt
{

namespace
{
// Holds what sets one default band apart from a plain EQ_BAND tree. Gain is left out, so every
// band keeps the gain from props::eqBand::defaults.
struct DefaultBand
{
    bool enabled;
    float frequency;
    float q;
    // Index into eqFilterTypeNames: 1 for the low cut, 8 for the peaks, 11 for the high cut, so
    // reordering that table would change these defaults.
    int filterType;
};

// A low cut and a high cut (off) around six peaks; q 0.707 is the float, not 1/sqrt(2).
constexpr std::array<DefaultBand, eqBandCount> defaultBands{{{false, 100.0f, 0.707f, 1},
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
    addDefaults(tree, props::channelSettings::defaults);
}

void InputChannelType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    addDefaults(tree, props::InputChannel::defaults);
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
    addDefaults(tree, props::OutputChannel::defaults);
}

void OutputChannelType::addDefaultChildren(juce::ValueTree tree) const
{
    TypeNode::addDefaultChildren(tree);
    tree.appendChild(createTree(DynamicsType{}), nullptr);
    tree.appendChild(createTree(EqType{}), nullptr);
    // Starts empty; OutputChannelReader::getDirectInputs finds this collection, and addDirectInput
    // fills it.
    tree.appendChild(createTree(UuidCollection(collections::DIRECT_INPUTS)), nullptr);
}

void DynamicsType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    addDefaults(tree, props::dynamics::defaults);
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
    addDefaults(tree, props::Compressor::defaults);
}

void ExpanderType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    addDefaults(tree, props::Expander::defaults);
}

void EqType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    addDefaults(tree, props::eq::defaults);
}

void EqType::addDefaultChildren(juce::ValueTree tree) const
{
    TypeNode::addDefaultChildren(tree);
    auto bands = createTree(IndexedCollection(collections::EQ_BANDS));
    // Append order fixes the band index: item 0 is the 100 Hz cut and item 7 the 8000 Hz one.
    for (const auto& band : defaultBands)
    {
        // The band keeps its type's property order: the setters overwrite existing properties.
        EqBandReader reader(createTree(EqBandType{}));
        // The null undo manager keeps these initial values out of the undo history.
        reader.setEnabled(band.enabled, nullptr);
        reader.setFrequency(band.frequency, nullptr);
        reader.setQ(band.q, nullptr);
        reader.setFilterType(band.filterType, nullptr);
        bands.appendChild(reader.getValueTree(), nullptr);
    }
    // Attached last, once filled, so a listener on the EQ tree sees one added child rather than
    // eight separate bands.
    tree.appendChild(bands, nullptr);
}

void EqBandType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    addDefaults(tree, props::eqBand::defaults);
}

void DirectInputType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    addDefaults(tree, props::directInput::defaults);
}

} // namespace selvane::vt
