// The slider with a range beyond its visible track: ranges, snapping, presses and the text box.

#include "app/widgets/Slider.h"

#include "support/Pump.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace selvane;
using namespace selvane::test;

namespace
{

/** A left-button event at `position`; with `pressedAt`, part of a drag that began there. */
juce::MouseEvent pressAt(juce::Component& component, juce::Point<float> position,
                         std::optional<juce::Point<float>> pressedAt = std::nullopt)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, pressedAt.value_or(position), now, 1, pressedAt.has_value());
}

// Writes drag starts into the same list that a test's onValueChange fills, so the order of the two
// kinds of event can be checked. It holds only a reference, so the list must outlive it.
class RecordingListener : public juce::Slider::Listener
{
public:
    explicit RecordingListener(std::vector<std::string>& eventsToFill)
        : events(eventsToFill)
    {
    }
    void sliderValueChanged(juce::Slider*) override {}
    void sliderDragStarted(juce::Slider*) override { events.push_back("drag started"); }

private:
    std::vector<std::string>& events;
};

} // namespace

TEST(Slider, TheExtendedRangeReachesOneWidthBeyondEachEnd)
{
    Slider slider;
    auto& extended = slider.getExtendedSlider();
    // The default track is 0 to 10, so one width of 10 on each side gives -10 to 20, while
    // `limits` keeps the visible ends.
    EXPECT_EQ(extended.getMinimum(), -10.0);
    EXPECT_EQ(extended.getMaximum(), 20.0);
    EXPECT_EQ(extended.limits, juce::Range<double>(0.0, 10.0));
    // Three times JUCE's default of 250 pixels, because the extended range is three times as wide
    // as the visible one.
    EXPECT_EQ(extended.getMouseDragSensitivity(), 750);

    // The width is 12 here: -6 - 12 = -18 and 6 + 12 = 18.
    slider.setRange(-6.0, 6.0, 0.5);
    EXPECT_EQ(slider.getVisibleSlider().getMinimum(), -6.0);
    EXPECT_EQ(extended.getMinimum(), -18.0);
    EXPECT_EQ(extended.getMaximum(), 18.0);
    EXPECT_EQ(extended.getInterval(), 0.5);
    EXPECT_EQ(extended.limits, juce::Range<double>(-6.0, 6.0));

    slider.setRange(0.0, 10.0, 0.0);
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setSize(200, 30);
    // Three times the track's length along its direction: 3 * 200 = 600 here and 3 * 120 = 360 for
    // the vertical one. One visible length of pointer travel thus equals one visible range.
    EXPECT_EQ(extended.getMouseDragSensitivity(), 600);
    slider.setSliderStyle(juce::Slider::LinearVertical);
    slider.setSize(30, 120);
    EXPECT_EQ(extended.getMouseDragSensitivity(), 360);
}

TEST(Slider, ARangeWithoutWidthIsRefused)
{
    Slider slider;
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    // An empty range and a reversed one both leave the default 0 to 10 in place, and the drag
    // distance is still worked out from the size.
    slider.setRange(5.0, 5.0, 0.0);
    slider.setRange(8.0, 2.0, 0.0);
    slider.setSize(200, 30);
    EXPECT_EQ(slider.getVisibleSlider().getRange(), juce::Range<double>(0.0, 10.0));
    EXPECT_EQ(slider.getExtendedSlider().getRange(), juce::Range<double>(-10.0, 20.0));
    EXPECT_EQ(slider.getExtendedSlider().getMouseDragSensitivity(), 600);
}

TEST(Slider, ADragFromInsideStopsAtTheVisibleEnds)
{
    Slider slider;
    auto& extended = slider.getExtendedSlider();
    struct Case
    {
        double current;
        double attempted;
        double expected;
    };
    // From inside, a drag stops at the visible end it would cross, and the ends count as inside
    // (10 to 11 gives 10). From beyond, it may move on freely on its side (15 to 18) or come back
    // in (-5 to 3), but it cannot pass the far end (15 to -3 gives 0).
    const std::vector<Case> cases{{5, 12, 10},  {5, -3, 0}, {15, 18, 18}, {15, -3, 0},
                                  {-5, 12, 10}, {-5, 3, 3}, {10, 11, 10}, {0, -1, 0}};
    for (const auto& c : cases)
    {
        // The snap depends on where the slider stands now, so the current value is set first.
        extended.setValue(c.current, juce::dontSendNotification);
        EXPECT_EQ(extended.snapValue(c.attempted, juce::Slider::absoluteDrag), c.expected)
            << c.current << " -> " << c.attempted;
        EXPECT_EQ(extended.snapValue(c.attempted, juce::Slider::velocityDrag), c.expected);
        // Values that do not come from a drag pass unchanged, even beyond the visible ends.
        EXPECT_EQ(extended.snapValue(c.attempted, juce::Slider::notDragging), c.attempted);
    }
}

TEST(Slider, SetValueKeepsTheExtendedValueBeyondTheTrack)
{
    Slider slider;
    int calls = 0;
    slider.onValueChange = [&] { ++calls; };
    slider.setValue(15.0, juce::dontSendNotification);
    // The callback runs once even though the call asked for no notification.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(slider.getVisibleSlider().getValue(), 10.0);
    EXPECT_EQ(slider.getExtendedSlider().getValue(), 15.0);

    // Gives pending asynchronous updates time to run; none of them may carry the visible slider's
    // clamped 10 back into the extended value.
    pumpFor(50ms);
    EXPECT_EQ(slider.getVisibleSlider().getValue(), 10.0);
    EXPECT_EQ(slider.getExtendedSlider().getValue(), 15.0);

    // The extended range has an end too: 40 is cut to 20.
    slider.setValue(40.0, juce::sendNotificationSync);
    EXPECT_EQ(slider.getExtendedSlider().getValue(), 20.0);
}

