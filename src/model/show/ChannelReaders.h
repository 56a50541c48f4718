#pragma once

// Readers of the channel trees: master settings, input and output channels, dynamics,
// equaliser and bands, and the direct inputs of an output channel.

#include "model/show/ChannelTypes.h"

#include <optional>

namespace selvane::vt
{

namespace detail
{
// Input and output channels, and compressors and expanders, hold the same properties; each type
// names them by the ids of its own group, gathered here so that one reader template serves both.

struct InputChannelIds
{
    static inline const auto& name = ids::INPUT_CHANNEL::name;
    static inline const auto& gain_dB = ids::INPUT_CHANNEL::gain_dB;
    static inline const auto& mute = ids::INPUT_CHANNEL::mute;
    static inline const auto& solo = ids::CHANNEL_SETTINGS::solo;
    static inline const auto& polarisationflip = ids::INPUT_CHANNEL::polarisationflip;
    static inline const auto& colour = ids::INPUT_CHANNEL::colour;
    static inline const auto& hwChannel = ids::INPUT_CHANNEL::hwChannel;
    static inline const auto& delay_ms = ids::INPUT_CHANNEL::delay_ms;
};

struct OutputChannelIds
{
    static inline const auto& name = ids::OUTPUT_CHANNEL::name;
    static inline const auto& gain_dB = ids::OUTPUT_CHANNEL::gain_dB;
    static inline const auto& mute = ids::OUTPUT_CHANNEL::mute;
    static inline const auto& solo = ids::CHANNEL_SETTINGS::solo;
    static inline const auto& polarisationflip = ids::OUTPUT_CHANNEL::polarisationflip;
    static inline const auto& colour = ids::OUTPUT_CHANNEL::colour;
    static inline const auto& hwChannel = ids::OUTPUT_CHANNEL::hwChannel;
    static inline const auto& delay_ms = ids::OUTPUT_CHANNEL::delay_ms;
};

struct CompressorIds
{
    static inline const auto& attack_ms = ids::COMPRESSOR::attack_ms;
    static inline const auto& release_ms = ids::COMPRESSOR::release_ms;
    static inline const auto& enabled = ids::COMPRESSOR::enabled;
    static inline const auto& ratio = ids::COMPRESSOR::ratio;
    static inline const auto& threshold_dB = ids::COMPRESSOR::threshold_dB;
    static inline const auto& knee_dB = ids::COMPRESSOR::knee_dB;
};

struct ExpanderIds
{
    static inline const auto& attack_ms = ids::EXPANDER::attack_ms;
    static inline const auto& release_ms = ids::EXPANDER::release_ms;
    static inline const auto& enabled = ids::EXPANDER::enabled;
    static inline const auto& ratio = ids::EXPANDER::ratio;
    static inline const auto& threshold_dB = ids::EXPANDER::threshold_dB;
    static inline const auto& knee_dB = ids::EXPANDER::knee_dB;
};
} // namespace detail

class ChannelSettingsReader : public Reader<ChannelSettingsType>
{
public:
    using Reader::Reader;

    float getOutputGain() const { return getProperty<float>(ids::CHANNEL_SETTINGS::outputGain_dB); }
    void setOutputGain(float gain_dB, juce::UndoManager* um)
    {
        setProperty(ids::CHANNEL_SETTINGS::outputGain_dB, gain_dB, um);
    }
};

/** The reader of a compressor or an expander. */
template <typename TypeNodeT, typename Ids>
class DynamicsStageReader : public Reader<TypeNodeT>
{
public:
    using Reader<TypeNodeT>::Reader;

    float getAttack() const { return this->template getProperty<float>(Ids::attack_ms); }
    void setAttack(float ms, juce::UndoManager* um) { this->setProperty(Ids::attack_ms, ms, um); }
    float getRelease() const { return this->template getProperty<float>(Ids::release_ms); }
    void setRelease(float ms, juce::UndoManager* um) { this->setProperty(Ids::release_ms, ms, um); }
    bool getEnabled() const { return this->template getProperty<bool>(Ids::enabled); }
    void setEnabled(bool enabled, juce::UndoManager* um) { this->setProperty(Ids::enabled, enabled, um); }
    float getRatio() const { return this->template getProperty<float>(Ids::ratio); }
    void setRatio(float ratio, juce::UndoManager* um) { this->setProperty(Ids::ratio, ratio, um); }
    float getThreshold() const { return this->template getProperty<float>(Ids::threshold_dB); }
    void setThreshold(float dB, juce::UndoManager* um) { this->setProperty(Ids::threshold_dB, dB, um); }
    float getKnee() const { return this->template getProperty<float>(Ids::knee_dB); }
    void setKnee(float dB, juce::UndoManager* um) { this->setProperty(Ids::knee_dB, dB, um); }
};

class CompressorReader : public DynamicsStageReader<CompressorType, detail::CompressorIds>
{
public:
    using DynamicsStageReader::DynamicsStageReader;
};

class ExpanderReader : public DynamicsStageReader<ExpanderType, detail::ExpanderIds>
{
public:
    using DynamicsStageReader::DynamicsStageReader;
};

class DynamicsReader : public Reader<DynamicsType>
{
public:
    using Reader::Reader;

    float getMakeup() const { return getProperty<float>(ids::DYNAMICS::makeup_dB); }
    void setMakeup(float gain_dB, juce::UndoManager* um)
    {
        setProperty(ids::DYNAMICS::makeup_dB, gain_dB, um);
    }

