/*
 * Builds the default immersive trees and holds the rules that SourceReader relies on: the channel
 * count of a layout and the range of an input number.
 */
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
    // The null undo manager keeps the construction of a tree out of the undo history.
    tree.appendChild(createTree(UuidCollection(collections::SOURCES)), nullptr);
    tree.appendChild(createDefaultImmersiveSettingsTree(), nullptr);
    return tree;
}

namespace immersive
{

void SourceType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    addDefaults(tree, props::source::defaults);
}

void SourceType::reportUnknownText(const juce::ValueTree& tree, const juce::Identifier& property,
                                   const juce::String& fallback)
{
    // This only logs: the tree keeps the unknown text, and the fallback is just printed.
    LOG_WARNING("Source {}: \"{}\" holds \"{}\", which is none of its values; reading it as \"{}\"",
                tree.getProperty(ids::_special::uuid).toString(), property.toString(),
                tree.getProperty(property).toString(), fallback);
}

Count<512> channelsInLayout(SourceLayout layout)
{
    // Without a default case a compiler can warn about a layout that has none; a value cast from
    // outside the enumeration reaches the terminate below.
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
    // For example 512 is kept, while 0 and 513 come back empty.
    return Number<512>::tryFrom(value);
}

} // namespace immersive

} // namespace selvane::vt
