/*
 * Turns linear gains into a dB level and draws it as a vertical bar. Each setLevel call converts
 * the gain, jumps up or sets a lower target, takes one step of the ramp and asks for a repaint;
 * painting only reads the ramp's current value. A fall therefore advances only while setLevel
 * keeps being called.
 */
#include "app/widgets/Meter.h"

#include <algorithm>
#include <cmath>

namespace selvane
{

namespace
{
constexpr float minusInfinityDb = -192.0f;
}

void Meter::LinearRamp::reset(double stepsPerSecond, double seconds)
{
    stepsToTarget = static_cast<int>(std::floor(stepsPerSecond * seconds));
    setCurrentAndTargetValue(target);
}

void Meter::LinearRamp::setCurrentAndTargetValue(float newValue)
{
    current = target = newValue;
    countdown = 0;
}

void Meter::LinearRamp::setTargetValue(float newValue)
{
    // Restarting the ramp for an unchanged target would shrink the step on every call, and a
    // steady lower level would never be reached.
    if (juce::approximatelyEqual(newValue, target))
        return;
    if (stepsToTarget <= 0)
    {
        setCurrentAndTargetValue(newValue);
        return;
    }
    target = newValue;
    countdown = stepsToTarget;
    // From 0 to -50 dB in 25 steps, each value taken falls by 2 dB.
    step = (target - current) / static_cast<float>(countdown);
}

float Meter::LinearRamp::getNextValue()
{
    if (countdown <= 0)
        return target;
    --countdown;
    // The last step takes the target itself, so rounding in the additions leaves no remainder.
    current = countdown > 0 ? current + step : target;
    return current;
}

Meter::Meter()
{
    // The ramp's own start of 0.0 would show as a full bar in the default range.
    smoothedLevel.setCurrentAndTargetValue(level);
}

Meter::~Meter() = default;

void Meter::setRange(const juce::Range<float>& range)
{
    rangeStart = range.getStart();
    rangeEnd = range.getEnd();
}

void Meter::setUpdateRate(int updatesPerSecond)
{
    smoothedLevel.reset(static_cast<double>(updatesPerSecond), 1.0);
}

void Meter::setLevel(float gain)
{
    // Meter levels come from the Core: a value that is no number has no level to show.
    if (!std::isfinite(gain))
        return;
    // The logarithm needs a positive gain. A gain of 0.5 gives about -6 dB; 1e-10 would give -200
    // and is held at -192.
    const auto dB = gain > 0.0f ? std::max(minusInfinityDb, 20.0f * std::log10(gain)) : minusInfinityDb;
    if (dB < smoothedLevel.getCurrentValue())
        smoothedLevel.setTargetValue(dB);
    else
        smoothedLevel.setCurrentAndTargetValue(dB);
    level = smoothedLevel.getNextValue();
    repaint();
}

float Meter::getBarHeight() const
{
    const auto height = static_cast<float>(getHeight());
    const auto shown = smoothedLevel.getCurrentValue();
    if (shown <= rangeStart)
        return 0.0f;
    // A range without width has no scale: anything above its bottom fills the meter.
    if (rangeEnd <= rangeStart || shown >= rangeEnd)
        return height;
    // With a range of -96 to 0, a height of 200 and -24 shown, the bar is 200 * 72 / 96 = 150
    // pixels high.
    return height * (shown - rangeStart) / (rangeEnd - rangeStart);
}

void Meter::paint(juce::Graphics& g)
{
    level = smoothedLevel.getCurrentValue();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(juce::Colours::black);
    g.fillRect(bounds);
    g.setColour(juce::Colours::grey);
    g.drawRect(bounds, 2.0f);
    g.setGradientFill(gradient);
    const auto barHeight = getBarHeight();
    g.fillRect(bounds.withTop(bounds.getBottom() - barHeight));
}

void Meter::resized()
{
    const auto bounds = getLocalBounds().toFloat();
    gradient = juce::ColourGradient(juce::Colours::green, bounds.getBottomLeft(), juce::Colours::red,
                                    bounds.getTopLeft(), false);
    gradient.addColour(0.5, juce::Colours::yellow);
}

} // namespace selvane
