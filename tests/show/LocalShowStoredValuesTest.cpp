// What a local show takes from its stored files: number texts that are no finite number are
// left out on open and recall, and channel snapshots of other channel counts are recalled by
// position without changing the counts.

#include "show/local/LocalShow.h"
#include "show/support/ShowTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace selvane;

namespace
{

// The position in this array is also the input channel that gets the text, so the loops up to 4
// below depend on its length. "1e309" looks like an ordinary number but lies beyond the largest
// double, about 1.8e308, and so reads as infinity.
const char* const nonFiniteTexts[]{"1e309", "-1e309", "nan", "inf"};

/** Every stored "gain_dB" (of any node) in a snapshot document, as its var. */
std::vector<juce::var> storedGains(const juce::XmlElement& snapshotDocument)
{
    // Looks at direct children only, so callers pass the snapshot element itself: the
    // "snapshotFile" child of a show file, or the root of a snapshot file.
    const auto* data = snapshotDocument.getChildByName("data");
    EXPECT_NE(data, nullptr);
    // EXPECT_NE does not end the function, and ASSERT_NE cannot be used where a value is returned,
    // so the null case needs its own way out.
    if (data == nullptr)
        return {};
    juce::MemoryOutputStream binary;
    EXPECT_TRUE(juce::Base64::convertFromBase64(binary, data->getAllSubText().trim()));
    const auto tree = juce::ValueTree::readFromData(binary.getData(), binary.getDataSize());

    std::vector<juce::var> gains;
    // Walks the tree with an explicit stack instead of recursion. The last child pushed is visited
    // first, so the gains do not come out in channel order.
    std::vector<juce::ValueTree> pending{tree};
    while (!pending.empty())
    {
        const auto node = pending.back();
        pending.pop_back();
        if (node.hasProperty(ids::INPUT_CHANNEL::gain_dB))
            gains.push_back(node[ids::INPUT_CHANNEL::gain_dB]);
        for (const auto& child : node)
            pending.push_back(child);
    }
    return gains;
}

/** Whether any of the vars is a text. */
bool anyText(const std::vector<juce::var>& values)
{
    for (const auto& value : values)
        if (value.isString())
            return true;
    return false;
}

/** Sets the first input channels' gains to the texts, bypassing the readers' checks. */
void setGainTexts(const Show& show)
{
    // The show is const, yet its trees change: a ValueTree is a handle to shared data, so setting
    // a property through the reader's tree reaches the show itself.
    const auto inputs = show.getChannelsReader().getInputChannels();
    for (int i = 0; i < 4; ++i)
        inputs[i].getValueTree().setProperty(ids::INPUT_CHANNEL::gain_dB, nonFiniteTexts[i], nullptr);
    // A fifth text, outside the input channels. It makes the count in the log differ between
    // opening the whole show (5) and recalling an input snapshot (4).
    show.getChannelsReader().getOutputChannels()[0].getValueTree().setProperty(ids::OUTPUT_CHANNEL::gain_dB,
                                                                               "nan", nullptr);
}

} // namespace

TEST(LocalShowStoredValues, AShowFileOpensWithoutNumberTextsThatAreNotFiniteAndSavesWithoutThem)
{
    const test::TempFolder temp;
    const auto file = temp.getChildFile("Texts" + LocalShow::fileExtension);
    {
        // The writing show ends with this block, so the one opened later can take its values from
        // the file alone.
        test::TestShow show;
        setGainTexts(show);
        ASSERT_TRUE(show.saveAs(file));
    }
    auto written = juce::parseXML(file);
    ASSERT_NE(written, nullptr);
    // Without this check the test could pass for the wrong reason: if saving already left the
    // texts out, opening would have nothing to drop.
    ASSERT_TRUE(anyText(storedGains(*written->getChildByName("snapshotFile"))))
        << "the texts are in the file";

    // An untouched show supplies the expected gain, so the test does not repeat the default as a
    // number.
    const test::TestShow fresh;
    const auto defaultGain =
        fresh.getChannelsReader().getInputChannels()[0].getValueTree()[ids::INPUT_CHANNEL::gain_dB];

    // Has to exist before the show is opened, because the message is written while the file is
    // being read.
    const test::LogSince log;
    test::TestShow opened(file);
    // Four input gains and one output gain make 5.
    EXPECT_TRUE(test::hasErrorLineWith(log.text(), "Dropped 5 texts that are no finite number"))
        << log.text();
    const auto inputs = opened.getChannelsReader().getInputChannels();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(inputs[i].getValueTree()[ids::INPUT_CHANNEL::gain_dB], defaultGain) << nonFiniteTexts[i];
    EXPECT_FALSE(opened.getChannelsReader()
                     .getOutputChannels()[0]
                     .getValueTree()[ids::OUTPUT_CHANNEL::gain_dB]
                     .isString());
    // Leaving texts out while opening does not count as an unsaved change, although the show now
    // differs from its file.
    EXPECT_FALSE(opened.isDirty());

    // An empty file argument saves to the file the show was opened from, which is why the same
    // path is parsed again below.
    ASSERT_TRUE(opened.saveAs({}));
    written = juce::parseXML(file);
    ASSERT_NE(written, nullptr);
    const auto gains = storedGains(*written->getChildByName("snapshotFile"));
    // anyText() is false for an empty list too, so the next check only means something if gains
    // were found.
    EXPECT_FALSE(gains.empty());
    EXPECT_FALSE(anyText(gains));
}

