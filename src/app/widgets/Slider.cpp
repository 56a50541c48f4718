/*
 * Lays two sliders over each other: a visible one that shows the value within its range, and a
 * hidden one that reaches one span further on both sides and handles the mouse. The component
 * forwards its mouse events to the hidden slider. ValueChangeListener hears the resulting change
 * and copies it to the visible slider and the two values, then calls onValueChange. During a drag
 * the text shows the hidden slider's value, otherwise the visible one's.
 */
#include "app/widgets/Slider.h"

#include "common/log/Log.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace selvane
{

Slider::ExtendedSlider::ExtendedSlider()
    : limits(getRange())
{
}

// Holds a drag at an end of the visible range instead of letting it cross. With limits 0 to 10 and
// a current value of 8, an attempt at 13 gives 10. A value already outside, say 14, moves on to 15
// unchanged.
double Slider::ExtendedSlider::snapValue(double attemptedValue, DragMode dragMode)
{
    if (dragMode == notDragging)
        return attemptedValue;
    const auto lo = limits.getStart();
    const auto hi = limits.getEnd();
    const auto current = getValue();
    if (attemptedValue <= lo && lo <= current)
        return lo;
    if (current <= hi && hi <= attemptedValue)
        return hi;
    return attemptedValue;
}

Slider::ValueChangeListener::ValueChangeListener(selvane::Slider& ownerToServe)
    : owner(ownerToServe)
{
    // Registers on members of the owner, so these have to be constructed before the listener. The
    // owner's destructor undoes the registration.
    owner.value.addListener(this);
    owner.extendedValue.addListener(this);
    owner.slider.addListener(this);
    owner.extendedSlider.addListener(this);
}

Slider::ValueChangeListener::~ValueChangeListener() = default;

void Slider::ValueChangeListener::valueChanged(juce::Value& v)
{
    // Each value drives its own slider. Values written by sliderValueChanged come back here as
    // well, but setting a slider to the value it already has notifies nobody, which ends the
    // round.
    if (v.refersToSameSourceAs(owner.value))
        owner.slider.setValue(static_cast<double>(v.getValue()), juce::sendNotificationAsync);
    else if (v.refersToSameSourceAs(owner.extendedValue))
        owner.extendedSlider.setValue(static_cast<double>(v.getValue()), juce::sendNotificationAsync);
}

void Slider::ValueChangeListener::sliderValueChanged(juce::Slider* s)
{
    // The visible slider changes as a result of the hidden one, so its own reports are ignored.
    if (s != &owner.extendedSlider)
        return;
    owner.slider.setValue(owner.extendedSlider.getValue(), juce::sendNotificationAsync);
    // Beyond an end the visible slider stays put and would not refresh its text by itself.
    owner.slider.updateText();
    owner.extendedValue = owner.extendedSlider.getValue();
    // The visible slider has clamped the number: with a range of 0 to 10 and the hidden slider at
    // 14, extendedValue holds 14 and value holds 10.
    owner.value = owner.slider.getValue();
    owner.slider.setValue(owner.extendedSlider.getValue(), juce::sendNotificationAsync);
    if (owner.onValueChange)
        owner.onValueChange();
}

void Slider::ValueChangeListener::sliderDragStarted(juce::Slider* s)
{
    if (s != &owner.extendedSlider)
        return;
    owner.isDragging = true;
    owner.slider.updateText();
}

void Slider::ValueChangeListener::sliderDragEnded(juce::Slider* s)
{
    if (s != &owner.extendedSlider)
        return;
    // Cleared before the text is updated, because the flag decides which slider's value the text
    // shows.
    owner.isDragging = false;
    owner.slider.updateText();
}

Slider::Slider()
    : valueChangeListener(*this)
    , style(slider.getSliderStyle())
{
    addAndMakeVisible(slider);
    addAndMakeVisible(extendedSlider);
    // Stays a child but draws nothing; mouse events reach it only through the handlers below.
    extendedSlider.setVisible(false);
    // Lets clicks fall through to this component, which forwards them.
    slider.setInterceptsMouseClicks(false, false);
    slider.textFromValueFunction = [this](double) { return textOfVisibleSlider(); };
    // Gives the hidden slider its wider range, which updateDragSensitivity then reads.
    setRange(slider.getMinimum(), slider.getMaximum(), slider.getInterval());
    updateDragSensitivity(dragLengthInPixels);
    extendedSlider.setSliderSnapsToMousePosition(false);
}

Slider::~Slider()
{
    // The sliders and values outlive the listener by a moment: nothing may reach it then.
    extendedSlider.removeListener(&valueChangeListener);
    slider.removeListener(&valueChangeListener);
    extendedValue.removeListener(&valueChangeListener);
    value.removeListener(&valueChangeListener);
}

void Slider::setRange(double minimum, double maximum, double interval)
{
    // Written as a negation so that NaN, which fails every comparison, is refused too. A refused
    // range leaves the previous one in place.
    if (!(maximum > minimum) || !std::isfinite(minimum) || !std::isfinite(maximum))
    {
        LOG_WARNING("Slider range {}..{} refused: it has no width", minimum, maximum);
        return;
    }
    const auto span = maximum - minimum;
    slider.setRange(minimum, maximum, interval);
    // A range of 0 to 10 has a span of 10, so the hidden slider runs from -10 to 20.
    extendedSlider.setRange(minimum - span, maximum + span, slider.getInterval());
    extendedSlider.limits = juce::Range<double>(minimum, maximum);
}

void Slider::setRange(juce::Range<double> range, double interval)
{
    setRange(range.getStart(), range.getEnd(), interval);
}

void Slider::updateDragSensitivity(int lengthInPixels)
{
    dragLengthInPixels = lengthInPixels;
    const auto visible = slider.getMaximum() - slider.getMinimum();
    const auto extended = extendedSlider.getMaximum() - extendedSlider.getMinimum();
    // The hidden range is three times as wide, so a length of 100 pixels becomes 300 and a drag
    // still crosses the visible range in 100. The lower bound of 1 covers a component without
    // size.
    const auto factor = visible > 0.0 ? extended / visible : 1.0;
    extendedSlider.setMouseDragSensitivity(std::max(1, static_cast<int>(factor * lengthInPixels)));
}

void Slider::setSliderStyle(juce::Slider::SliderStyle newStyle)
{
    style = newStyle;
    slider.setSliderStyle(newStyle);
    extendedSlider.setSliderStyle(newStyle);
    isLinearStyle = newStyle == juce::Slider::LinearHorizontal || newStyle == juce::Slider::LinearVertical ||
                    newStyle == juce::Slider::LinearBar || newStyle == juce::Slider::LinearBarVertical;
}

bool Slider::isHorizontal() const
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar;
}

