/*
 * Turns a translation's target text into a function that converts matching OSC messages into an
 * Action on input or output channels. Creation looks the target's suffix up in a table and parses
 * the options once; the returned function holds copies of what it needs. For each message it
 * compares the address, then reads target, band and value in that order through one
 * ArgumentCursor, since every take moves the position from which the next read starts. A missing
 * or unusable argument gives no Action.
 */
#include "osc/translations/ChannelTranslationFactory.h"

#include "model/show/ChannelRanges.h"
#include "osc/translations/TranslationOptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace selvane::osc
{

namespace
{
/** How a target reads its arguments and lays out its values. */
enum class Shape
{
    value,    ///< (value, 0, 0)
    gain01,   ///< (min + (max - min) * clamp(value, 0, 1), 0, 0)
    eq,       ///< (band, property code, value)
    dynamics, ///< (property code, value, 0)
};

struct ChannelTarget
{
    const char* suffix;
    const juce::Identifier* action;
    Shape shape;
};

// Suffixes are compared whole, so the order of the rows does not matter and "eq" does not catch
// "eq/overallgain".
const std::array<ChannelTarget, 11> channelTargets{{
    {"gain", &actions::SetGain, Shape::value},
    {"gain01", &actions::SetGain, Shape::gain01},
    {"delay", &actions::SetDelay, Shape::value},
    {"mute", &actions::SetMute, Shape::value},
    {"solo", &actions::SetSolo, Shape::value},
    {"polarity", &actions::SetPolarity, Shape::value},
    {"eq", &actions::SetEQ, Shape::eq},
    {"eq/overallgain", &actions::SetEQOverallGain, Shape::value},
    {"compressor", &actions::SetCompressor, Shape::dynamics},
    {"expander", &actions::SetExpander, Shape::dynamics},
    {"dynamics/gain", &actions::SetDynamicsGain, Shape::value},
}};

/** "gain" 0, "frequency" 1, "q" 2; anything else is the frequency. */
float eqCode(const std::optional<juce::String>& property)
{
    // An empty optional equals no text, so a missing property also ends as the frequency. The
    // comparison is case-sensitive and relies on parse having lowered the text.
    if (property == juce::String("gain"))
        return 0.0f;
    if (property == juce::String("q"))
        return 2.0f;
    return 1.0f;
}

/** "threshold" 0, "ratio" 1, "knee" 2, "attack" 3, "release" 4; anything else is the threshold. */
float dynamicsCode(const std::optional<juce::String>& property)
{
    static const std::array<const char*, 5> names{"threshold", "ratio", "knee", "attack", "release"};
    if (property)
        for (std::size_t i = 0; i < names.size(); ++i)
            if (*property == names[i])
                return static_cast<float>(i);
    return 0.0f;
}

juce::String targetPrefix(ChannelType type)
{
    return type == ChannelType::Input ? "input/channel/" : "output/channel/";
}
} // namespace

template <ChannelType Type>
TranslationFunction
ChannelTranslationFactory<Type>::createTranslation(const vt::TranslationReader& translation)
{
    const auto text = translation.getTranslation();
    const auto prefix = targetPrefix(Type);
    if (!text.startsWith(prefix))
        return {};
    const auto suffix = text.substring(prefix.length());
    const auto found = std::find_if(channelTargets.begin(), channelTargets.end(),
                                    [&](const ChannelTarget& target) { return suffix == target.suffix; });
    if (found == channelTargets.end())
        return {};

    const auto options = TranslationOptions::parse(translation.getProperties());
    const auto shape = found->shape;
    const auto action = *found->action;
    // Only the eq and dynamics shapes put this code into their values; for the others it is
    // computed and ignored.
    const auto code = shape == Shape::eq ? eqCode(options.property) : dynamicsCode(options.property);
    const auto channel = options.channel;
    const auto band = options.band;
    // Each end falls back on its own, so an option that sets only "min" keeps the channel fader's
    // maximum. Nothing orders the two: min 0 and max -60 reverse the control, and 0.25 gives -15.
    const auto min = options.min.value_or(vt::ranges::channelFaderGain.min);
    const auto max = options.max.value_or(vt::ranges::channelFaderGain.max);

    return [source = translation.getSource().toStdString(), group = ChannelTraits<Type>::group(), action,
            shape, code, channel, band, min,
            max](std::string_view address, const juce::OSCMessage& message) -> std::optional<Action>
    {
        if (address != source)
            return std::nullopt;

        ArgumentCursor arguments(message);
        Target target;
        // With a channel option no argument is spent on the target, so the first argument is
        // already the band or the value.
        if (channel)
            target = *channel;
        else if (auto taken = arguments.takeTarget())
            target = std::move(*taken);
        else
            return std::nullopt;

        float bandValue = 0.0f;
        // Without channel and band options the arguments 2, 5, -3.5 mean channel 2, band 5, value
        // -3.5; with property "gain" the values become (5, 0, -3.5).
        if (shape == Shape::eq)
        {
            if (band)
                bandValue = static_cast<float>(*band);
            else if (const auto taken = arguments.takeWholeNumber())
                bandValue = static_cast<float>(*taken);
            else
                return std::nullopt;
        }

        float value = 0.0f;
        if (!arguments.peekValues(&value, 1))
            return std::nullopt;

        std::array<float, 3> values{};
        switch (shape)
        {
        case Shape::value:
            values = {value, 0.0f, 0.0f};
            break;
        case Shape::gain01:
        {
            // With min -60 and max 0, 0.5 gives -30, and 1.7 is clamped to 1 and gives 0. Two
            // finite ends can still lie so far apart that max - min overflows to infinity, hence
            // the check.
            const auto gain = min + (max - min) * std::clamp(value, 0.0f, 1.0f);
            if (!std::isfinite(gain))
                return std::nullopt;
            values = {gain, 0.0f, 0.0f};
            break;
        }
        case Shape::eq:
            values = {bandValue, code, value};
            break;
        case Shape::dynamics:
            values = {code, value, 0.0f};
            break;
        }
        return Action{group, action, std::move(target), values, modes::absolute};
    };
}

// The header declares these instantiations extern, which lets the template's body stay in this
// file; use with a further ChannelType would need its own line here to link.
template struct ChannelTranslationFactory<ChannelType::Input>;
template struct ChannelTranslationFactory<ChannelType::Output>;

} // namespace selvane::osc