TEST(LocalShowStoredValues, ASnapshotRecallsWithoutNumberTextsThatAreNotFiniteAndSavesWithoutThem)
{
    test::TestShow show;
    setGainTexts(show);
    juce::String reply;
    // The reply is read on the next line without running the message loop, so the callback has to
    // come before saveSnapshot() returns.
    show.saveSnapshot("input", "Texts", [&](const juce::String& text) { reply = text; });
    ASSERT_EQ(reply, LocalShow::successReply);

    const auto inputs = show.getChannelsReader().getInputChannels();
    // Gives the four channels -7, -8, -9 and -10 dB. These differ from the stored texts and from
    // each other, so a value that was reset or put on the wrong channel would show up.
    for (int i = 0; i < 4; ++i)
        inputs[i].setGain(-7.0f - static_cast<float>(i), nullptr);

    const test::LogSince log;
    show.loadSnapshot("input", "Texts", std::nullopt, [&](const juce::String& text) { reply = text; });
    EXPECT_EQ(reply, LocalShow::successReply);
    // Only 4 here: the "nan" of the output channel is not part of an "input" snapshot.
    EXPECT_TRUE(test::hasErrorLineWith(log.text(), "Dropped 4 texts that are no finite number"))
        << log.text();
    // On recall a dropped text leaves the live gain alone, whereas on open the default takes its
    // place. Whole numbers such as -7 are exact in float and double, so comparing for equality
    // works.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(inputs[i].getValueTree()[ids::INPUT_CHANNEL::gain_dB], juce::var(-7.0 - i))
            << "the live value stays for " << nonFiniteTexts[i];

    show.saveSnapshot("input", "Again", [&](const juce::String& text) { reply = text; });
    ASSERT_EQ(reply, LocalShow::successReply);
    const auto saved = juce::parseXML(show.getSnapshotHub().getSnapshotFile("input", "Again"));
    ASSERT_NE(saved, nullptr);
    const auto gains = storedGains(*saved);
    EXPECT_FALSE(gains.empty());
    EXPECT_FALSE(anyText(gains));
}

TEST(LocalShowStoredValues, AnInputSnapshotOfFourChannelsRecallsOntoTwoAndOntoSix)
{
    test::TestShow show;
    auto showReader = show.getShowReader();
    showReader.setNumInputChannels(4, nullptr);
    // Fetches the collection anew on each call, since the channel count changes twice during the
    // test.
    const auto inputs = [&] { return show.getChannelsReader().getInputChannels(); };
    ASSERT_EQ(inputs().size(), 4);
    // Each gain encodes its position: channel 0 gets -1 dB and channel 3 gets -4 dB, so the lists
    // compared below show which stored channel landed where.
    for (int i = 0; i < 4; ++i)
        inputs()[i].setGain(-1.0f - static_cast<float>(i), nullptr);
    juce::String reply;
    show.saveSnapshot("input", "Four", [&](const juce::String& text) { reply = text; });
    ASSERT_EQ(reply, LocalShow::successReply);

    const auto recall = [&]
    {
        // Asks for a transition of 3 seconds. The gains are compared straight after the call, so a
        // value still on its way would fail the test.
        show.loadSnapshot("input", "Four", 3.0, [&](const juce::String& text) { reply = text; });
        return reply;
    };
    const auto gains = [&]
    {
        std::vector<float> values;
        for (int i = 0; i < inputs().size(); ++i)
            values.push_back(inputs()[i].getGain());
        return values;
    };

    showReader.setNumInputChannels(2, nullptr);
    // 6 dB occurs nowhere in the snapshot, so a channel that still has it was not touched by the
    // recall.
    for (int i = 0; i < 2; ++i)
        inputs()[i].setGain(6.0f, nullptr);
    EXPECT_EQ(recall(), LocalShow::successReply);
    // Channel settings do not glide: they are there at once.
    EXPECT_EQ(gains(), (std::vector<float>{-1.0f, -2.0f}));
    EXPECT_EQ(showReader.getNumInputChannels(), 2);

    showReader.setNumInputChannels(6, nullptr);
    for (int i = 0; i < 6; ++i)
        inputs()[i].setGain(6.0f, nullptr);
    inputs()[5].setName("Spare", nullptr);
    // Keeps the full text of channels 4 and 5, which have no counterpart in the snapshot.
    // Comparing it later covers their other properties too, such as the name "Spare", not just the
    // gain.
    const auto lastTwo =
        test::fullText(inputs()[4].getValueTree()) + test::fullText(inputs()[5].getValueTree());
    EXPECT_EQ(recall(), LocalShow::successReply);
    // Positions 0 to 3 take the stored gains and positions 4 and 5 keep their 6 dB.
    EXPECT_EQ(gains(), (std::vector<float>{-1.0f, -2.0f, -3.0f, -4.0f, 6.0f, 6.0f}));
    EXPECT_EQ(test::fullText(inputs()[4].getValueTree()) + test::fullText(inputs()[5].getValueTree()),
              lastTwo);
    EXPECT_EQ(showReader.getNumInputChannels(), 6);
    EXPECT_EQ(inputs().size(), 6);
}
