/*
 * Checks the show tree, the channels tree that is built from a show's two channel counts, and the
 * readers laid over both. A reader is a handle on a shared juce::ValueTree: the tests write
 * through one reader, then read through another or look at the raw property, which proves that the
 * value is in the tree and shows its stored type. Counts reach the trees by setters, by loading
 * and by construction, and each way has its own answer to a value out of range. Tests of a refused
 * count create a LogSince before the call and search it afterwards.
 */
#include "TestTrees.h"
#include "support/ChildProcess.h"
#include "support/LogSince.h"
#include "support/XmlFixture.h"

#include "model/show/ShowTrees.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

using namespace selvane;
using namespace selvane::test;
using ::testing::ElementsAre;

namespace
{
/** Counts every callback of a tree and everything below it. */
struct AnyChangeListener : juce::ValueTree::Listener
{
    // Not reset between checks, so a later expectation includes the calls counted earlier.
    int calls = 0;
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { ++calls; }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { ++calls; }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { ++calls; }
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override { ++calls; }
    void valueTreeParentChanged(juce::ValueTree&) override { ++calls; }
};

// Copying a juce::ValueTree copies a reference, so the vector holds the nodes themselves. They
// stay alive after their parent drops them, and comparing them later with == tests identity, not
// content.
std::vector<juce::ValueTree> childrenOf(const juce::ValueTree& tree)
{
    std::vector<juce::ValueTree> children;
    for (const auto& child : tree)
        children.push_back(child);
    return children;
}
} // namespace

TEST(ShowTree, NewShowHasItsDefaultsInOrder)
{
    const vt::ShowReader show;
    const auto tree = show.getValueTree();
    EXPECT_EQ(tree.getType(), vt::types::SHOW);
    // ElementsAre also tests the order. A ValueTree keeps its properties in the order they were
    // first set, and writes them to XML in that order.
    EXPECT_THAT(propertyNames(tree),
                ElementsAre("treeVersion", "name", "numInputChannels", "numOutputChannels", "isDirty"));
    EXPECT_EQ(tree.getProperty(ids::SHOW::name), juce::var(juce::String()));
    // The getter returns an int whatever the property holds, so the stored type has to be asked of
    // the raw property.
    EXPECT_TRUE(tree.getProperty(ids::SHOW::numInputChannels).isInt());
    EXPECT_EQ(show.getNumInputChannels(), 128);
    EXPECT_EQ(show.getNumOutputChannels(), 128);
    EXPECT_TRUE(tree.getProperty(ids::SHOW::isDirty).isBool());
    EXPECT_FALSE(show.isDirty());
    // The channels are not children of the show; a ChannelsReader built from the show holds them
    // in a tree of its own.
    EXPECT_EQ(tree.getNumChildren(), 0);
}

TEST(ShowTree, ChannelCountsOutsideZeroTo512AreRefused)
{
    vt::ShowReader show;
    // Both ends of the range, 0 and 512, are valid.
    for (const int count : {0, 1, 512})
    {
        show.setNumInputChannels(count, nullptr);
        show.setNumOutputChannels(count, nullptr);
        EXPECT_EQ(show.getNumInputChannels(), count);
        EXPECT_EQ(show.getNumOutputChannels(), count);
    }

    // Two different values, neither of them the default 128: a setter that wrote the other count,
    // or a refusal that fell back to the default, would fail below.
    show.setNumInputChannels(64, nullptr);
    show.setNumOutputChannels(32, nullptr);
    for (const int count : {-1, 513, 100000, std::numeric_limits<int>::min()})
    {
        // A new one for each count, because the "ERROR" check names no count and could otherwise
        // be met by the previous round.
        const LogSince log;
        show.setNumInputChannels(count, nullptr);
        show.setNumOutputChannels(count, nullptr);
        EXPECT_EQ(show.getNumInputChannels(), 64) << count;
        EXPECT_EQ(show.getNumOutputChannels(), 32) << count;
        EXPECT_TRUE(log.contains("ERROR")) << log.text();
        EXPECT_TRUE(log.contains("refused input channel count " + std::to_string(count))) << log.text();
        EXPECT_TRUE(log.contains("refused output channel count " + std::to_string(count))) << log.text();
    }
}

