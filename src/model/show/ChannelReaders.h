#pragma once

// Readers of the channel trees: master settings, input and output channels, dynamics,
// equaliser and bands, and the direct inputs of an output channel.

#include "model/show/ChannelTypes.h"

#include <optional>

namespace selvane::vt
{

class ChannelSettingsReader : public Reader<ChannelSettingsType>
{
public:
    using Reader::Reader;

    // clang-format off
    float getOutputGain() const { return get(props::channelSettings::outputGain); }
    void setOutputGain(float gain_dB, juce::UndoManager* um) { set(props::channelSettings::outputGain, gain_dB, um); }
    // clang-format on
};

/** The reader of a compressor or an expander, over its property table P. */
template <typename TypeNodeT, typename P>
class DynamicsStageReader : public Reader<TypeNodeT>
{
public:
    using Reader<TypeNodeT>::Reader;

    // clang-format off
    float getAttack() const { return this->get(P::attack); }
    void setAttack(float ms, juce::UndoManager* um) { this->set(P::attack, ms, um); }
    float getRelease() const { return this->get(P::release); }
    void setRelease(float ms, juce::UndoManager* um) { this->set(P::release, ms, um); }
    bool getEnabled() const { return this->get(P::enabled); }
    void setEnabled(bool enabled, juce::UndoManager* um) { this->set(P::enabled, enabled, um); }
    float getRatio() const { return this->get(P::ratio); }
    void setRatio(float ratio, juce::UndoManager* um) { this->set(P::ratio, ratio, um); }
    float getThreshold() const { return this->get(P::threshold); }
    void setThreshold(float dB, juce::UndoManager* um) { this->set(P::threshold, dB, um); }
    float getKnee() const { return this->get(P::knee); }
    void setKnee(float dB, juce::UndoManager* um) { this->set(P::knee, dB, um); }
    // clang-format on
};

class CompressorReader : public DynamicsStageReader<CompressorType, props::Compressor>
{
public:
    using DynamicsStageReader::DynamicsStageReader;
};

class ExpanderReader : public DynamicsStageReader<ExpanderType, props::Expander>
{
public:
    using DynamicsStageReader::DynamicsStageReader;
};

class DynamicsReader : public Reader<DynamicsType>
{
public:
    using Reader::Reader;

    float getMakeup() const { return get(props::dynamics::makeup); }
    void setMakeup(float gain_dB, juce::UndoManager* um) { set(props::dynamics::makeup, gain_dB, um); }

    CompressorReader getCompressor() const { return CompressorReader(getChild(types::COMPRESSOR)); }
    ExpanderReader getExpander() const { return ExpanderReader(getChild(types::EXPANDER)); }
};

class EqBandReader : public Reader<EqBandType>
{
public:
    using Reader::Reader;

    // clang-format off
    bool getEnabled() const { return get(props::eqBand::enabled); }
    void setEnabled(bool enabled, juce::UndoManager* um) { set(props::eqBand::enabled, enabled, um); }
    float getGain() const { return get(props::eqBand::gain); }
    void setGain(float gain_dB, juce::UndoManager* um) { set(props::eqBand::gain, gain_dB, um); }
    float getFrequency() const { return get(props::eqBand::frequency); }
    void setFrequency(float hz, juce::UndoManager* um) { set(props::eqBand::frequency, hz, um); }
    float getQ() const { return get(props::eqBand::q); }
    void setQ(float q, juce::UndoManager* um) { set(props::eqBand::q, q, um); }
    /** An index into eqFilterTypeNames. */
    int getFilterType() const { return get(props::eqBand::filterType); }
    void setFilterType(int filterType, juce::UndoManager* um) { set(props::eqBand::filterType, filterType, um); }
    // clang-format on
};

/** Band i is item i. */
class EqBandsReader : public IndexedCollectionReader<EqBandReader>
{
public:
    using IndexedCollectionReader::IndexedCollectionReader;
};

class EqReader : public Reader<EqType>
{
public:
    using Reader::Reader;

    bool getEnabled() const { return get(props::eq::enabled); }
    float getGain() const { return get(props::eq::gain); }
    void setGain(float gain_dB, juce::UndoManager* um) { set(props::eq::gain, gain_dB, um); }