bool Slider::isVertical() const
{
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical;
}

void Slider::setNumDecimalPlacesToDisplay(int places)
{
    slider.setNumDecimalPlacesToDisplay(places);
}

void Slider::setTextBoxStyle(juce::Slider::TextEntryBoxPosition position, bool isReadOnly, int width,
                             int height)
{
    slider.setTextBoxStyle(position, isReadOnly, width, height);
}

// The notification argument has no effect: both sliders notify asynchronously and onValueChange is
// called at once. If the hidden slider's value changed, its later notification calls onValueChange
// again through the listener.
void Slider::setValue(double newValue, juce::NotificationType)
{
    slider.setValue(newValue, juce::sendNotificationAsync);
    extendedSlider.setValue(newValue, juce::sendNotificationAsync);
    slider.updateText();
    if (onValueChange)
        onValueChange();
}

juce::String Slider::textOfVisibleSlider() const
{
    const auto v = isDragging ? extendedSlider.getValue() : slider.getValue();
    const auto places = slider.getNumDecimalPlacesToDisplay();
    // In the default rounding mode halves go to the even number: 2.5 shows as 2 and 3.5 as 4.
    if (places <= 0)
        return juce::String(static_cast<juce::int64>(std::nearbyint(v)));
    return juce::String(v, places);
}

void Slider::mouseMove(const juce::MouseEvent& e)
{
    extendedSlider.mouseMove(e);
}

void Slider::mouseEnter(const juce::MouseEvent& e)
{
    extendedSlider.mouseEnter(e);
}

void Slider::mouseExit(const juce::MouseEvent& e)
{
    extendedSlider.mouseExit(e);
}

void Slider::mouseDown(const juce::MouseEvent& e)
{
    if (jumpToClickPosition)
    {
        // Stays empty for styles that are not linear or a component without size, and then no jump
        // happens. As y grows downwards, a click 30 pixels below the top of a height of 120 gives
        // 0.75, which is 7.5 in a linear range of 0 to 10.
        std::optional<double> proportion;
        if (isHorizontal() && getWidth() > 0)
            proportion = e.position.x / static_cast<double>(getWidth());
        else if (isVertical() && getHeight() > 0)
            proportion = 1.0 - e.position.y / static_cast<double>(getHeight());
        // Set before the event is forwarded, so the drag starts from the clicked value.
        if (proportion)
            extendedSlider.setValue(slider.proportionOfLengthToValue(*proportion),
                                    juce::sendNotificationSync);
    }
    extendedSlider.mouseDown(e);
}

void Slider::mouseDrag(const juce::MouseEvent& e)
{
    extendedSlider.mouseDrag(e);
}

void Slider::mouseUp(const juce::MouseEvent& e)
{
    extendedSlider.mouseUp(e);
}

void Slider::mouseDoubleClick(const juce::MouseEvent& e)
{
    extendedSlider.mouseDoubleClick(e);
}

void Slider::resized()
{
    slider.setBounds(getLocalBounds());
    extendedSlider.setBounds(getLocalBounds());
    // Linear styles tie the drag length to the component's own length; other styles keep the
    // length set last.
    if (!isLinearStyle)
        return;
    if (isHorizontal())
        updateDragSensitivity(getWidth());
    else if (isVertical())
        updateDragSensitivity(getHeight());
}

} // namespace selvane