TEST(ShowTree, LoadFromCopiesNameAndReadableCountsOnly)
{
    struct Case
    {
        juce::var inputs;
        int expectedInputs;
    };
    // Two questions decide each row: can this kind of value be read, and does the result lie in 0
    // to 512. " 12 channels" skips the space, reads 12 and passes; "513" reads well but fails the
    // range; 64.0 is a double and is ignored, although its value would fit. A row that fails
    // either question keeps the show's own count, here 128.
    const std::vector<Case> cases{
        {juce::var(64), 64},                     // an int as it is
        {juce::var("64"), 64},                   // a text by its leading integer
        {juce::var(" 12 channels"), 12},         //
        {juce::var("0"), 0},                     //
        {juce::var(true), 128},                  // other kinds are ignored
        {juce::var(64.0), 128},                  //
        {juce::var("-1"), 128},                  // out of range: refused
        {juce::var("513"), 128},                 //
        {juce::var(100000), 128},                //
        {juce::var("99999999999999999999"), 128} // saturates, then refused
    };
    for (const auto& c : cases)
    {
        vt::ShowReader show;
        // The opposite of the flag in the loaded tree, so copying it by mistake would show.
        show.setIsDirty(true, nullptr);
        juce::ValueTree loaded("SelvaneOrvikShow");
        loaded.setProperty(ids::SHOW::name, "Matinee", nullptr);
        loaded.setProperty(ids::SHOW::numInputChannels, c.inputs, nullptr);
        loaded.setProperty(ids::SHOW::isDirty, false, nullptr);

        show.loadFrom(loaded);
        EXPECT_EQ(show.getName(), "Matinee");
        EXPECT_EQ(show.getNumInputChannels(), c.expectedInputs) << c.inputs.toString();
        // Holds for the text rows too: "64" is converted to the int 64, not copied as text.
        EXPECT_TRUE(show.getValueTree().getProperty(ids::SHOW::numInputChannels).isInt());
        EXPECT_EQ(show.getNumOutputChannels(), 128) << "absent: unchanged";
        EXPECT_TRUE(show.isDirty()) << "isDirty is not copied";
    }

    vt::ShowReader show;
    show.setName("Kept", nullptr);
    // The source has no properties. juce::ValueTree's own function of this name would remove those
    // the source lacks; the reader's keeps them.
    show.copyPropertiesFrom(juce::ValueTree("SelvaneOrvikShow"));
    EXPECT_EQ(show.getName(), "Kept");

    // Loading from no document at all is the program's own fault.
    const auto result = runInChildProcess([] { vt::ShowReader().loadFrom(juce::ValueTree()); });
    // The failed expression ends the process by a signal, so the call runs in a child and the test
    // program lives on to read its log.
    EXPECT_TRUE(result.signalled);
    EXPECT_GE(result.findLine("FAILED EXPRESSION: tree.isValid() "), 0) << result.log;
}

TEST(ChannelsTree, MatchesItsFixtureWithDynamicsEqualiserAndBands)
{
    // Different counts for inputs and outputs, so swapped arguments could not match the fixture.
    const auto tree = vt::createDefaultChannelsTree(2, 1);
    EXPECT_TRUE(matchesXmlFixture(tree, "channels_2_in_1_out.xml"));
}

