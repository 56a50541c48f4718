#pragma once

#include "osc/handlers/channels/ChannelActionProcessor.h"
#include "osc/translations/Translator.h"

namespace selvane::osc
{

/** Makes functions for the targets "input/channel/..." (Input, group "InputChannels") or
    "output/channel/..." (Output, group "OutputChannels") with the suffixes "gain", "gain01",
    "delay", "mute", "solo", "polarity", "eq", "eq/overallgain", "compressor", "expander" and
    "dynamics/gain". The channel comes from the option "channel" or the first argument. */
template <ChannelType Type>
struct ChannelTranslationFactory
{
    /** Empty for any other target; never logs. */
    static TranslationFunction createTranslation(const vt::TranslationReader& translation);
};

extern template struct ChannelTranslationFactory<ChannelType::Input>;
extern template struct ChannelTranslationFactory<ChannelType::Output>;

} // namespace selvane::osc
