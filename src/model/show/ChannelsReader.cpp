/*
 * Builds the CHANNELS tree and resizes its two channel collections. Creation clamps an
 * out-of-range count so that a tree still results, whereas setNumChannels refuses one and keeps
 * the collection as it is. The getters wrap the subtrees found in this tree, so edits through the
 * returned readers change it.
 */
#include "model/show/ChannelsReader.h"

#include "common/log/Log.h"

#include <algorithm>

namespace selvane::vt
{

namespace
{
// Brings 600 down to 512 and -3 up to 0, and warns only when the value changed.
int clampedCount(int count, const char* what)
{
    const auto clamped = std::clamp(count, 0, maxChannelCount);
    if (clamped != count)
        LOG_WARNING("Channels: {} count {} is outside 0 to {}; building {}", what, count, maxChannelCount,
                    clamped);
    return clamped;
}

// The reader is taken by value but shares the tree, so the caller's collection changes. The count
// must not be negative: size() would stay above it even when empty, and the first loop would not
// end.
template <typename CollectionReader>
void resize(CollectionReader collection, int count)
{
    while (collection.size() > count)
        collection.removeAt(collection.size() - 1);
    while (collection.size() < count)
        collection.appendDefault();
}
} // namespace

InputChannelsReader::InputChannelsReader()
    : IndexedCollectionReader(createTree(IndexedCollection(collections::INPUT_CHANNELS)))
{
}

OutputChannelsReader::OutputChannelsReader()
    : IndexedCollectionReader(createTree(IndexedCollection(collections::OUTPUT_CHANNELS)))
{
}

juce::ValueTree createDefaultChannelsTree(int inputs, int outputs)
{
    auto tree = createVersionedTree(types::CHANNELS);
    tree.appendChild(createTree(ChannelSettingsType{}), nullptr);

    auto inputChannels = createTree(IndexedCollection(collections::INPUT_CHANNELS));
    for (int i = clampedCount(inputs, "input channel"); i > 0; --i)
        inputChannels.appendChild(createTree(InputChannelType{}), nullptr);
    tree.appendChild(inputChannels, nullptr);

    auto outputChannels = createTree(IndexedCollection(collections::OUTPUT_CHANNELS));
    for (int i = clampedCount(outputs, "output channel"); i > 0; --i)
        outputChannels.appendChild(createTree(OutputChannelType{}), nullptr);
    tree.appendChild(outputChannels, nullptr);

    return tree;
}

// Reads the counts once, at construction; later count changes have to be passed to setNumChannels.
ChannelsReader::ChannelsReader(const ShowReader& show)
    : Reader(createDefaultChannelsTree(show.getNumInputChannels(), show.getNumOutputChannels()))
{
}

InputChannelsReader ChannelsReader::getInputChannels() const
{
    return InputChannelsReader(findIndexedCollection(getValueTree(), collections::INPUT_CHANNELS));
}

OutputChannelsReader ChannelsReader::getOutputChannels() const
{
    return OutputChannelsReader(findIndexedCollection(getValueTree(), collections::OUTPUT_CHANNELS));
}

ChannelSettingsReader ChannelsReader::getChannelSettings() const
{
    return ChannelSettingsReader(getChild(types::CHANNEL_SETTINGS));
}

// The counts are judged separately: (600, 64) leaves the inputs alone and still resizes the
// outputs to 64.
void ChannelsReader::setNumChannels(int inputs, int outputs)
{
    if (const auto count = checkedChannelCount(inputs, "input channel", "Channels"))
        resize(getInputChannels(), count->get());
    if (const auto count = checkedChannelCount(outputs, "output channel", "Channels"))
        resize(getOutputChannels(), count->get());
}

} // namespace selvane::vt
