#pragma once

// The properties of the channel tree types, each declared once; every `defaults` lists a type's
// defaults in their tree order. Input and output channels, and compressors and expanders, hold
// the same properties: one table template serves both, over the ids of each type's own group.

#include "model/show/ChannelRanges.h"
#include "model/vocabulary/Vocabulary.h"
#include "model/vt/Property.h"

#include <tuple>

namespace selvane::vt
{

namespace detail
{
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

namespace props
{

/** CHANNEL_SETTINGS. */
namespace channelSettings
{
inline const Property<float> outputGain{ids::CHANNEL_SETTINGS::outputGain_dB, 0.0f};
inline const auto defaults = std::tie(outputGain);
} // namespace channelSettings

/** INPUT_CHANNEL over detail::InputChannelIds, OUTPUT_CHANNEL over detail::OutputChannelIds. */
template <typename Ids>
struct Channel
{
    static inline const Property<juce::String> name{Ids::name, juce::String("Channel")};
    static inline const Property<float> gain{Ids::gain_dB, -96.0f, nullptr, ranges::channelFaderGain};
    static inline const Property<bool> mute{Ids::mute, false};
    static inline const Property<bool> solo{Ids::solo, false};
    static inline const Property<bool> polarisationFlip{Ids::polarisationflip, false};
    /** Free text; empty, not a colour, by default. */
    static inline const Property<juce::String> colour{Ids::colour, juce::String()};
    /** -1 for none. */
    static inline const Property<int> hwChannel{Ids::hwChannel, -1};
    static inline const Property<float> delay{Ids::delay_ms, 0.0f};

    static inline const auto defaults =
        std::tie(name, gain, mute, solo, polarisationFlip, colour, hwChannel, delay);
};

using InputChannel = Channel<detail::InputChannelIds>;
using OutputChannel = Channel<detail::OutputChannelIds>;

/** DYNAMICS. */
namespace dynamics
{
inline const Property<float> makeup{ids::DYNAMICS::makeup_dB, 0.0f, nullptr, ranges::dynamicsMakeup};
inline const auto defaults = std::tie(makeup);
} // namespace dynamics

/** COMPRESSOR and EXPANDER, which differ only in the default threshold. */
template <typename Ids, float defaultThreshold>
struct DynamicsStage
{
    static inline const Property<float> attack{Ids::attack_ms, 10.0f, nullptr, ranges::dynamicsAttack};
    static inline const Property<float> release{Ids::release_ms, 50.0f, nullptr, ranges::dynamicsRelease};
    static inline const Property<bool> enabled{Ids::enabled, true};
    static inline const Property<float> ratio{Ids::ratio, 1.0f, nullptr, ranges::dynamicsRatio};
    static inline const Property<float> threshold{Ids::threshold_dB, defaultThreshold, nullptr,
                                                  ranges::dynamicsThreshold};
    static inline const Property<float> knee{Ids::knee_dB, 0.0f, nullptr, ranges::dynamicsKnee};

    static inline const auto defaults = std::tie(attack, release, enabled, ratio, threshold, knee);
};

using Compressor = DynamicsStage<detail::CompressorIds, -10.0f>;
using Expander = DynamicsStage<detail::ExpanderIds, -30.0f>;

/** EQ. */
namespace eq
{
inline const Property<bool> enabled{ids::EQ::enabled, true};
inline const Property<float> gain{ids::EQ::gain_dB, 0.0f, nullptr, ranges::eqGain};
inline const auto defaults = std::tie(enabled, gain);
} // namespace eq

/** EQ_BAND: the defaults of a band made alone; an EQ's own bands then get their settings. */
namespace eqBand
{
inline const Property<bool> enabled{ids::EQ_BAND::enabled, false};
inline const Property<float> gain{ids::EQ_BAND::gain_dB, 0.0f, nullptr, ranges::eqGain};
inline const Property<float> frequency{ids::EQ_BAND::freq, 1000.0f, nullptr, ranges::eqFrequency};
inline const Property<float> q{ids::EQ_BAND::q, 1.0f, nullptr, ranges::eqQ};
/** An index into eqFilterTypeNames. */
inline const Property<int> filterType{ids::EQ_BAND::filterType, 5};
inline const auto defaults = std::tie(enabled, gain, frequency, q, filterType);
} // namespace eqBand

/** DIRECT_INPUT; "uuid" comes from the record. */
namespace directInput
{
/** As the caller gave it; -1 for none. */
inline const Property<int> inputChannel{ids::DIRECT_INPUT::inputChannel, -1};
inline const Property<float> gain{ids::DIRECT_INPUT::gain_dB, -96.0f};
inline const Property<float> delay{ids::DIRECT_INPUT::delay_ms, 0.0f};
inline const auto defaults = std::tie(inputChannel, gain, delay);
} // namespace directInput

} // namespace props

} // namespace selvane::vt
