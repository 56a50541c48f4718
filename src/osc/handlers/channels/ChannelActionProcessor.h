#pragma once

// Applies channel actions to the show's input or output channels.

#include "model/Counting.h"
#include "model/show/ChannelsReader.h"
#include "osc/Handler.h"

#include <optional>

namespace selvane::osc
{

enum class ChannelType
{
    Input = 0,
    Output = 1
};

/** What differs between input and output channels. */
template <ChannelType Type>
struct ChannelTraits;

template <>
struct ChannelTraits<ChannelType::Input>
{
    static vt::InputChannelsReader getChannels(const vt::ChannelsReader& channels)
    {
        return channels.getInputChannels();
    }
    static const juce::Identifier& group() { return groups::InputChannels; }
};

template <>
struct ChannelTraits<ChannelType::Output>
{
    static vt::OutputChannelsReader getChannels(const vt::ChannelsReader& channels)
    {
        return channels.getOutputChannels();
    }
    static const juce::Identifier& group() { return groups::OutputChannels; }
};

/** Applies "SetDelay", "SetGain", "SetMute", "SetSolo", "SetPolarity", "SetEQ",
    "SetEQOverallGain", "SetExpander", "SetCompressor" and "SetDynamicsGain" to one channel
    of its type, with the clamps of each parameter. It reads the channel collection afresh for
    every action and does not look at the action's group: callers route only actions of its
    channel type here. An unknown action for an existing channel is logged at WARNING; a target
    that names no channel, and values that are not finite, are dropped silently. */
template <ChannelType Type>
class ChannelActionProcessor : public ActionProcessor
{
public:
    explicit ChannelActionProcessor(const vt::ChannelsReader& channelsToUse);

    void process(const Action& action) override;

    /** A number from 1 to the channel count (and at most 512), or the lowest-numbered channel
        whose name equals the text exactly; else empty. */
    std::optional<Number<512>> findChannelNumber(const Target& target) const;

private:
    vt::ChannelsReader channels;
};

extern template class ChannelActionProcessor<ChannelType::Input>;
extern template class ChannelActionProcessor<ChannelType::Output>;

} // namespace selvane::osc
