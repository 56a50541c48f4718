#pragma once

// A slider whose value may lie up to one range-width beyond its visible track on either side: a
// hidden "extended" slider with the wider range takes the pointer, the visible one draws.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace selvane
{

class Slider : public juce::Component
{
public:
    class ExtendedSlider : public juce::Slider
    {
    public:
        ExtendedSlider();

        /** A drag that starts inside the visible range stops at its ends. */
        double snapValue(double attemptedValue, DragMode dragMode) override;

        juce::Range<double> limits;
    };

    class ValueChangeListener : public juce::Value::Listener, public juce::Slider::Listener
    {
    public:
        explicit ValueChangeListener(selvane::Slider& owner);
        ~ValueChangeListener() override;

        void valueChanged(juce::Value& v) override;
        void sliderValueChanged(juce::Slider* s) override;
        void sliderDragStarted(juce::Slider* s) override;
        void sliderDragEnded(juce::Slider* s) override;

    private:
        selvane::Slider& owner;
    };

    Slider();
    ~Slider() override;

    /** A range without width (or reversed) is refused: it has no scale to drag or draw on. */
    void setRange(double minimum, double maximum, double interval);
    void setRange(juce::Range<double> range, double interval);
    void setSliderStyle(juce::Slider::SliderStyle newStyle);
    void setNumDecimalPlacesToDisplay(int places);
    void setTextBoxStyle(juce::Slider::TextEntryBoxPosition position, bool isReadOnly, int width, int height);

    /** Both sliders take the value, each clamped to its own range; the notification is always
        asynchronous. */
    void setValue(double newValue, juce::NotificationType notification);

    juce::Slider& getVisibleSlider() { return slider; }
    ExtendedSlider& getExtendedSlider() { return extendedSlider; }

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void resized() override;

    std::function<void()> onValueChange;

private:
    void updateDragSensitivity(int lengthInPixels);
    bool isHorizontal() const;
    bool isVertical() const;
    juce::String textOfVisibleSlider() const;

    juce::Slider slider;
    ExtendedSlider extendedSlider;
    juce::Value value;
    juce::Value extendedValue;
    ValueChangeListener valueChangeListener;
    bool isDragging = false;
    bool isLinearStyle = false;
    int dragLengthInPixels = 250;
    juce::Slider::SliderStyle style;
    bool jumpToClickPosition = true;
};

} // namespace selvane
