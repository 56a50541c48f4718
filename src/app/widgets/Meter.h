#pragma once

// A vertical level meter: a bar over a dB range that rises at once and falls along a ramp.

#include <juce_gui_basics/juce_gui_basics.h>

namespace selvane
{

class Meter : public juce::Component
{
public:
    Meter();
    ~Meter() override;

    void setRange(const juce::Range<float>& range);

    /** The number of `setLevel` calls per second: a fall then takes one second. Completes a fall
        in progress. */
    void setUpdateRate(int updatesPerSecond);

    /** A linear gain, 1.0 being 0 dB. */
    void setLevel(float gain);

    /** The dB value the bar shows. */
    float getLevel() const { return level; }

    /** The height of the bar in pixels for the shown level and the present height. */
    float getBarHeight() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    /** A linear ramp towards a target over a fixed number of steps, one step per value taken. */
    class LinearRamp
    {
    public:
        /** Sets the ramp length and ends any ramp in progress at its target. */
        void reset(double stepsPerSecond, double seconds);
        void setCurrentAndTargetValue(float newValue);
        /** A new target restarts the ramp from the current value; the same target changes nothing. */
        void setTargetValue(float newValue);
        float getNextValue();
        float getCurrentValue() const { return current; }

    private:
        float current = 0.0f;
        float target = 0.0f;
        float step = 0.0f;
        int stepsToTarget = 0;
        int countdown = 0;
    };

    float rangeStart = -96.0f;
    float rangeEnd = 0.0f;
    float level = -96.0f;
    juce::ColourGradient gradient;
    LinearRamp smoothedLevel;
};

} // namespace selvane
