#pragma once

// The native widgets' look: colour constants, a palette of distinct colours and factories that
// build buttons, sliders and labels alike.

#include "app/widgets/Slider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace selvane::style
{

inline const juce::Colour darkGrey = juce::Colour::fromString("FF2E2E2E");
inline const juce::Colour darkerGrey = juce::Colour::fromString("FF1D1E1F");
inline const juce::Colour lightGrey = juce::Colour::fromString("FFC9C9C9");
inline const juce::Colour white = juce::Colour::fromString("FFFFFFFF");
inline const juce::Colour black = juce::Colour::fromString("FF000000");
inline const juce::Colour accentBlue = juce::Colour::fromString("FF64A6E9");
inline const juce::Colour lightGrey2 = juce::Colour::fromString("FFC9C9C9");
inline const juce::Colour midGrey = juce::Colour::fromString("FF6F6F6F");
inline const juce::Colour nearBlack = juce::Colour::fromString("FF191A1A");
inline const juce::Colour darkSlate = juce::Colour::fromString("FF2E2F30");
inline const juce::String pinkText = "#FF6699";

/** Sixteen fills that tell apart well, each with a readable text colour. */
extern const std::vector<std::pair<juce::Colour, juce::Colour>> distinctColours;

/** Off fill is the colour darkened, on fill the colour; each state's text contrasts with the
    other state's fill. */
std::unique_ptr<juce::TextButton> makeToggleButton(const juce::Colour& colour, const juce::String& text,
                                                   bool clickingTogglesState);
std::unique_ptr<juce::TextButton> makeLightBlueToggleButton(const juce::String& text,
                                                            bool clickingTogglesState);
std::unique_ptr<juce::TextButton> makeGreyToggleButton(const juce::String& text, bool clickingTogglesState);
std::unique_ptr<juce::TextButton> makeMuteButton();
std::unique_ptr<juce::TextButton> makeShortMuteButton();
std::unique_ptr<juce::TextButton> makeSoloButton();
std::unique_ptr<juce::TextButton> makeShortSoloButton();

std::unique_ptr<selvane::Slider> makeLinearSlider(bool vertical);
std::unique_ptr<selvane::Slider> makeVerticalSlider();
std::unique_ptr<selvane::Slider> makeRotarySlider();

std::unique_ptr<juce::Label> makeLabel(const juce::String& text);
std::unique_ptr<juce::Label> makeEditableLabel(const juce::String& text, bool editable);
std::unique_ptr<juce::Label> makeTextLabel(const juce::String& text);
std::unique_ptr<juce::Label> makeTextLabel(const juce::String& text, juce::Justification justification);

} // namespace selvane::style
