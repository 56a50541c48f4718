// The level meter: falls along a one-second ramp, rises at once, and draws its bar on a floor.

#include "app/widgets/Meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace selvane;

namespace
{
// The inverse of 20 * log10(gain): -20 dB gives 0.1 and -60 dB gives 0.001.
float gainOf(float dB)
{
    return std::pow(10.0f, dB / 20.0f);
}
} // namespace

TEST(Meter, ShowsGainInDecibelsWithAFloor)
{
    struct Case
    {
        float gain;
        float dB;
        float barHeight; // of 100 pixels over -96..0 dB
    };
    // Zero and negative gains both land on the floor of -192 dB. A gain of 2 reads 6.0206 dB, but
    // its bar stops at the full 100 pixels. At -48 dB the bar is (-48 + 96) / 96 * 100 = 50
    // pixels, and -120 dB keeps its reading while its bar is empty.
    const std::vector<Case> cases{
        {0.0f, -192.0f, 0.0f},   {-1.0f, -192.0f, 0.0f},          {1.0f, 0.0f, 100.0f},
        {2.0f, 6.0206f, 100.0f}, {gainOf(-48.0f), -48.0f, 50.0f}, {gainOf(-120.0f), -120.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        Meter meter;
        meter.setSize(20, 100);
        meter.setLevel(c.gain);
        EXPECT_NEAR(meter.getLevel(), c.dB, 1e-3) << c.gain;
        EXPECT_NEAR(meter.getBarHeight(), c.barHeight, 1e-3) << c.gain;
    }
}

TEST(Meter, FallsOverOneSecondOfUpdatesAndRisesAtOnce)
{
    Meter meter;
    // Ten updates a second spread a fall over ten calls: from 0 to -60 dB that is 6 dB a call.
    meter.setUpdateRate(10);
    meter.setLevel(1.0f);
    EXPECT_FLOAT_EQ(meter.getLevel(), 0.0f);

    for (int call = 1; call <= 10; ++call)
    {
        meter.setLevel(0.001f);
        EXPECT_NEAR(meter.getLevel(), -6.0f * static_cast<float>(call), 1e-3) << call;
    }
    // An eleventh call stays at the target; the fall does not overshoot.
    meter.setLevel(0.001f);
    EXPECT_NEAR(meter.getLevel(), -60.0f, 1e-3);

    meter.setLevel(1.0f);
    EXPECT_FLOAT_EQ(meter.getLevel(), 0.0f);

    // A level equal to the one shown ends a fall in progress there.
    meter.setLevel(0.001f);
    meter.setLevel(0.001f);
    EXPECT_NEAR(meter.getLevel(), -12.0f, 1e-3);
    // Had the old fall gone on, these two calls would have shown -18 and -24 dB.
    meter.setLevel(gainOf(-12.0f));
    EXPECT_NEAR(meter.getLevel(), -12.0f, 1e-3);
    meter.setLevel(gainOf(-12.0f));
    EXPECT_NEAR(meter.getLevel(), -12.0f, 1e-3);

    // A new rate completes a fall in progress.
    meter.setLevel(0.001f);
    // One update at the old rate covers only part of the way from -12 to -60 dB, so reading -60
    // right after the change shows that the rest was skipped.
    meter.setUpdateRate(4);
    meter.setLevel(0.001f);
    EXPECT_NEAR(meter.getLevel(), -60.0f, 1e-3);
}

TEST(Meter, WithoutAnUpdateRateAFallShowsAtOnce)
{
    Meter meter;
    meter.setLevel(1.0f);
    meter.setLevel(0.001f);
    EXPECT_NEAR(meter.getLevel(), -60.0f, 1e-3);
}

TEST(Meter, ALevelThatIsNoNumberIsIgnored)
{
    Meter meter;
    meter.setLevel(0.5f);
    const auto shown = meter.getLevel();
    // NaN and infinity both leave the reading where 0.5 put it, at about -6.02 dB.
    meter.setLevel(std::numeric_limits<float>::quiet_NaN());
    meter.setLevel(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(meter.getLevel(), shown);
}

TEST(Meter, ARangeWithoutWidthDrawsWithoutScale)
{
    Meter meter;
    meter.setSize(20, 100);
    // With both ends at -20 dB there is no width to divide by, so the bar is either empty (a level
    // below) or full (a level above).
    meter.setRange({-20.0f, -20.0f});
    meter.setLevel(gainOf(-30.0f));
    EXPECT_FLOAT_EQ(meter.getBarHeight(), 0.0f);
    meter.setLevel(gainOf(-10.0f));
    EXPECT_FLOAT_EQ(meter.getBarHeight(), 100.0f);
}

TEST(Meter, PaintsTheBarFromTheBottomInAGradient)
{
    Meter meter;
    meter.setSize(20, 100);
    // At -48 dB the bar fills the lower half, rows 50 to 99. Row 20 is therefore background, row
    // 95 is the green low end, and row 52, near the bar's top, has both red and green. Column 0 is
    // the grey edge.
    meter.setLevel(gainOf(-48.0f));

    juce::Image image(juce::Image::ARGB, 20, 100, true);
    {
        // The block ends the Graphics object before the pixels are read, so the drawing is
        // complete by then.
        juce::Graphics g(image);
        meter.paintEntireComponent(g, true);
    }
    EXPECT_EQ(image.getPixelAt(10, 20), juce::Colours::black);
    const auto low = image.getPixelAt(10, 95);
    EXPECT_GT(low.getGreen(), 100);
    EXPECT_LT(low.getRed(), 40);
    const auto middle = image.getPixelAt(10, 52);
    EXPECT_GT(middle.getRed(), 150);
    EXPECT_GT(middle.getGreen(), 150);
    EXPECT_EQ(image.getPixelAt(0, 20), juce::Colours::grey);
}
