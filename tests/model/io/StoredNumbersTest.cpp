// Texts standing in number properties of stored trees: read by the rule binary numbers follow.

#include "model/io/StoredNumbers.h"
#include "model/show/ChannelsReader.h"
#include "model/upgrade/ApplyTree.h"
#include "model/vocabulary/Vocabulary.h"

#include "support/LogSince.h"

#include <gtest/gtest.h>

using namespace selvane;
namespace io = selvane::vt::io;

TEST(StoredNumbers, OnlyWholeFiniteNumberTextsAreNumbers)
{
    // Blanks around the number, a leading plus, either case of the exponent letter and a point
    // without digits on one side are accepted. "1e-400" is too small for a double and rounds to
    // zero, which is still finite.
    for (const char* text : {"0", "-6.5", "  12  ", "+3", "1e-3", "1E+2", "1e-400", "-0", ".5", "5."})
        EXPECT_TRUE(io::isFiniteNumberText(text)) << text;
    // "1e309" has the form of a number but exceeds the largest double, about 1.8e308, so it counts
    // as infinite. "12abc" and "1 2" show that a valid beginning is not enough: the whole text
    // must be one number.
    for (const char* text : {"1e309", "-1e309", "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "", "  ",
                             "abc", "12abc", "1 2", "+-1", "--1", "0x10", "Nancy"})
        EXPECT_FALSE(io::isFiniteNumberText(text)) << text;
}

TEST(StoredNumbers, NumberPropertiesAreKnownFromTheTypeNodes)
{
    EXPECT_TRUE(io::isNumberProperty(vt::types::INPUT_CHANNEL, ids::INPUT_CHANNEL::gain_dB));
    EXPECT_TRUE(io::isNumberProperty(vt::types::EQ_BAND, ids::EQ_BAND::freq));
    EXPECT_TRUE(io::isNumberProperty(vt::types::SOURCE, ids::SOURCE::x));
    EXPECT_FALSE(io::isNumberProperty(vt::types::INPUT_CHANNEL, ids::INPUT_CHANNEL::name));
    EXPECT_FALSE(io::isNumberProperty(vt::types::SOURCE, ids::SOURCE::name));

    // A text in a text property is kept whatever it says; in a number property only when it
    // is a finite number. A number in the live node makes the property a number property too.
    const juce::Identifier other{"somethingElse"};
    EXPECT_TRUE(io::isUsableStoredValue(vt::types::INPUT_CHANNEL, ids::INPUT_CHANNEL::name, "nan"));
    EXPECT_FALSE(io::isUsableStoredValue(vt::types::INPUT_CHANNEL, ids::INPUT_CHANNEL::gain_dB, "nan"));
    EXPECT_TRUE(io::isUsableStoredValue(vt::types::INPUT_CHANNEL, ids::INPUT_CHANNEL::gain_dB, "-3"));
    EXPECT_TRUE(io::isUsableStoredValue(vt::types::INPUT_CHANNEL, ids::INPUT_CHANNEL::gain_dB, 1.5));
    EXPECT_TRUE(io::isUsableStoredValue(vt::types::INPUT_CHANNEL, other, "inf"));
    // The same unknown property and text as in the line above; only the live value 2.0 turns the
    // property into a number property, and "inf" is then refused.
    EXPECT_FALSE(io::isUsableStoredValue(vt::types::INPUT_CHANNEL, other, "inf", 2.0));
}

TEST(StoredNumbers, ApplyTreeDropsNumberTextsThatAreNotFinite)
{
    const auto gain = ids::INPUT_CHANNEL::gain_dB;
    auto live = vt::createDefaultChannelsTree(4, 0).getChildWithProperty(ids::_special::id,
                                                                         vt::collections::INPUT_CHANNELS);
    ASSERT_EQ(live.getNumChildren(), 4);
    // Each channel gets its own gain, -10 to -13, so a kept value can be told from a neighbour's.
    for (int i = 0; i < 4; ++i)
        live.getChild(i).setProperty(gain, -10.0 - i, nullptr);

    // The copy is deep, so the bad texts written below leave the live tree alone.
    auto stored = live.createCopy();
    const char* texts[]{"1e309", "-1e309", "nan", "inf"};
    for (int i = 0; i < 4; ++i)
        stored.getChild(i).setProperty(gain, texts[i], nullptr);
    stored.getChild(0).setProperty(ids::INPUT_CHANNEL::name, "inf", nullptr);     // a name, kept
    stored.getChild(1).setProperty(ids::INPUT_CHANNEL::delay_ms, "2.5", nullptr); // a finite text, kept
    // An item appended whole loses its text too and reads the default.
    auto appended = stored.getChild(3).createCopy();
    // The copied item already holds "inf" from child 3; "nan" replaces it.
    appended.setProperty(gain, "nan", nullptr);
    stored.appendChild(appended, nullptr);

    const test::LogSince log;
    // The callback accepts each pair it is given, so only the number rule decides which values are
    // left out.
    vt::applyTree(live, stored, [](const juce::ValueTree&, juce::ValueTree&) { return true; });

    ASSERT_EQ(live.getNumChildren(), 5);
    for (int i = 0; i < 4; ++i)
    {
        // Dropping the stored text leaves the live value in place: child 2 was sent "nan" and
        // still reads -12.
        EXPECT_EQ(live.getChild(i)[gain], juce::var(-10.0 - i)) << i;
        EXPECT_EQ(vt::InputChannelReader(live.getChild(i)).getGain(), static_cast<float>(-10.0 - i)) << i;
    }
    // The appended item has no live counterpart whose gain could stay, so the property is missing
    // altogether.
    EXPECT_FALSE(live.getChild(4).hasProperty(gain));
    EXPECT_EQ(live.getChild(0)[ids::INPUT_CHANNEL::name], juce::var("inf"));
    EXPECT_EQ(live.getChild(1)[ids::INPUT_CHANNEL::delay_ms], juce::var("2.5"));
    // Five is four changed gains plus the appended one; the name "inf" and the delay "2.5" are not
    // counted.
    EXPECT_TRUE(log.contains("Dropped 5 texts that are no finite number")) << log.text();
    EXPECT_TRUE(log.contains("INPUT_CHANNEL/@gain_dB=\"1e309\"")) << log.text();
}
