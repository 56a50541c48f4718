/*
 * Applies one action to one channel: the target is resolved to a channel number, the action's
 * identifier is looked up in a table of operations, and the matching operation writes through the
 * channel's reader. Nothing is written until the channel, the operation and the finiteness of the
 * values it uses have been established. EQ and dynamics operations use their leading values to
 * select a band or parameter, and the last value they use is the one written. Input and output
 * channels share all of this code and differ only through ChannelTraits and the reader type it
 * yields.
 */
#include "osc/handlers/channels/ChannelActionProcessor.h"

#include "common/log/Log.h"
#include "model/show/ChannelCount.h"
#include "model/show/ChannelRanges.h"
#include "osc/OSCUtils.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace selvane::osc
{

namespace
{
constexpr int maxChannels = vt::maxChannelCount;

/** True when the first `count` values are finite numbers. */
bool finite(const Action& action, std::size_t count)
{
    // The count must not exceed the size of the values array. Values beyond it are not looked at,
    // so a NaN in an unused slot does not drop the action.
    return std::all_of(action.values.begin(), action.values.begin() + static_cast<std::ptrdiff_t>(count),
                       [](float value) { return std::isfinite(value); });
}

// Shared by the expander and the compressor, whose readers offer the same setters. For example,
// SetCompressor with values {1, 4, 0} arrives here as selector 1 and value 4, so the ratio is set
// to 4 after clamping to its range. A selector outside 0 to 4, or one that gives no integer,
// writes nothing.
template <typename StageReader>
void setDynamicsStage(StageReader stage, float selectorValue, float value)
{
    const auto selector = truncateToInt(selectorValue);
    if (!selector)
        return;
    switch (*selector)
    {
    case 0:
        stage.setThreshold(vt::ranges::dynamicsThreshold.clamp(value), nullptr);
        break;
    case 1:
        stage.setRatio(vt::ranges::dynamicsRatio.clamp(value), nullptr);
        break;
    case 2:
        stage.setKnee(vt::ranges::dynamicsKnee.clamp(value), nullptr);
        break;
    case 3:
        stage.setAttack(vt::ranges::dynamicsAttack.clamp(value), nullptr);
        break;
    case 4:
        stage.setRelease(vt::ranges::dynamicsRelease.clamp(value), nullptr);
        break;
    default:
        break;
    }
}

// Bands count from 1 in the action and from 0 in the collection: values {3, 1, 1000} reach the
// band at index 2 and set its frequency to 1000, clamped to the range.
void setEqBand(const vt::EqReader& eq, float bandValue, float selectorValue, float value)
{
    const auto band = truncateToInt(bandValue);
    const auto selector = truncateToInt(selectorValue);
    // This has to precede the lookup, since band 0 would otherwise become index -1.
    if (!band || *band < 1 || *band > vt::eqBandCount || !selector)
        return;
    // A stored EQ with fewer bands gives an invalid reader, which writes nothing.
    auto bandReader = eq.getBands()[*band - 1];
    switch (*selector)
    {
    case 0:
        bandReader.setGain(vt::ranges::eqGain.clamp(value), nullptr);
        break;
    case 1:
        bandReader.setFrequency(vt::ranges::eqFrequency.clamp(value), nullptr);
        break;
    case 2:
        bandReader.setQ(vt::ranges::eqQ.clamp(value), nullptr);
        break;
    default:
        break;
    }
}
} // namespace

template <ChannelType Type>
ChannelActionProcessor<Type>::ChannelActionProcessor(const vt::ChannelsReader& channelsToUse)
    : channels(channelsToUse)
{
}

template <ChannelType Type>
std::optional<Number<512>> ChannelActionProcessor<Type>::findChannelNumber(const Target& target) const
{
    const auto collection = ChannelTraits<Type>::getChannels(channels);
    // The cap keeps every number made below, including index + 1 in the name search, within what
    // the checked number type accepts.
    const auto count = std::min(collection.size(), maxChannels);

    if (const auto* number = std::get_if<int>(&target))
    {
        // The range is checked before a checked number is made of it.
        if (*number >= 1 && *number <= count)
            return Number<512>(*number);
        return std::nullopt;
    }

    // The target holds text here, as the integer case has returned. Text made of digits is
    // compared as a name and is not tried as a number.
    const auto& utf8 = std::get<std::string>(target);
    const auto name = juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
    for (int index = 0; index < count; ++index)
        if (collection[index].getName() == name)
            return Number<512>(index + 1);
    return std::nullopt;
}

namespace
{
/** One channel action: its identifier, how many of the three values it reads, and what it
    writes. */
template <typename ChannelReader>
struct ChannelOperation
{
    // Points at the shared action constant, which must outlive the table.
    const juce::Identifier* id;
    // Must cover every value that apply reads, because process checks only this many for being
    // finite.
    std::size_t valuesUsed;
    // A plain function pointer, so the lambdas in the table cannot capture; what they need has to
    // come through the arguments.
    void (*apply)(ChannelReader& channel, float first, float second, float third);
};

template <typename ChannelReader>
const auto& channelOperations()
{
    using Op = ChannelOperation<ChannelReader>;
    // Keep the array size equal to the number of rows: a size too large leaves entries with a null
    // id, which the search in process would dereference. The on/off operations treat values above
    // 0 as on, so 0 and negative numbers switch off.
    static const std::array<Op, 10> operations{{
        {&actions::SetDelay, 1, [](ChannelReader& c, float v, float, float) { c.setDelay(v, nullptr); }},
        {&actions::SetGain, 1, [](ChannelReader& c, float v, float, float) { c.setGain(v, nullptr); }},
        {&actions::SetMute, 1, [](ChannelReader& c, float v, float, float) { c.setMute(v > 0.0f, nullptr); }},
        {&actions::SetSolo, 1, [](ChannelReader& c, float v, float, float) { c.setSolo(v > 0.0f, nullptr); }},
        {&actions::SetPolarity, 1,
         [](ChannelReader& c, float v, float, float) { c.setPolarisationFlip(v > 0.0f, nullptr); }},
        {&actions::SetEQ, 3,
         [](ChannelReader& c, float band, float selector, float v)
         { setEqBand(c.getEq(), band, selector, v); }},
        {&actions::SetEQOverallGain, 1,
         [](ChannelReader& c, float v, float, float)
         { c.getEq().setGain(vt::ranges::eqGain.clamp(v), nullptr); }},
        {&actions::SetExpander, 2,
         [](ChannelReader& c, float selector, float v, float)
         { setDynamicsStage(c.getDynamics().getExpander(), selector, v); }},
        {&actions::SetCompressor, 2,
         [](ChannelReader& c, float selector, float v, float)
         { setDynamicsStage(c.getDynamics().getCompressor(), selector, v); }},
        {&actions::SetDynamicsGain, 1,
         [](ChannelReader& c, float v, float, float)
         { c.getDynamics().setMakeup(vt::ranges::dynamicsMakeup.clamp(v), nullptr); }},
    }};
    return operations;
}
} // namespace

template <ChannelType Type>
void ChannelActionProcessor<Type>::process(const Action& action)
{
    const auto number = findChannelNumber(action.target);
    if (!number)
        return;

    // The number was checked against the size of this same collection, so its zero-based index is
    // in range: channel 1 becomes index 0.
    auto channel = ChannelTraits<Type>::getChannels(channels)[number->toIndex().get()];
    using ChannelReader = decltype(channel);

    const auto& operations = channelOperations<ChannelReader>();
    const auto operation = std::find_if(operations.begin(), operations.end(),
                                        [&](const auto& op) { return *op.id == action.action; });
    if (operation == operations.end())
    {
        LOG_WARNING("Unhandled input channel action: {}", action.action.toString());
        return;
    }
    // This check follows the lookup because the number of values to test depends on the operation
    // found.
    if (!finite(action, operation->valuesUsed))
    {
        LOG_DEBUG("OSC action {} dropped: a value is not finite", action.action.toString());
        return;
    }
    // All three values are passed on; an operation ignores those it does not use.
    const auto [first, second, third] = action.values;
    operation->apply(channel, first, second, third);
}

// The member definitions are in this source file, so each channel type in use needs its
// instantiation here, matching the extern declaration in the header.
template class ChannelActionProcessor<ChannelType::Input>;
template class ChannelActionProcessor<ChannelType::Output>;

} // namespace selvane::osc
