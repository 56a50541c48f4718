/*
 * Builds buttons, sliders and labels with a shared look, and holds the palette of fill and text
 * colours. The button makers all end in makeToggleButton and differ only in colour, caption and
 * whether a click flips the state, so a change there reaches all of them. Each maker hands its
 * caller a widget without a parent, still to be placed and shown. Nothing here keeps state between
 * calls.
 */
#include "app/widgets/Style.h"

namespace selvane::style
{

namespace
{
// Plain numbers: the framework's named colours may not be built yet during static start-up.
constexpr juce::uint32 whiteText = 0xFFFFFFFF;
constexpr juce::uint32 blackText = 0xFF000000;

// The fill is eight hex digits with alpha first, so "FF800000" is an opaque dark red; the text
// colour packs the same order into a number.
std::pair<juce::Colour, juce::Colour> entry(const char* fill, juce::uint32 text)
{
    return {juce::Colour::fromString(fill), juce::Colour(text)};
}
} // namespace

// Each pair is fill first, text second. The vector is filled during static start-up, so a static
// initialiser in another source file must not count on it.
const std::vector<std::pair<juce::Colour, juce::Colour>> distinctColours{
    entry("FF4363D8", whiteText), entry("FFe6194B", whiteText), entry("FF008A25", whiteText),
    entry("FFffe119", blackText), entry("FFf58231", blackText), entry("FF42d4f4", blackText),
    entry("FFf032e6", blackText), entry("FFfabed4", blackText), entry("FF469990", blackText),
    entry("FFdcbeff", blackText), entry("FF9A6324", whiteText), entry("FF26dd0b", blackText),
    entry("FF800000", whiteText), entry("FFaaffc3", blackText), entry("FF808000", blackText),
    entry("FFa9a9a9", blackText),
};

std::unique_ptr<juce::TextButton> makeToggleButton(const juce::Colour& colour, const juce::String& text,
                                                   bool clickingTogglesState)
{
    auto button = std::make_unique<juce::TextButton>();
    button->setButtonText(text);
    // With false a click leaves the toggle state alone, and the owner has to set it for the on
    // colours to appear.
    button->setClickingTogglesState(clickingTogglesState);
    // Each darker(0.4f) divides the colour channels by 1.4, so two steps leave about 51 percent: a
    // red of 255 becomes 182, then about 130. Alpha is kept.
    const auto offFill = colour.darker(0.4f).darker(0.4f);
    button->setColour(juce::TextButton::buttonColourId, offFill);
    button->setColour(juce::TextButton::buttonOnColourId, colour);
    button->setColour(juce::TextButton::textColourOnId, offFill.contrasting(1.0f));
    button->setColour(juce::TextButton::textColourOffId, colour.contrasting(1.0f));
    return button;
}

std::unique_ptr<juce::TextButton> makeLightBlueToggleButton(const juce::String& text,
                                                            bool clickingTogglesState)
{
    return makeToggleButton(juce::Colours::lightblue, text, clickingTogglesState);
}

std::unique_ptr<juce::TextButton> makeGreyToggleButton(const juce::String& text, bool clickingTogglesState)
{
    return makeToggleButton(juce::Colours::grey, text, clickingTogglesState);
}

std::unique_ptr<juce::TextButton> makeMuteButton()
{
    return makeToggleButton(juce::Colours::red, "Mute", true);
}

std::unique_ptr<juce::TextButton> makeShortMuteButton()
{
    return makeToggleButton(juce::Colours::red, "M", true);
}

std::unique_ptr<juce::TextButton> makeSoloButton()
{
    return makeToggleButton(juce::Colours::yellow, "Solo", true);
}

std::unique_ptr<juce::TextButton> makeShortSoloButton()
{
    return makeToggleButton(juce::Colours::yellow, "S", true);
}

std::unique_ptr<selvane::Slider> makeLinearSlider(bool vertical)
{
    auto slider = std::make_unique<selvane::Slider>();
    slider->setSliderStyle(vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);
    return slider;
}

std::unique_ptr<selvane::Slider> makeVerticalSlider()
{
    return makeLinearSlider(true);
}

std::unique_ptr<selvane::Slider> makeRotarySlider()
{
    auto slider = std::make_unique<selvane::Slider>();
    slider->setSliderStyle(juce::Slider::RotaryVerticalDrag);
    return slider;
}

std::unique_ptr<juce::Label> makeLabel(const juce::String& text)
{
    auto label = std::make_unique<juce::Label>();
    label->setText(text, juce::dontSendNotification);
    return label;
}

std::unique_ptr<juce::Label> makeEditableLabel(const juce::String& text, bool editable)
{
    auto label = std::make_unique<juce::Label>();
    label->setText(text, juce::dontSendNotification);
    // A label that is not editable lets clicks through to whatever lies behind it.
    label->setInterceptsMouseClicks(editable, false);
    // Editing opens on a single click; the last false makes losing focus keep the typed text.
    label->setEditable(editable, false, false);
    return label;
}

std::unique_ptr<juce::Label> makeTextLabel(const juce::String& text)
{
    auto label = std::make_unique<juce::Label>();
    label->setEditable(false, false, false);
    label->setText(text, juce::dontSendNotification);
    label->setColour(juce::Label::textColourId, lightGrey);
    return label;
}

std::unique_ptr<juce::Label> makeTextLabel(const juce::String& text, juce::Justification justification)
{
    auto label = makeTextLabel(text);
    label->setJustificationType(justification);
    return label;
}

} // namespace selvane::style
