#pragma once

// Type nodes of the CHANNELS tree's types: the master settings, input and output channels, their
// dynamics (compressor and expander), equaliser with its eight bands, and direct inputs.

#include "model/show/ChannelDtos.h"
#include "model/vt/Framework.h"

namespace selvane::vt
{

class ChannelSettingsType : public TypeNode<NoDtoSupport>
{
public:
    ChannelSettingsType()
        : TypeNode(types::CHANNEL_SETTINGS)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** Properties: name, gain, mute, solo, polarity flip, colour, hardware channel, delay; children:
    DYNAMICS, EQ. */
class InputChannelType : public TypeNode<dtos::InputChannelDto>
{
public:
    InputChannelType()
        : TypeNode(types::INPUT_CHANNEL)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
    void addDefaultChildren(juce::ValueTree tree) const override;
};

/** The input channel's properties; children: DYNAMICS, EQ and the empty DIRECT_INPUTS. */
class OutputChannelType : public TypeNode<dtos::OutputChannelDto>
{
public:
    OutputChannelType()
        : TypeNode(types::OUTPUT_CHANNEL)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
    void addDefaultChildren(juce::ValueTree tree) const override;
};

/** The make-up gain; children: COMPRESSOR, EXPANDER. */
class DynamicsType : public TypeNode<dtos::DynamicsDto>
{
public:
    DynamicsType()
        : TypeNode(types::DYNAMICS)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
    void addDefaultChildren(juce::ValueTree tree) const override;
};

/** Threshold -10 dB. */
class CompressorType : public TypeNode<dtos::CompressorDto>
{
public:
    CompressorType()
        : TypeNode(types::COMPRESSOR)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** The compressor's properties with threshold -30 dB. */
class ExpanderType : public TypeNode<dtos::ExpanderDto>
{
public:
    ExpanderType()
        : TypeNode(types::EXPANDER)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** How many bands a new EQ has. */
inline constexpr int eqBandCount = 8;

/** Enabled, output gain; child: EQ_BANDS with the eight default bands. */
class EqType : public TypeNode<NoDtoSupport>
{
public:
    EqType()
        : TypeNode(types::EQ)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
    void addDefaultChildren(juce::ValueTree tree) const override;
};

/** "filterType" is an index into selvane::eqFilterTypeNames. */
class EqBandType : public TypeNode<dtos::EqBandDto>
{
public:
    EqBandType()
        : TypeNode(types::EQ_BAND)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** "uuid" is not among the defaults: setFromDto appends it. */
class DirectInputType : public TypeNode<dtos::DirectInputDto>
{
public:
    DirectInputType()
        : TypeNode(types::DIRECT_INPUT)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

} // namespace selvane::vt
