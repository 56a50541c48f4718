// The sixty channel functions: their order, the one property each changes, what they do with
// arguments of the wrong number or kind, stale positions, direct inputs and solo release.

#include "bridge/channels/ChannelsInterface.h"
#include "bridge/support/BridgeHarness.h"
#include "bridge/support/BridgeRig.h"
#include "bridge/support/TreeChangeRecorder.h"
#include "corelink/sync/SyncTreeIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace selvane;
using namespace selvane::test;

namespace
{

using Changes = std::vector<std::string>;

/** One strip function: its name's end, its value argument as JSON, and the change it makes on
    channel 1 (band 2 for band functions) of its side. */
struct StripCase
{
    // Appended to "set" and the side, so "EqBandQ" stands for both setInputEqBandQ and
    // setOutputEqBandQ.
    const char* suffix;
    // Pasted into the argument array as it stands, so a text has to bring its own JSON quotes.
    const char* value;
    // Written as the recorder reports it: tree type, property and new value, with flags as 0 or 1.
    // A leading %CHANNEL stands for the channel type of the side under test.
    const char* change;
    // Set for functions that take a band position between the channel and the value.
    bool band = false;
};

// The order of the rows is the order of registration, which a test compares, so a new function
// must go in its proper place. Each value must differ from the one a fresh channel holds, because
// setting a value already held records no change and the row would fail.
const std::vector<StripCase> strip = {
    {"EqOutputGain", "-3.5", "EQ gain_dB=-3.5"},
    {"EqBandEnabled", "false", "EQ_BAND enabled=0", true},
    {"EqBandType", "11", "EQ_BAND filterType=11", true},
    {"EqBandGain", "4.5", "EQ_BAND gain_dB=4.5", true},
    {"EqBandFrequency", "1000", "EQ_BAND freq=1000.0", true},
    {"EqBandQ", "0.5", "EQ_BAND q=0.5", true},
    {"DynamicsMakeupGain", "2", "DYNAMICS makeup_dB=2.0"},
    {"CompressorEnabled", "false", "COMPRESSOR enabled=0"},
    {"CompressorAttack", "12", "COMPRESSOR attack_ms=12.0"},
    {"CompressorRelease", "120", "COMPRESSOR release_ms=120.0"},
    {"CompressorKnee", "3", "COMPRESSOR knee_dB=3.0"},
    {"CompressorRatio", "4", "COMPRESSOR ratio=4.0"},
    {"CompressorThreshold", "-20", "COMPRESSOR threshold_dB=-20.0"},
    {"ExpanderEnabled", "false", "EXPANDER enabled=0"},
    {"ExpanderKnee", "2", "EXPANDER knee_dB=2.0"},
    {"ExpanderRatio", "3", "EXPANDER ratio=3.0"},
    {"ExpanderThreshold", "-50", "EXPANDER threshold_dB=-50.0"},
    {"ExpanderAttack", "5", "EXPANDER attack_ms=5.0"},
    {"ExpanderRelease", "80", "EXPANDER release_ms=80.0"},
    {"Delay", "7.25", "%CHANNEL delay_ms=7.25"},
    {"Hardware", "17", "%CHANNEL hwChannel=17"},
    {"Polarisation", "true", "%CHANNEL polarisationflip=1"},
    {"Colour", R"("red")", "%CHANNEL colour=red"},
    {"Solo", "true", "%CHANNEL solo=1"},
    {"Mute", "true", "%CHANNEL mute=1"},
    {"Gain", "-6", "%CHANNEL gain_dB=-6.0"},
    {"Name", R"("Kick")", "%CHANNEL name=Kick"},
};

// Turns the placeholder into the side's channel type: "%CHANNEL mute=1" becomes "INPUT_CHANNEL
// mute=1" for Input. Rows naming an inner tree, such as "EQ gain_dB=-3.5", are the same for both
// sides and pass through unchanged.
std::string expectedChange(const StripCase& c, const std::string& side)
{
    std::string change = c.change;
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix; the 8 below is its length.
    if (change.rfind("%CHANNEL", 0) == 0)
        change.replace(0, 8, side == "Input" ? "INPUT_CHANNEL" : "OUTPUT_CHANNEL");
    return change;
}

class ChannelFunctions : public ::testing::Test
{
protected:
    // With three channels on each side, channel 1 has a neighbour above and below that a wrong
    // position would hit, and 3 is the first position outside.
    void SetUp() override { rig.openOffline(3, 3); }

