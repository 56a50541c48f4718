#pragma once

// The data structs of the channel tree types. Channels, their processing and EQ bands are never
// filled from data (they are made with their defaults and then changed property by property), so
// their structs are empty and only tie each type node to its reader. Direct inputs are added
// from a DirectInputDto.

#include "model/show/ChannelProperties.h"

#include <juce_core/juce_core.h>

namespace selvane::vt::dtos
{

struct InputChannelDto
{
};

struct OutputChannelDto
{
};

struct DynamicsDto
{
};

struct CompressorDto
{
};

struct ExpanderDto
{
};

struct EqBandDto
{
};

/** A direct input of an output channel: an input channel fed straight to it. */
struct DirectInputDto
{
    juce::Uuid uuid;
    int inputChannel = props::directInput::inputChannel.defaultValue;
    float delay_ms = props::directInput::delay.defaultValue;
    float gain_dB = props::directInput::gain.defaultValue;
};

} // namespace selvane::vt::dtos
