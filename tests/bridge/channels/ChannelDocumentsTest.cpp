// The channel documents: exact texts of a small show, empty documents without a show, and
// channel trees that lack their sub-trees (as a Core may send them) written without failing.

#include "bridge/channels/ChannelDocuments.h"
#include "bridge/channels/ChannelsInterface.h"
#include "bridge/support/BridgeHarness.h"
#include "bridge/support/BridgeRig.h"
#include "bridge/support/Golden.h"
#include "corelink/sync/SyncTreeIds.h"
#include "model/vocabulary/Vocabulary.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace
{

/** Two inputs and one output with one direct input; input 0 has gain 0.1 and a name with
    letters beyond ASCII. */
void shapeSmallShow(Show& show)
{
    // Readers and channels are light handles on the show's trees, so writing through these local
    // copies changes the show itself. The show needs at least one input and one output, because
    // position 0 is used on both sides.
    auto channels = show.getChannelsReader();
    auto input = channels.getInputChannels()[0];
    // 0.1 has no exact 32-bit form, so the text also pins how such a number is written.
    input.setGain(0.1f, nullptr);
    // A hex escape runs on for as long as hex digits follow. It ends properly here because "t" and
    // "s" are not hex digits; a letter from a to f in that place would need the literal to be
    // split.
    input.setName(juce::String::fromUTF8("Fl\xc3\xb6te \xc3\x98st"), nullptr);
    input.setColour("#3399FF", nullptr);
    // Only the second band gets another type, so the text shows whether the bands keep their
    // places.
    input.getEq().getBands()[1].setFilterType(3, nullptr);
    channels.getOutputChannels()[0].getDirectInputs().addDirectInput(1);
}

} // namespace

// The documents are compared as whole texts, so a new key, another key order or another way of
// writing numbers fails here until the checked-in files are changed to match.
TEST(ChannelDocuments, SmallShowGivesTheCheckedInTexts)
{
    BridgeRig rig;
    shapeSmallShow(rig.openOffline(2, 1));
    ChannelsInterface bridge(rig.manager());

    EXPECT_EQ(web::toJsonText(bridge.getInputChannelsState()), goldenText("inputChannels.json"));
    EXPECT_EQ(web::toJsonText(bridge.getOutputChannelsState()), goldenText("outputChannels.json"));
}

TEST(ChannelDocuments, NoShowGivesEmptyArrays)
{
    BridgeRig rig;
    ChannelsInterface bridge(rig.manager());
    EXPECT_EQ(web::toJsonText(bridge.getInputChannelsState()), R"({"inputChannels":[]})");
    EXPECT_EQ(web::toJsonText(bridge.getOutputChannelsState()), R"({"outputChannels":[]})");

    // A show that was opened and closed again must leave no channels behind.
    rig.openOffline(1, 1);
    rig.closeShow();
    EXPECT_EQ(web::toJsonText(bridge.getInputChannelsState()), R"({"inputChannels":[]})");
}

TEST(ChannelDocuments, ChannelsWithoutTheirSubTreesGiveZeroValuesAndEmptyArrays)
{
    BridgeRig rig;
    auto& show = rig.openOffline(1, 1);
    // These trees share their data with the show, so the removals below change what the bridge
    // reads.
    auto input = show.getChannelsReader().getInputChannels()[0].getValueTree();
    auto output = show.getChannelsReader().getOutputChannels()[0].getValueTree();
    input.removeChild(input.getChildWithName(vt::types::DYNAMICS), nullptr);
    // The input keeps its EQ tree but loses what is inside it, while the output further down loses
    // the whole EQ tree. Both depths must end in the same empty list of bands.
    input.getChildWithName(vt::types::EQ).removeAllChildren(nullptr);
    // The direct inputs are a collection, found by its id property and not by its type as EQ and
    // DYNAMICS are.
    output.removeChild(output.getChildWithProperty(ids::_special::id, vt::collections::DIRECT_INPUTS),
                       nullptr);
    output.removeChild(output.getChildWithName(vt::types::EQ), nullptr);

    ChannelsInterface bridge(rig.manager());
    const auto inputs = juce::JSON::parse(web::toJsonText(bridge.getInputChannelsState()));
    const auto outputs = juce::JSON::parse(web::toJsonText(bridge.getOutputChannelsState()));
    // A missing value would be written as "null", so "[]" proves that the key is there and holds
    // an array.
    EXPECT_EQ(juce::JSON::toString(inputs["inputChannels"][0]["eq"]["bands"], true), "[]");
    EXPECT_EQ(static_cast<double>(inputs["inputChannels"][0]["dynamics"]["compressor"]["ratio"]), 0.0);
    EXPECT_EQ(juce::JSON::toString(outputs["outputChannels"][0]["directInputs"], true), "[]");
    EXPECT_EQ(juce::JSON::toString(outputs["outputChannels"][0]["eq"]["bands"], true), "[]");
}

TEST(ChannelDocuments, ChannelsFromTheCoreKeepTheirCollectionsAndAreAlwaysWritten)
{
    BridgeRig rig;
    ASSERT_TRUE(rig.openRemote());
    ChannelsInterface bridge(rig.manager());
    // The code below uses position 0 on both sides, so the Core's show must have at least one
    // channel on each.
    ASSERT_GT(bridge.getInputChannelsReader().size(), 0);
    ASSERT_GT(bridge.getOutputChannelsReader().size(), 0);

    // The Core drops an input's EQ bands and an output's direct inputs, then renames the input:
    // the removals are refused on arrival, the rename is applied.
    auto coreChannels = vt::ChannelsReader(rig.coreTree(syncTreeIds::channels));
    auto coreInput = coreChannels.getInputChannels()[0].getValueTree();
    auto coreOutput = coreChannels.getOutputChannels()[0].getValueTree();
    // Edits the Core's tree directly, so the removals reach the bridge's side as changes coming
    // from the Core.
    coreInput.getChildWithName(vt::types::EQ).removeAllChildren(nullptr);
    coreOutput.removeChild(coreOutput.getChildWithProperty(ids::_special::id, vt::collections::DIRECT_INPUTS),
                           nullptr);
    // The rename is made last and so serves as the marker to wait for: the documents are looked at
    // only once it has arrived, after the two removals before it.
    coreInput.setProperty(ids::INPUT_CHANNEL::name, "After", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return bridge.getInputChannelsReader()[0].getName() == "After"; }));

    const auto inputs = juce::JSON::parse(web::toJsonText(bridge.getInputChannelsState()));
    const auto outputs = juce::JSON::parse(web::toJsonText(bridge.getOutputChannelsState()));
    // The bands are still there on this side, although the Core's own tree has none left.
    EXPECT_EQ(inputs["inputChannels"][0]["eq"]["bands"].size(), 8);
    EXPECT_TRUE(outputs["outputChannels"][0]["directInputs"].isArray());

    // Functions reaching those collections still work.
    BridgeHarness harness(bridge);
    harness.call("addOutputChannelDirectInput", "[0, 1]");
    // Exactly one entry shows that the collection survived and that the function could add to it.
    EXPECT_EQ(bridge.getOutputChannelsReader()[0].getDirectInputs().size(), 1);
}