    // The tree above both sides, so a recorder on it also notices a change made on the wrong side.
    juce::ValueTree channels() { return rig.show().getChannelsReader().getValueTree(); }

    BridgeRig rig;
    ChannelsInterface bridge{rig.manager()};
    BridgeHarness harness{bridge};
};

} // namespace

TEST_F(ChannelFunctions, AreRegisteredInTableOrder)
{
    juce::StringArray expected;
    // All functions of the input side come first, then the same ones for the output side.
    for (const auto* side : {"Input", "Output"})
        for (const auto& c : strip)
            expected.add(juce::String("set") + side + c.suffix);
    expected.addArray({"addOutputChannelDirectInput", "setOutputChannelDirectInputGain",
                       "setOutputChannelDirectInputDelay", "removeOutputChannelDirectInput",
                       "resetInputChannelsSolo", "resetOutputChannelsSolo"});
    // 27 rows for two sides make 54, and the six functions added by name make 60.
    EXPECT_EQ(expected.size(), 60);
    EXPECT_EQ(harness.names(), expected);
}

TEST_F(ChannelFunctions, EachStripFunctionChangesExactlyItsPropertyAndNeverAnswers)
{
    for (const std::string side : {"Input", "Output"})
    {
        for (const auto& c : strip)
        {
            const auto name = "set" + side + c.suffix;
            // For EqBandQ this gives "[1, 2, 0.5]", and for Gain "[1, -6]".
            const auto arguments = std::string("[1, ") + (c.band ? "2, " : "") + c.value + "]";
            // Channel 1 (its band 2) changes, and nothing else anywhere.
            const auto channel = side == "Input" ? bridge.getInputChannelsReader()[1].getValueTree()
                                                 : bridge.getOutputChannelsReader()[1].getValueTree();
            // The path goes from the EQ tree through its first child, which holds the bands, to
            // the band at position 2. It is worked out for every row but used only for band
            // functions.
            const auto band = channel.getChildWithName(vt::types::EQ).getChild(0).getChild(2);
            // Two recorders watch the same call, one on the whole channel tree and one on just the
            // channel or band that is meant. If both report the same single change, it happened in
            // the right place and nowhere else. They are made anew for each row, so no earlier
            // change is counted.
            TreeChangeRecorder everywhere(channels());
            TreeChangeRecorder target(c.band ? band : channel);
            EXPECT_EQ(harness.call(name, arguments), CallOutcome::noAnswer()) << name;
            EXPECT_EQ(everywhere.changes, Changes{expectedChange(c, side)}) << name << " " << arguments;
            EXPECT_EQ(target.changes, everywhere.changes) << name;
        }
    }
}

TEST_F(ChannelFunctions, WrongArgumentsChangeNothing)
{
    struct Case
    {
        const char* name;
        const char* arguments;
    };
    const Case cases[] = {
        {"setInputGain", "[]"},
        {"setInputGain", "[1]"},
        {"setInputGain", "[1, -6, 0]"},   // one too many
        {"setInputGain", R"([1, "-6"])"}, // a text where a number belongs
        {"setInputGain", R"(["1", -6])"}, // a text as the position
        {"setInputGain", "[true, -6]"},   // a flag as the position
        {"setInputGain", "[1, 1e300]"},   // no 32-bit float
        {"setInputName", "[1, 5]"},       // a number where a text belongs
        {"setInputMute", R"([1, "yes"])"},
        {"setInputEqBandGain", "[1, 4.5]"}, // the band is missing
        {"setInputEqBandGain", "[1, 2, 4.5, 0]"},
        {"setOutputChannelDirectInputGain", "[0, 1]"},
        {"setOutputChannelDirectInputGain", "[0, 1, -3, 0]"},
        {"setOutputChannelDirectInputDelay", "[0, 1, -3, 0]"},
        {"addOutputChannelDirectInput", "[0]"},
        {"addOutputChannelDirectInput", R"([0, "1"])"},
        {"removeOutputChannelDirectInput", "[]"},
    };
    // Output 0 gets a direct input of channel 1, so the cases addressing it fail because of their
    // arguments and not because there is nothing to change.
    bridge.getOutputChannelsReader()[0].getDirectInputs().addDirectInput(1);
    for (const auto& c : cases)
    {
        // Created after the direct input was added, so that addition is not among the recorded
        // changes.
        TreeChangeRecorder recorder(channels());
        EXPECT_EQ(harness.call(c.name, c.arguments), CallOutcome::noAnswer()) << c.name << " " << c.arguments;
        EXPECT_TRUE(recorder.changes.empty()) << c.name << " " << c.arguments;
    }
}