TEST(Slider, APressJumpsToItsPositionBeforeTheDragBegins)
{
    Slider slider;
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setSize(200, 30);
    std::vector<std::string> events;
    RecordingListener recorder(events);
    slider.getExtendedSlider().addListener(&recorder);
    slider.onValueChange = [&]
    {
        events.push_back("changed to " + juce::String(slider.getExtendedSlider().getValue()).toStdString() +
                         " / " + juce::String(slider.getVisibleSlider().getValue()).toStdString());
    };

    slider.mouseDown(pressAt(slider, {50.0f, 15.0f}));
    ASSERT_FALSE(events.empty());
    // x = 50 of 200 is a quarter of 0 to 10, hence 2.5. The change has to be the first entry,
    // ahead of any "drag started", and both sliders must already hold the new value when the
    // callback runs.
    EXPECT_EQ(events.front(), "changed to 2.5 / 2.5");
    EXPECT_EQ(slider.getExtendedSlider().getValue(), 2.5);
    slider.mouseUp(pressAt(slider, {50.0f, 15.0f}));

    // Vertical: the bottom is the start of the range.
    slider.setSliderStyle(juce::Slider::LinearVertical);
    slider.setSize(30, 200);
    // y = 50 of 200 is a quarter from the top, so three quarters up: 7.5.
    slider.mouseDown(pressAt(slider, {15.0f, 50.0f}));
    EXPECT_EQ(slider.getExtendedSlider().getValue(), 7.5);
    slider.mouseUp(pressAt(slider, {15.0f, 50.0f}));

    slider.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    events.clear();
    // A rotary slider has no track position to jump to, so the press keeps 7.5; on the vertical
    // track this point would have given 0.5.
    slider.mouseDown(pressAt(slider, {15.0f, 190.0f}));
    EXPECT_EQ(slider.getExtendedSlider().getValue(), 7.5);
    slider.mouseUp(pressAt(slider, {15.0f, 190.0f}));
    // The recorder is destroyed before the slider, so it is taken off the listener list first.
    slider.getExtendedSlider().removeListener(&recorder);
}

TEST(Slider, TheTextBoxShowsTheExtendedValueWhileDragging)
{
    Slider slider;
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setSize(200, 30);
    slider.setNumDecimalPlacesToDisplay(0);
    auto& visible = slider.getVisibleSlider();

    slider.setValue(2.5, juce::dontSendNotification);
    // The argument plays no part; the text comes from the slider's own value. Halves round to the
    // even digit: 2.5 gives "2", 13.5 gives "14" and 12.5 gives "12".
    EXPECT_EQ(visible.getTextFromValue(0.0), "2");

    slider.mouseDown(pressAt(slider, {150.0f, 15.0f}));
    slider.getExtendedSlider().setValue(13.5, juce::sendNotificationSync);
    // The visible slider stops at 10 while its text follows the extended value.
    EXPECT_EQ(visible.getValue(), 10.0);
    EXPECT_EQ(visible.getTextFromValue(0.0), "14");
    slider.getExtendedSlider().setValue(12.5, juce::sendNotificationSync);
    EXPECT_EQ(visible.getTextFromValue(0.0), "12");
    slider.mouseUp(pressAt(slider, {150.0f, 15.0f}));
    // Once the button is up, the text shows the visible value again.
    EXPECT_EQ(visible.getTextFromValue(0.0), "10");

    slider.setNumDecimalPlacesToDisplay(2);
    EXPECT_EQ(visible.getTextFromValue(0.0), "10.00");
}

TEST(Slider, ADragMovesRelativeToThePointerAndStopsAtTheVisibleEnd)
{
    Slider slider;
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setSize(200, 30);
    auto& extended = slider.getExtendedSlider();

    // Pressed at the middle (5); 600 pixels span the extended range of 30.
    const juce::Point<float> middle{100.0f, 15.0f};
    slider.mouseDown(pressAt(slider, middle));
    // 30 pixels at 30 / 600 a pixel add 1.5 to the 5 set by the press.
    slider.mouseDrag(pressAt(slider, {130.0f, 15.0f}, middle));
    EXPECT_NEAR(extended.getValue(), 6.5, 1e-9);
    // 200 pixels would add 10 and reach 15, but a drag from inside stops at 10.
    slider.mouseDrag(pressAt(slider, {300.0f, 15.0f}, middle));
    EXPECT_EQ(extended.getValue(), 10.0);
    slider.mouseUp(pressAt(slider, {300.0f, 15.0f}, middle));

    // The new press jumps back to 5, so this drag also starts inside; 400 pixels to the left would
    // lead to -15 and end at 0.
    slider.mouseDown(pressAt(slider, middle));
    slider.mouseDrag(pressAt(slider, {-300.0f, 15.0f}, middle));
    EXPECT_EQ(extended.getValue(), 0.0);
    EXPECT_EQ(slider.getVisibleSlider().getValue(), 0.0);
    slider.mouseUp(pressAt(slider, {-300.0f, 15.0f}, middle));
}