    EqBandsReader getBands() const
    {
        return EqBandsReader(findIndexedCollection(getValueTree(), collections::EQ_BANDS));
    }
};

class DirectInputReader : public Reader<DirectInputType>
{
public:
    using Reader::Reader;

    juce::Uuid getUuid() const { return getProperty<juce::Uuid>(ids::_special::uuid); }
    // clang-format off
    /** The input channel as the caller gave it. */
    int getInputChannel() const { return get(props::directInput::inputChannel); }
    void setInputChannel(int channel, juce::UndoManager* um) { set(props::directInput::inputChannel, channel, um); }
    float getGain() const { return get(props::directInput::gain); }
    void setGain(float gain_dB, juce::UndoManager* um) { set(props::directInput::gain, gain_dB, um); }
    float getDelay() const { return get(props::directInput::delay); }
    void setDelay(float ms, juce::UndoManager* um) { set(props::directInput::delay, ms, um); }
    // clang-format on

    /** Writes uuid, gain, delay, input channel. */
    void setFromDto(const dtos::DirectInputDto& dto);
};

/** The direct inputs of an output channel, at most one per input channel when added through
    addDirectInput. */
class DirectInputsReader : public UuidCollectionReader<DirectInputReader>
{
public:
    using UuidCollectionReader::UuidCollectionReader;

    bool hasDirectInput(int inputChannel) const { return positionOf(inputChannel).has_value(); }

    /** Adds a direct input (the record's gain and delay) unless the input channel has one
        already. */
    void addDirectInput(int inputChannel);

    std::optional<DirectInputReader> findDirectInput(int inputChannel) const;

    /** Removes the first direct input of the input channel; false when there is none. */
    bool removeDirectInput(int inputChannel);

private:
    std::optional<int> positionOf(int inputChannel) const;
};

/** The reader of an input or an output channel, over its property table P. */
template <typename TypeNodeT, typename P>
class ChannelReaderBase : public Reader<TypeNodeT>
{
public:
    using Reader<TypeNodeT>::Reader;

    // clang-format off
    juce::String getName() const { return this->get(P::name); }
    void setName(const juce::String& name, juce::UndoManager* um) { this->set(P::name, name, um); }
    float getGain() const { return this->get(P::gain); }
    void setGain(float gain_dB, juce::UndoManager* um) { this->set(P::gain, gain_dB, um); }
    bool getMute() const { return this->get(P::mute); }
    void setMute(bool mute, juce::UndoManager* um) { this->set(P::mute, mute, um); }
    bool getSolo() const { return this->get(P::solo); }
    void setSolo(bool solo, juce::UndoManager* um) { this->set(P::solo, solo, um); }
    bool getPolarisationFlip() const { return this->get(P::polarisationFlip); }
    void setPolarisationFlip(bool flip, juce::UndoManager* um) { this->set(P::polarisationFlip, flip, um); }
    /** Free text; empty by default. */
    juce::String getColour() const { return this->get(P::colour); }
    void setColour(const juce::String& colour, juce::UndoManager* um) { this->set(P::colour, colour, um); }
    /** -1 for none. */
    int getHwChannel() const { return this->get(P::hwChannel); }
    void setHwChannel(int channel, juce::UndoManager* um) { this->set(P::hwChannel, channel, um); }
    float getDelay() const { return this->get(P::delay); }
    void setDelay(float ms, juce::UndoManager* um) { this->set(P::delay, ms, um); }
    // clang-format on

    EqReader getEq() const { return EqReader(this->getChild(types::EQ)); }
    DynamicsReader getDynamics() const { return DynamicsReader(this->getChild(types::DYNAMICS)); }
};

class InputChannelReader : public ChannelReaderBase<InputChannelType, props::InputChannel>,
                           public JsonableProperties<InputChannelReader>
{
public:
    using ChannelReaderBase::ChannelReaderBase;
};

class OutputChannelReader : public ChannelReaderBase<OutputChannelType, props::OutputChannel>
{
public:
    using ChannelReaderBase::ChannelReaderBase;

    DirectInputsReader getDirectInputs() const
    {
        return DirectInputsReader(findUuidCollection(getValueTree(), collections::DIRECT_INPUTS));
    }
};

} // namespace selvane::vt