TEST_F(ChannelFunctions, PositionsThatNameNothingChangeNothing)
{
    // The positions are well formed but lie just outside, or name a direct input that does not
    // exist. With three channels the valid positions are 0 to 2, and with eight bands 0 to 7.
    const char* calls[][2] = {
        {"setInputGain", "[3, -6]"}, // equal to the number of channels
        {"setInputGain", "[-1, -6]"},
        {"setInputEqBandGain", "[3, 0, 1]"}, // no such channel: the band path is not taken
        {"setInputEqBandGain", "[0, 8, 1]"}, // no band 8
        {"setOutputEqBandQ", "[0, -1, 1]"},
        {"addOutputChannelDirectInput", "[5, 1]"},
        {"setOutputChannelDirectInputGain", "[0, 9, -3]"}, // no direct input of channel 9
        {"removeOutputChannelDirectInput", "[0, 9]"},
    };
    for (const auto& call : calls)
    {
        TreeChangeRecorder recorder(channels());
        harness.call(call[0], call[1]);
        EXPECT_TRUE(recorder.changes.empty()) << call[0] << " " << call[1];
    }

    // Between shows every position is stale.
    rig.closeShow();
    // With the show closed there is no channel tree to record, so only the lack of an answer is
    // checked.
    for (const auto& call : calls)
        EXPECT_EQ(harness.call(call[0], call[1]), CallOutcome::noAnswer());
    // These positions were valid while the show was open, unlike the ones in the table.
    EXPECT_EQ(harness.call("setInputEqBandGain", "[0, 0, 1]"), CallOutcome::noAnswer());
    EXPECT_EQ(harness.call("addOutputChannelDirectInput", "[0, 1]"), CallOutcome::noAnswer());
    EXPECT_EQ(harness.call("resetOutputChannelsSolo"), CallOutcome::noAnswer());
}

TEST_F(ChannelFunctions, AFractionalPositionAddressesTheChannelBelow)
{
    // The fraction is cut off, not rounded: 2.9 addresses channel 2, where rounding would give 3,
    // which does not exist.
    harness.call("setInputGain", "[2.9, -9]");
    EXPECT_EQ(bridge.getInputChannelsReader()[2].getGain(), -9.0f);
    // The neighbour still has the gain of a new channel.
    EXPECT_EQ(bridge.getInputChannelsReader()[1].getGain(), -96.0f);
}

