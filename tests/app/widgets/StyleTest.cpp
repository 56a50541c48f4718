// The widgets' look: colour constants, the palette, buttons, sliders and labels.

#include "app/widgets/Style.h"

#include <gtest/gtest.h>

#include <vector>

using namespace selvane;

TEST(Style, ConstantsAndPalette)
{
    EXPECT_EQ(style::darkGrey.getARGB(), 0xFF2E2E2Eu);
    EXPECT_EQ(style::darkerGrey.getARGB(), 0xFF1D1E1Fu);
    EXPECT_EQ(style::lightGrey.getARGB(), 0xFFC9C9C9u);
    EXPECT_EQ(style::accentBlue.getARGB(), 0xFF64A6E9u);
    EXPECT_EQ(style::nearBlack.getARGB(), 0xFF191A1Au);
    EXPECT_EQ(style::darkSlate.getARGB(), 0xFF2E2F30u);
    EXPECT_EQ(style::pinkText, "#FF6699");

    // An ASSERT, because the lines below read the first, fourth and last pair and need them to
    // exist.
    ASSERT_EQ(style::distinctColours.size(), 16u);
    EXPECT_EQ(style::distinctColours.front().first.getARGB(), 0xFF4363D8u);
    EXPECT_EQ(style::distinctColours.front().second.getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(style::distinctColours[3].first.getARGB(), 0xFFFFE119u);
    EXPECT_EQ(style::distinctColours[3].second.getARGB(), 0xFF000000u);
    EXPECT_EQ(style::distinctColours.back().first.getARGB(), 0xFFA9A9A9u);
    EXPECT_EQ(style::distinctColours.back().second.getARGB(), 0xFF000000u);
    // Counts the pairs whose text is opaque white. This covers the pairs that are not checked by
    // position: if one of them went from white to black, the count would drop from 5 to 4.
    int whiteTexts = 0;
    for (const auto& [fill, text] : style::distinctColours)
        whiteTexts += text == juce::Colour(0xFFFFFFFF) ? 1 : 0;
    EXPECT_EQ(whiteTexts, 5);
}

// The Solo rows show the crossing that the test is named for. The off text is black, which stands
// out against the bright on fill FFFF00, and the on text is white, which stands out against the
// dark off fill 828200. Both Mute texts are white, so the Mute rows alone would not tell which
// fill the text colour came from.
TEST(Style, ToggleButtonsTakeTheirTextColourFromTheOtherStatesFill)
{
    struct Case
    {
        // Owning the button makes a Case movable but not copyable. The cases are therefore pushed
        // one by one, since a vector's initializer list would have to copy them.
        std::unique_ptr<juce::TextButton> button;
        const char* text;
        juce::uint32 offFill, onFill, offText, onText;
    };
    std::vector<Case> cases;
    cases.push_back({style::makeMuteButton(), "Mute", 0xFF820000, 0xFFFF0000, 0xFFFFFFFF, 0xFFFFFFFF});
    cases.push_back({style::makeShortMuteButton(), "M", 0xFF820000, 0xFFFF0000, 0xFFFFFFFF, 0xFFFFFFFF});
    cases.push_back({style::makeSoloButton(), "Solo", 0xFF828200, 0xFFFFFF00, 0xFF000000, 0xFFFFFFFF});
    cases.push_back({style::makeShortSoloButton(), "S", 0xFF828200, 0xFFFFFF00, 0xFF000000, 0xFFFFFFFF});
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.button->getButtonText(), c.text);
        EXPECT_TRUE(c.button->getClickingTogglesState());
        EXPECT_EQ(c.button->findColour(juce::TextButton::buttonColourId).getARGB(), c.offFill) << c.text;
        EXPECT_EQ(c.button->findColour(juce::TextButton::buttonOnColourId).getARGB(), c.onFill) << c.text;
        EXPECT_EQ(c.button->findColour(juce::TextButton::textColourOffId).getARGB(), c.offText) << c.text;
        EXPECT_EQ(c.button->findColour(juce::TextButton::textColourOnId).getARGB(), c.onText) << c.text;
    }

    // The second argument decides whether a click toggles the button; the on fill is set even when
    // it does not.
    const auto grey = style::makeGreyToggleButton("G", false);
    EXPECT_FALSE(grey->getClickingTogglesState());
    EXPECT_EQ(grey->findColour(juce::TextButton::buttonOnColourId).getARGB(), 0xFF808080u);
    EXPECT_EQ(
        style::makeLightBlueToggleButton("B", true)->findColour(juce::TextButton::buttonOnColourId).getARGB(),
        0xFFADD8E6u);
}

TEST(Style, SlidersAndLabels)
{
    // The vertical slider is read through getExtendedSlider, the other two through
    // getVisibleSlider.
    EXPECT_EQ(style::makeLinearSlider(false)->getVisibleSlider().getSliderStyle(),
              juce::Slider::LinearHorizontal);
    EXPECT_EQ(style::makeVerticalSlider()->getExtendedSlider().getSliderStyle(),
              juce::Slider::LinearVertical);
    EXPECT_EQ(style::makeRotarySlider()->getVisibleSlider().getSliderStyle(),
              juce::Slider::RotaryVerticalDrag);

    const auto plain = style::makeLabel("Gain");
    EXPECT_EQ(plain->getText(), "Gain");
    // The label's text is not used as its component name as well.
    EXPECT_EQ(plain->getName(), "");

    const auto editable = style::makeEditableLabel("Name", true);
    EXPECT_TRUE(editable->isEditableOnSingleClick());
    EXPECT_FALSE(editable->isEditableOnDoubleClick());
    EXPECT_FALSE(editable->doesLossOfFocusDiscardChanges());
    // Both flags start as the opposite of what is expected, so a call that left them untouched
    // would fail the checks.
    bool clicks = false, childClicks = true;
    editable->getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_TRUE(clicks);
    EXPECT_FALSE(childClicks);
    const auto fixed = style::makeEditableLabel("Name", false);
    // isEditable is true if either a single or a double click starts editing, so this rules out
    // both.
    EXPECT_FALSE(fixed->isEditable());
    // clicks still holds true from the editable label, so the false expected next must come from
    // this call.
    fixed->getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks);

    const auto text = style::makeTextLabel("Read only", juce::Justification::centredRight);
    EXPECT_FALSE(text->isEditable());
    EXPECT_EQ(text->findColour(juce::Label::textColourId).getARGB(), 0xFFC9C9C9u);
    EXPECT_EQ(text->getJustificationType(), juce::Justification::centredRight);
}
