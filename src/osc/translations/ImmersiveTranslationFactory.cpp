/*
 * Turns an immersive source target into a function that converts matching OSC messages into an
 * Action of the Immersive group. The target and the "property" option together select the action
 * and how many values it takes, once, at creation. For each message the function settles the
 * source first, then reads that many values and finally looks for the "prop" marker behind them,
 * so the value count decides both what is read and where the marker is expected.
 */
#include "osc/translations/ImmersiveTranslationFactory.h"

#include "common/log/Log.h"
#include "osc/translations/TranslationOptions.h"

#include <array>

namespace selvane::osc
{

namespace
{
struct SourceAction
{
    const juce::Identifier* action;
    int valueCount;
};

struct PropertyChoice
{
    const char* property;
    SourceAction action;
};

/** The choice whose property the option names, else the last row (the default). */
template <std::size_t N>
SourceAction choose(const std::array<PropertyChoice, N>& choices, const std::optional<juce::String>& property)
{
    if (property)
        for (const auto& choice : choices)
            if (*property == choice.property)
                return choice.action;
    return choices.back().action;
}

std::optional<SourceAction> sourceAction(const juce::String& target,
                                         const std::optional<juce::String>& property)
{
    // The last row is what choose returns for a missing or unknown property, so "xyz" must stay at
    // the end; a row added below it would become the new default.
    static const std::array<PropertyChoice, 7> positions{{
        {"x", {&actions::SetPositionX, 1}},
        {"y", {&actions::SetPositionY, 1}},
        {"z", {&actions::SetPositionZ, 1}},
        {"xy", {&actions::SetPositionXY, 2}},
        {"xz", {&actions::SetPositionXZ, 2}},
        {"yz", {&actions::SetPositionYZ, 2}},
        {"xyz", {&actions::SetPositionXYZ, 3}},
    }};
    // Here "yaw" is the default for the same reason.
    static const std::array<PropertyChoice, 3> rotations{{
        {"pitch", {&actions::SetPitch, 1}},
        {"roll", {&actions::SetRoll, 1}},
        {"yaw", {&actions::SetYaw, 1}},
    }};

    if (target == "immersive/source/position")
        return choose(positions, property);
    if (target == "immersive/source/rotation")
        return choose(rotations, property);
    if (target == "immersive/source/size")
        return SourceAction{&actions::SetSize, 1};
    if (target == "immersive/source/gain")
        return SourceAction{&actions::SetGain, 1};
    if (target == "immersive/source/width")
        return SourceAction{&actions::SetWidth, 1};
    return std::nullopt;
}
} // namespace

TranslationFunction ImmersiveTranslationFactory::createTranslation(const vt::TranslationReader& translation)
{
    const auto targetText = translation.getTranslation();
    const auto options = TranslationOptions::parse(translation.getProperties());
    const auto chosen = sourceAction(targetText, options.property);
    if (!chosen)
    {
        LOG_WARNING("Unhandled immersive translation id: {}", targetText);
        return {};
    }

    return [source = translation.getSource().toStdString(), action = *chosen->action,
            valueCount = chosen->valueCount, sourceNumber = options.source](
               std::string_view address, const juce::OSCMessage& message) -> std::optional<Action>
    {
        if (address != source)
            return std::nullopt;

        ArgumentCursor arguments(message);
        Target target;
        // A source option leaves all arguments to the values. Without it, property "xz" and the
        // arguments 4, 1.5, 2 give source 4 and the values (1.5, 2, 0).
        if (sourceNumber)
            target = *sourceNumber;
        else if (auto taken = arguments.takeTarget())
            target = std::move(*taken);
        else
            return std::nullopt;

        std::array<float, 3> values{};
        if (!arguments.peekValues(values.data(), valueCount))
            return std::nullopt;
        // peekValues did not move the cursor, so the offset counts from the first value: for "xy"
        // with 3, 0.2, 0.8, "prop" the cursor is at 1 and the marker is looked up at index 1 + 2 =
        // 3.
        const auto mode = arguments.isPropAt(valueCount) ? modes::normalised : modes::absolute;
        return Action{groups::Immersive, action, std::move(target), values, mode};
    };
}

} // namespace selvane::osc
