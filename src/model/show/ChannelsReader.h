#pragma once

// The CHANNELS tree: the master channel settings and the input and output channel collections,
// sized from the SHOW tree's channel counts.

#include "model/show/ChannelCount.h"
#include "model/show/ChannelReaders.h"
#include "model/show/ShowReader.h"

namespace selvane::vt
{

inline const juce::String inputChannels_json_name{"inputChannels"};

/** The input channels; channel number n (1-based) is item n - 1. */
class InputChannelsReader : public IndexedCollectionReader<InputChannelReader>,
                            public JsonableCollection<inputChannels_json_name, InputChannelsReader>
{
public:
    using IndexedCollectionReader::IndexedCollectionReader;

    /** A new, empty "INPUT_CHANNELS" collection of its own, in no show. */
    InputChannelsReader();
};

/** The output channels; channel number n (1-based) is item n - 1. */
class OutputChannelsReader : public IndexedCollectionReader<OutputChannelReader>
{
public:
    using IndexedCollectionReader::IndexedCollectionReader;

    /** A new, empty "OUTPUT_CHANNELS" collection of its own, in no show. */
    OutputChannelsReader();
};

/** Names the CHANNELS root, which has no type node. */
struct ChannelsType
{
};

/** A new CHANNELS tree: the settings, then `inputs` default input channels and `outputs`
    default output channels. Counts outside 0 to 512 are brought to the nearest of them, with a
    WARNING. */
juce::ValueTree createDefaultChannelsTree(int inputs, int outputs);

class ChannelsReader : public Reader<ChannelsType>
{
public:
    using Reader::Reader;

    /** A new CHANNELS tree sized by the show's channel counts. */
    explicit ChannelsReader(const ShowReader& show);

    InputChannelsReader getInputChannels() const;
    OutputChannelsReader getOutputChannels() const;
    ChannelSettingsReader getChannelSettings() const;

    /** Removes channels from the end or appends default ones until each collection holds its
        count. Surviving channels keep their trees and settings; equal counts change nothing.
        A count outside 0 to 512 is refused (logged) and leaves its collection unchanged. */
    void setNumChannels(int inputs, int outputs);
};

} // namespace selvane::vt