TEST(ChannelsTree, DefaultShowHas128ChannelsEachWayWithTheirDefaults)
{
    // The show is a temporary and gone after this line. Its counts are used during construction,
    // and the channels tree does not need it afterwards.
    const vt::ChannelsReader channels{vt::ShowReader()};
    const auto inputs = channels.getInputChannels();
    const auto outputs = channels.getOutputChannels();
    // The sizes are asserted, not just expected, because inputs[0] is read further down.
    ASSERT_EQ(inputs.size(), 128);
    ASSERT_EQ(outputs.size(), 128);
    EXPECT_THAT(propertyNames(channels.getValueTree()), ElementsAre("treeVersion"));
    EXPECT_FLOAT_EQ(channels.getChannelSettings().getOutputGain(), 0.0f);

    for (const auto input : inputs)
    {
        EXPECT_EQ(input.getName(), "Channel");
        EXPECT_FLOAT_EQ(input.getGain(), -96.0f);
        EXPECT_EQ(input.getHwChannel(), -1);
        EXPECT_FALSE(input.getMute());
        EXPECT_FALSE(input.getSolo());
        EXPECT_EQ(input.getColour(), juce::String());
    }
    for (const auto output : outputs)
    {
        EXPECT_EQ(output.getName(), "Channel");
        EXPECT_FLOAT_EQ(output.getGain(), -96.0f);
        EXPECT_EQ(output.getDirectInputs().size(), 0);
    }

    // Only bands 1 to 6 of a new equaliser are enabled; the outer ones are the two cuts.
    const auto bands = inputs[0].getEq().getBands();
    // Stops the test before bands[7] is read from a shorter list.
    ASSERT_EQ(bands.size(), 8);
    std::vector<bool> enabled;
    for (const auto band : bands)
        enabled.push_back(band.getEnabled());
    EXPECT_THAT(enabled, ElementsAre(false, true, true, true, true, true, true, false));
    // A juce::var holds a double, and 0.707f widened to double differs from the literal 0.707. The
    // cast repeats the same widening, so that the two sides are equal.
    EXPECT_EQ(bands[0].getValueTree().getProperty(ids::EQ_BAND::q), juce::var(static_cast<double>(0.707f)));
    EXPECT_EQ(bands[7].getFilterType(), 11);
    // The filter type is stored as an index into eqFilterTypeNames. Reordering that table would
    // change the meaning of numbers already stored.
    EXPECT_EQ(eqFilterTypeNames[bands[7].getFilterType()], "High Cut");
}

// Channels are removed and added at the end of the list: the inputs go from 128 to 2 and then to
// 4, while the first two nodes stay in place, so readers that hold them remain connected.
TEST(ChannelsTree, ChangingTheCountsKeepsTheSurvivingChannelNodes)
{
    vt::ChannelsReader channels{vt::ShowReader()};
    // Fetched once and used to the end: it refers to the collection's node, so its size follows
    // each change of the counts.
    auto inputs = channels.getInputChannels();
    inputs[0].setName("Kick", nullptr);
    // A value deep inside a channel, to show that the nested nodes survive as well.
    inputs[1].getEq().getBands()[3].setGain(4.5f, nullptr);
    // Keeps all 128 nodes alive. The removed third and fourth therefore still exist when they are
    // compared with the appended ones, and no new node can take over their address.
    const auto before = childrenOf(inputs.getValueTree());

    channels.setNumChannels(2, 128);
    ASSERT_EQ(inputs.size(), 2);
    EXPECT_EQ(inputs[0].getValueTree(), before[0]) << "the same node, not a copy";
    EXPECT_EQ(inputs[1].getValueTree(), before[1]);
    EXPECT_EQ(inputs[0].getName(), "Kick");
    EXPECT_FLOAT_EQ(inputs[1].getEq().getBands()[3].getGain(), 4.5f);
    EXPECT_EQ(channels.getOutputChannels().size(), 128);

    // One call lengthens the inputs and shortens the outputs, which shows that the two lists are
    // adjusted independently.
    channels.setNumChannels(4, 3);
    ASSERT_EQ(inputs.size(), 4);
    EXPECT_EQ(inputs[0].getValueTree(), before[0]);
    EXPECT_EQ(inputs[1].getValueTree(), before[1]);
    EXPECT_EQ(inputs[0].getName(), "Kick");
    for (const int appended : {2, 3})
    {
        // Removed channels do not come back; positions 2 and 3 get new nodes.
        EXPECT_NE(inputs[appended].getValueTree(), before[static_cast<std::size_t>(appended)]);
        // isEquivalentTo compares type, properties and children, where == would compare identity.
        // A channel with a random uuid of its own could not pass this.
        EXPECT_TRUE(inputs[appended].getValueTree().isEquivalentTo(vt::createTree(vt::InputChannelType{})))
            << "appended channels have the defaults";
    }
    EXPECT_EQ(channels.getOutputChannels().size(), 3);
}

TEST(ChannelsTree, UnchangedCountsCallNoListener)
{
    vt::ChannelsReader channels{vt::ShowReader()};
    // Set before the listener is added, so that going down from 128 channels is not counted.
    channels.setNumChannels(5, 7);
    AnyChangeListener listener;
    channels.addListener(&listener);

    channels.setNumChannels(5, 7);
    EXPECT_EQ(listener.calls, 0);

    channels.setNumChannels(6, 7);
    // The channel is complete before it joins the list. Properties or nested nodes added
    // afterwards would each cost another call.
    EXPECT_EQ(listener.calls, 1) << "one appended input channel";
    // The tree keeps a plain pointer to the listener, and the listener, declared later, is
    // destroyed before the reader.
    channels.removeListener(&listener);
}