TEST_F(ChannelFunctions, DirectInputsAreAddedOncePerInputChannelSetAndRemoved)
{
    // Fetches the collection anew on each use, so every check sees the current state.
    auto directInputs = [&] { return bridge.getOutputChannelsReader()[0].getDirectInputs(); };

    TreeChangeRecorder recorder(channels());
    harness.call("addOutputChannelDirectInput", "[0, 2]");
    harness.call("addOutputChannelDirectInput", "[0, 1]");
    // One record for each call means that a direct input enters the tree with its gain, delay and
    // id already set, with no property changes following.
    EXPECT_EQ(recorder.changes, (Changes{"+DIRECT_INPUT", "+DIRECT_INPUT"}));
    ASSERT_EQ(directInputs().size(), 2);
    // Entries stay in the order they were added: channel 2 comes first although channel 1 is
    // lower.
    EXPECT_EQ(directInputs()[0].getInputChannel(), 2);
    EXPECT_EQ(directInputs()[0].getGain(), -96.0f);
    EXPECT_EQ(directInputs()[0].getDelay(), 0.0f);
    EXPECT_FALSE(directInputs()[0].getUuid().isNull());

    // The second argument is the input channel, not a position in the list: 2 reaches the entry at
    // position 0.
    harness.call("setOutputChannelDirectInputGain", "[0, 2, -3]");
    harness.call("setOutputChannelDirectInputDelay", "[0, 2, 1.5]");
    harness.call("addOutputChannelDirectInput", "[0, 2]"); // already there: keeps its values
    EXPECT_EQ(directInputs().size(), 2);
    EXPECT_EQ(directInputs()[0].getGain(), -3.0f);
    EXPECT_EQ(directInputs()[0].getDelay(), 1.5f);

    // Another output may have a direct input of the same input channel.
    harness.call("addOutputChannelDirectInput", "[1, 2]");
    EXPECT_EQ(bridge.getOutputChannelsReader()[1].getDirectInputs().size(), 1);

    harness.call("removeOutputChannelDirectInput", "[0, 2]");
    ASSERT_EQ(directInputs().size(), 1);
    // Removal goes by input channel too. Only the entry for channel 2 is gone, and the one for
    // channel 1 has moved up to position 0.
    EXPECT_EQ(directInputs()[0].getInputChannel(), 1);
}

TEST_F(ChannelFunctions, ReleasingSolosWritesOnlyTheSoloedChannelsOfItsSide)
{
    auto inputs = bridge.getInputChannelsReader();
    auto outputs = bridge.getOutputChannelsReader();
    // Input 1 is left unsoloed between two soloed ones, so a release that wrote to every channel
    // would record more than two changes.
    inputs[0].setSolo(true, nullptr);
    inputs[2].setSolo(true, nullptr);
    outputs[1].setSolo(true, nullptr);

    TreeChangeRecorder recorder(channels());
    EXPECT_EQ(harness.call("resetInputChannelsSolo"), CallOutcome::noAnswer());
    EXPECT_EQ(recorder.changes, (Changes{"INPUT_CHANNEL solo=0", "INPUT_CHANNEL solo=0"}));
    EXPECT_TRUE(outputs[1].getSolo());

    // The recorder stays attached and only its list is emptied. The second release finds no soloed
    // input and so must write nothing.
    recorder.changes.clear();
    harness.call("resetInputChannelsSolo");
    EXPECT_TRUE(recorder.changes.empty());
}

TEST_F(ChannelFunctions, SettingTheValueAlreadyHeldChangesNothing)
{
    // This first call makes the change; the recorder is attached only afterwards and sees just the
    // repeated one.
    harness.call("setOutputMute", "[0, true]");
    TreeChangeRecorder recorder(channels());
    harness.call("setOutputMute", "[0, true]");
    EXPECT_TRUE(recorder.changes.empty());
}

TEST(ChannelFunctionsOnACore, OneCallGivesExactlyOneChangeAtTheCore)
{
    BridgeRig rig;
    ASSERT_TRUE(rig.openRemote());
    ChannelsInterface bridge(rig.manager());
    BridgeHarness harness(bridge);
    auto& sync = *rig.core->getTreeSync();
    // Taken before the call, because opening the show may already have applied changes at the
    // Core.
    const auto before = sync.getNumChangesApplied();

    harness.call("setInputEqBandGain", "[0, 1, 5.5]");
    // Reads the band from the Core's own tree, so the wait ends only when the value has arrived
    // there.
    auto coreBand =
        vt::ChannelsReader(rig.coreTree(syncTreeIds::channels)).getInputChannels()[0].getEq().getBands()[1];
    ASSERT_TRUE(pumpUntil([&] { return coreBand.getGain() == 5.5f; }));
    // Keeps running for a while after the value has arrived. A second, surplus change could come
    // later, and counting at once would miss it.
    pumpFor(100ms);
    EXPECT_EQ(sync.getNumChangesApplied(), before + 1);
    // This is the total since the show was opened, not a difference: the Core must not have
    // refused anything at all.
    EXPECT_EQ(sync.getNumChangesRefused(), 0);
}