    CompressorReader getCompressor() const { return CompressorReader(getChild(types::COMPRESSOR)); }
    ExpanderReader getExpander() const { return ExpanderReader(getChild(types::EXPANDER)); }
};

class EqBandReader : public Reader<EqBandType>
{
public:
    using Reader::Reader;

    bool getEnabled() const { return getProperty<bool>(ids::EQ_BAND::enabled); }
    void setEnabled(bool enabled, juce::UndoManager* um) { setProperty(ids::EQ_BAND::enabled, enabled, um); }
    float getGain() const { return getProperty<float>(ids::EQ_BAND::gain_dB); }
    void setGain(float gain_dB, juce::UndoManager* um) { setProperty(ids::EQ_BAND::gain_dB, gain_dB, um); }
    float getFrequency() const { return getProperty<float>(ids::EQ_BAND::freq); }
    void setFrequency(float hz, juce::UndoManager* um) { setProperty(ids::EQ_BAND::freq, hz, um); }
    float getQ() const { return getProperty<float>(ids::EQ_BAND::q); }
    void setQ(float q, juce::UndoManager* um) { setProperty(ids::EQ_BAND::q, q, um); }
    /** An index into eqFilterTypeNames. */
    int getFilterType() const { return getProperty<int>(ids::EQ_BAND::filterType); }
    void setFilterType(int filterType, juce::UndoManager* um)
    {
        setProperty(ids::EQ_BAND::filterType, filterType, um);
    }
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

    bool getEnabled() const { return getProperty<bool>(ids::EQ::enabled); }
    float getGain() const { return getProperty<float>(ids::EQ::gain_dB); }
    void setGain(float gain_dB, juce::UndoManager* um) { setProperty(ids::EQ::gain_dB, gain_dB, um); }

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
    /** The input channel as the caller gave it. */
    int getInputChannel() const { return getProperty<int>(ids::DIRECT_INPUT::inputChannel); }
    void setInputChannel(int channel, juce::UndoManager* um)
    {
        setProperty(ids::DIRECT_INPUT::inputChannel, channel, um);
    }
    float getGain() const { return getProperty<float>(ids::DIRECT_INPUT::gain_dB); }
    void setGain(float gain_dB, juce::UndoManager* um)
    {
        setProperty(ids::DIRECT_INPUT::gain_dB, gain_dB, um);
    }
    float getDelay() const { return getProperty<float>(ids::DIRECT_INPUT::delay_ms); }
    void setDelay(float ms, juce::UndoManager* um) { setProperty(ids::DIRECT_INPUT::delay_ms, ms, um); }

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

    /** Adds a direct input (gain -96 dB, delay 0) unless the input channel has one already. */
    void addDirectInput(int inputChannel);

    std::optional<DirectInputReader> findDirectInput(int inputChannel) const;

    /** Removes the first direct input of the input channel; false when there is none. */
    bool removeDirectInput(int inputChannel);

private:
    std::optional<int> positionOf(int inputChannel) const;
};

/** The reader of an input or an output channel. */
template <typename TypeNodeT, typename Ids>
class ChannelReaderBase : public Reader<TypeNodeT>
{
public:
    using Reader<TypeNodeT>::Reader;

    juce::String getName() const { return this->template getProperty<juce::String>(Ids::name); }
    void setName(const juce::String& name, juce::UndoManager* um) { this->setProperty(Ids::name, name, um); }
    float getGain() const { return this->template getProperty<float>(Ids::gain_dB); }
    void setGain(float gain_dB, juce::UndoManager* um) { this->setProperty(Ids::gain_dB, gain_dB, um); }
    bool getMute() const { return this->template getProperty<bool>(Ids::mute); }
    void setMute(bool mute, juce::UndoManager* um) { this->setProperty(Ids::mute, mute, um); }
    bool getSolo() const { return this->template getProperty<bool>(Ids::solo); }
    void setSolo(bool solo, juce::UndoManager* um) { this->setProperty(Ids::solo, solo, um); }
    bool getPolarisationFlip() const { return this->template getProperty<bool>(Ids::polarisationflip); }
    void setPolarisationFlip(bool flip, juce::UndoManager* um)
    {
        this->setProperty(Ids::polarisationflip, flip, um);
    }
    /** Free text; empty by default. */
    juce::String getColour() const { return this->template getProperty<juce::String>(Ids::colour); }
    void setColour(const juce::String& colour, juce::UndoManager* um)
    {
        this->setProperty(Ids::colour, colour, um);
    }
    /** -1 for none. */
    int getHwChannel() const { return this->template getProperty<int>(Ids::hwChannel); }
    void setHwChannel(int channel, juce::UndoManager* um) { this->setProperty(Ids::hwChannel, channel, um); }
    float getDelay() const { return this->template getProperty<float>(Ids::delay_ms); }
    void setDelay(float ms, juce::UndoManager* um) { this->setProperty(Ids::delay_ms, ms, um); }

    EqReader getEq() const { return EqReader(this->getChild(types::EQ)); }
    DynamicsReader getDynamics() const { return DynamicsReader(this->getChild(types::DYNAMICS)); }
};

class InputChannelReader : public ChannelReaderBase<InputChannelType, detail::InputChannelIds>,
                           public JsonableProperties<InputChannelReader>
{
public:
    using ChannelReaderBase::ChannelReaderBase;
};

class OutputChannelReader : public ChannelReaderBase<OutputChannelType, detail::OutputChannelIds>
{
public:
    using ChannelReaderBase::ChannelReaderBase;

    DirectInputsReader getDirectInputs() const
    {
        return DirectInputsReader(findUuidCollection(getValueTree(), collections::DIRECT_INPUTS));
    }
};

} // namespace selvane::vt