TEST(ChannelsTree, CountsFromOutsideNeitherHangNorEndTheProgram)
{
    vt::ChannelsReader channels{vt::ShowReader()};
    channels.setNumChannels(3, 2);
    for (const int bad : {-1, 513, 100000})
    {
        const LogSince log;
        channels.setNumChannels(bad, 4);
        EXPECT_EQ(channels.getInputChannels().size(), 3) << bad;
        EXPECT_EQ(channels.getOutputChannels().size(), 4) << "a valid count beside a refused one applies";
        EXPECT_TRUE(log.contains("Channels: refused input channel count " + std::to_string(bad)))
            << log.text();

        // The mirrored case: the outputs get the bad count and keep the 4 from the call above.
        channels.setNumChannels(3, bad);
        EXPECT_EQ(channels.getInputChannels().size(), 3);
        EXPECT_EQ(channels.getOutputChannels().size(), 4);
        // Back to 2 outputs, so that in the next round the 4 has to be applied again and is not
        // simply left over.
        channels.setNumChannels(3, 2);
    }

    // The largest and the smallest valid count in one call.
    channels.setNumChannels(512, 0);
    EXPECT_EQ(channels.getInputChannels().size(), 512);
    EXPECT_EQ(channels.getOutputChannels().size(), 0);
}

TEST(ChannelsTree, BuildingFromAStoredCountOutOfRangeClampsIt)
{
    vt::ShowReader show;
    // Written to the raw property because the setter would refuse these values. A setter can keep
    // the previous count, but a tree being built has none, so the count is moved to the nearest
    // limit: -5 becomes 0 and 100000 becomes 512.
    show.getValueTree().setProperty(ids::SHOW::numInputChannels, -5, nullptr);
    show.getValueTree().setProperty(ids::SHOW::numOutputChannels, 100000, nullptr);
    const LogSince log;
    const vt::ChannelsReader channels(show);
    EXPECT_EQ(channels.getInputChannels().size(), 0);
    EXPECT_EQ(channels.getOutputChannels().size(), 512);
    EXPECT_TRUE(log.contains("WARNING")) << log.text();
}

TEST(ChannelReaders, SettersWriteTheStoredFormsAndCopiesShareTheTree)
{
    const vt::ChannelsReader channels{vt::ShowReader()};
    auto output = channels.getOutputChannels()[5];
    auto copy = output;
    copy.setName("Sub L", nullptr);
    copy.setGain(-3.5f, nullptr);
    copy.setMute(true, nullptr);
    copy.setSolo(true, nullptr);
    copy.setPolarisationFlip(true, nullptr);
    copy.setColour("not a colour", nullptr);
    copy.setHwChannel(17, nullptr);
    copy.setDelay(2.25f, nullptr);

    EXPECT_EQ(output.getName(), "Sub L");
    EXPECT_FLOAT_EQ(output.getGain(), -3.5f);
    EXPECT_TRUE(output.getMute());
    EXPECT_TRUE(output.getSolo());
    EXPECT_TRUE(output.getPolarisationFlip());
    EXPECT_EQ(output.getColour(), "not a colour") << "free text";
    EXPECT_EQ(output.getHwChannel(), 17);
    EXPECT_FLOAT_EQ(output.getDelay(), 2.25f);
    // A juce::var has no float type, so the getter's float is stored as a double.
    EXPECT_TRUE(output.getValueTree().getProperty(ids::OUTPUT_CHANNEL::delay_ms).isDouble());

    auto dynamics = output.getDynamics();
    dynamics.setMakeup(6.0f, nullptr);
    EXPECT_FLOAT_EQ(dynamics.getMakeup(), 6.0f);
    EXPECT_FLOAT_EQ(dynamics.getCompressor().getThreshold(), -10.0f);
    EXPECT_FLOAT_EQ(dynamics.getExpander().getThreshold(), -30.0f);
    auto compressor = dynamics.getCompressor();
    compressor.setRatio(4.0f, nullptr);
    compressor.setEnabled(false, nullptr);
    // Read through a newly fetched reader, not the one that wrote: the ratio must have reached the
    // tree.
    EXPECT_FLOAT_EQ(dynamics.getCompressor().getRatio(), 4.0f);
    EXPECT_FALSE(dynamics.getCompressor().getEnabled());
    // The compressor and the expander each have their own flag, so switching one off leaves the
    // other on.
    EXPECT_TRUE(dynamics.getExpander().getEnabled());

    auto eq = output.getEq();
    EXPECT_TRUE(eq.getEnabled());
    eq.setGain(-2.0f, nullptr);
    EXPECT_FLOAT_EQ(eq.getGain(), -2.0f);
    auto band = eq.getBands()[4];
    band.setFrequency(1250.0f, nullptr);
    band.setQ(0.5f, nullptr);
    band.setFilterType(3, nullptr);
    EXPECT_FLOAT_EQ(eq.getBands()[4].getFrequency(), 1250.0f);
    EXPECT_FLOAT_EQ(eq.getBands()[4].getQ(), 0.5f);
    EXPECT_EQ(eq.getBands()[4].getFilterType(), 3);

    auto settings = channels.getChannelSettings();
    settings.setOutputGain(-6.0f, nullptr);
    EXPECT_FLOAT_EQ(channels.getChannelSettings().getOutputGain(), -6.0f);
}

TEST(ChannelReaders, DirectInputsAreKeyedByInputChannel)
{
    const vt::ChannelsReader channels{vt::ShowReader()};
    auto directInputs = channels.getOutputChannels()[0].getDirectInputs();

    // Added out of numerical order on purpose: the list keeps the order of adding, so channel 7 is
    // at index 0 and channel 3 at index 1.
    directInputs.addDirectInput(7);
    directInputs.addDirectInput(3);
    directInputs.addDirectInput(7);
    ASSERT_EQ(directInputs.size(), 2) << "a second direct input of channel 7 adds nothing";
    EXPECT_TRUE(directInputs.hasDirectInput(3));
    EXPECT_FALSE(directInputs.hasDirectInput(4));

    // "uuid" is no default, so it comes last.
    const auto added = directInputs[0];
    EXPECT_THAT(propertyNames(added.getValueTree()),
                ElementsAre("treeVersion", "inputChannel", "gain_dB", "delay_ms", "uuid"));
    EXPECT_EQ(added.getInputChannel(), 7);
    EXPECT_FLOAT_EQ(added.getGain(), -96.0f);
    EXPECT_FLOAT_EQ(added.getDelay(), 0.0f);
    // juce::Uuid::toString gives 32 hex digits without dashes.
    EXPECT_EQ(added.getValueTree().getProperty(ids::_special::uuid).toString().length(), 32);

    const auto found = directInputs.findDirectInput(3);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getValueTree(), directInputs[1].getValueTree());
    // A direct input can be found by its uuid as well as by its channel.
    EXPECT_TRUE(directInputs.get(found->getUuid()));
    EXPECT_FALSE(directInputs.findDirectInput(4));

    // The result tells whether there was something to remove; a channel without a direct input is
    // no error.
    EXPECT_FALSE(directInputs.removeDirectInput(4));
    EXPECT_TRUE(directInputs.removeDirectInput(7));
    EXPECT_EQ(directInputs.size(), 1);
    EXPECT_FALSE(directInputs.hasDirectInput(7));
    // Channel 3 has moved from index 1 to 0, so an index does not identify a direct input across a
    // removal.
    EXPECT_EQ(directInputs[0].getInputChannel(), 3);
}

TEST(ChannelReaders, DetachedCollectionsAreEmptyAndNamed)
{
    // Without a parent show or channels tree a reader makes a node of its own, which already
    // carries the id of its section.
    const vt::InputChannelsReader inputs;
    const vt::OutputChannelsReader outputs;
    EXPECT_EQ(inputs.size(), 0);
    EXPECT_EQ(outputs.size(), 0);
    EXPECT_EQ(inputs.getValueTree().getProperty(ids::_special::id), juce::var("INPUT_CHANNELS"));
    EXPECT_EQ(outputs.getValueTree().getProperty(ids::_special::id), juce::var("OUTPUT_CHANNELS"));
    EXPECT_EQ(vt::InputChannelsReader::getJsonName(), "inputChannels");
}
