// The audio test bridge: its document with and without shows, the six functions and their
// arguments, the selection text in both directions, and the Core's tree in a remote show.

#include "bridge/audio/AudioTestInterface.h"
#include "bridge/kit/Json.h"
#include "bridge/support/BridgeHarness.h"
#include "bridge/support/BridgeRig.h"
#include "corelink/sync/SyncTreeIds.h"
#include "model/vocabulary/Vocabulary.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace
{

// Compared as exact text, so the order of the keys and the spelling of the numbers count as well
// as the values.
const juce::String defaultDocument =
    R"({"isPlaying":false,"gain_dB":-30.0,"duration_s":1.0,"currentChannel":0,)"
    R"("mode":"single","singleChannel":0,"selectedChannels":[]})";

// The order of the members matters: the bridge is built on the rig's manager and the harness on
// the bridge, and they are destroyed in reverse.
class AudioTest : public ::testing::Test
{
protected:
    juce::String document() const { return web::toJsonText(bridge.getAudioTestState()); }
    // Writes and parses a fresh document on each call, so polling it sees later changes.
    juce::var member(const char* name) const { return juce::JSON::parse(document())[name]; }
    juce::String selectionText() const { return juce::JSON::toString(member("selectedChannels"), true); }

    BridgeRig rig;
    AudioTestInterface bridge{rig.manager()};
    BridgeHarness harness{bridge};
};

} // namespace

// Offline and failed remote shows give the same text as no show at all, so a page reading the
// document needs no special case for them.
TEST_F(AudioTest, DefaultDocumentWithoutShowOfflineAndWithAFailedRemoteShow)
{
    EXPECT_EQ(document(), defaultDocument);
    rig.openOffline();
    EXPECT_EQ(document(), defaultDocument);
    rig.openRemoteWithoutCore();
    EXPECT_EQ(document(), defaultDocument);
}

TEST_F(AudioTest, FunctionsAreRegisteredInOrderAndNeverAnswer)
{
    EXPECT_EQ(
        harness.names(),
        juce::StringArray({"setAudioTestGain", "setAudioTestDuration", "setAudioTestIsPlaying",
                           "setAudioTestMode", "setAudioTestSingleChannel", "setAudioTestSelectedChannels"}));
    EXPECT_EQ(harness.call("setAudioTestGain", "[0.1]"), CallOutcome::noAnswer());
    harness.call("setAudioTestDuration", "[2.5]");
    harness.call("setAudioTestIsPlaying", "[true]");
    harness.call("setAudioTestSingleChannel", "[7]");
    // The gain passes through a 32-bit float. The float nearest to 0.1 is written as
    // 0.10000000149011612, while 2.5 is exact and stays as it is.
    EXPECT_EQ(document(),
              R"({"isPlaying":true,"gain_dB":0.10000000149011612,"duration_s":2.5,"currentChannel":0,)"
              R"("mode":"single","singleChannel":7,"selectedChannels":[]})");
}

TEST_F(AudioTest, ModeTexts)
{
    // The match is case-sensitive, so "Single" gives "all". The order of the rows matters:
    // "anything" follows "single", which shows that an unknown text really sets "all" and does not
    // just leave the old mode standing.
    const char* cases[][2] = {
        {R"(["selected"])", "selected"}, {R"(["all"])", "all"},      {R"(["Single"])", "all"},
        {R"(["single"])", "single"},     {R"(["anything"])", "all"},
    };
    for (const auto& c : cases)
    {
        harness.call("setAudioTestMode", c[0]);
        EXPECT_EQ(member("mode").toString(), c[1]) << c[0];
    }

    // A mode the Core set outside 0..2 reads as "all".
    rig.openRemoteWithoutCore().getAudioTestReader().setMode(5, nullptr);
    EXPECT_EQ(member("mode").toString(), "all");
}

TEST_F(AudioTest, SelectedChannelsAreStoredAsTheTextAndReadBack)
{
    struct Case
    {
        const char* arguments;
        const char* listed;
    };
    // The selection is a set of bits, one for each channel, so duplicates merge and the list comes
    // back in ascending order: 7, 2, 7 is read back as 2, 7.
    const Case cases[] = {
        {"[[0, 511]]", "[0, 511]"},     {"[[3]]", "[3]"}, {"[[7, 2, 7]]", "[2, 7]"}, {"[[]]", "[]"},
        {"[[4, 512, -1, 600]]", "[4]"}, // indices outside 0..511 are left out
    };
    for (const auto& c : cases)
    {
        harness.call("setAudioTestSelectedChannels", c.arguments);
        EXPECT_EQ(selectionText(), c.listed) << c.arguments;
    }

    harness.call("setAudioTestSelectedChannels", "[[0, 511]]");
    rig.openOffline();
    // The offline show keeps the bridge on its own tree, with the values set before.
    EXPECT_EQ(selectionText(), "[0, 511]");
}

TEST_F(AudioTest, TheSelectionTextHasChannelZeroAtItsRightEnd)
{
    // The rightmost character is channel 0, so "101" selects channels 0 and 2, which is 5 as a
    // number.
    EXPECT_EQ(AudioTestInterface::readSelectedChannels("101").to_ulong(), 0b101u);
    EXPECT_EQ(AudioTestInterface::readSelectedChannels("").count(), 0u);
    EXPECT_EQ(AudioTestInterface::readSelectedChannels("1x1?").to_ulong(), 0b1010u); // others read as '0'

    // Longer than 512: its first 512 characters count, the 512th being channel 0.
    const auto longText = "1" + juce::String::repeatedString("0", 510) + "1" + "111";
    // The text has 1 + 510 + 1 + 3 = 515 characters. The first is channel 511 and the 512th is
    // channel 0, and the last three are dropped. Keeping the last 512 instead would give four
    // selected channels, not two.
    const auto channels = AudioTestInterface::readSelectedChannels(longText);
    EXPECT_EQ(channels.count(), 2u);
    EXPECT_TRUE(channels.test(0));
    EXPECT_TRUE(channels.test(511));

    // What a write stores: 512 characters, channel 511 first.
    auto& remote = rig.openRemoteWithoutCore();
    harness.call("setAudioTestSelectedChannels", "[[3]]");
    // Reads the raw property from the show's tree, past the bridge's own conversion, to pin the
    // stored form itself.
    const auto stored =
        remote.getAudioTestReader().getValueTree()[ids::AUDIO_TEST::selectedChannels].toString();
    // Channel 3 is the fourth character from the right: 508 zeros and "1000" make 512 characters.
    EXPECT_EQ(stored, juce::String::repeatedString("0", 508) + "1000");
}

TEST_F(AudioTest, WrongArgumentsChangeNothing)
{
    // Starts from values other than the defaults, so a wrong call that reset something would be
    // noticed as well as one that set something.
    harness.call("setAudioTestSelectedChannels", "[[1, 2]]");
    harness.call("setAudioTestGain", "[-12]");
    const auto before = document();
    // A list with one element of the wrong kind is refused as a whole, and the old selection 1, 2
    // stays. This differs from a whole number outside 0..511, which is left out while the rest of
    // the list is taken.
    const char* calls[][2] = {
        {"setAudioTestSelectedChannels", R"([[1, "2"]])"},
        {"setAudioTestSelectedChannels", "[[1, 2.5]]"},
        {"setAudioTestSelectedChannels", "[[1, true]]"},
        {"setAudioTestSelectedChannels", "[]"},
        {"setAudioTestSelectedChannels", "[5]"},
        {"setAudioTestGain", "[]"},
        {"setAudioTestGain", R"(["-6"])"},
        {"setAudioTestGain", "[-6, 1]"},
        {"setAudioTestDuration", "[null]"},
        {"setAudioTestIsPlaying", R"(["true"])"},
        {"setAudioTestMode", "[]"},
        {"setAudioTestMode", "[1]"},
        {"setAudioTestSingleChannel", R"(["3"])"},
    };
    for (const auto& call : calls)
    {
        EXPECT_EQ(harness.call(call[0], call[1]), CallOutcome::noAnswer());
        EXPECT_EQ(document(), before) << call[0] << " " << call[1];
    }
}

TEST_F(AudioTest, ARemoteShowUsesTheCoresTreeAndClosingResets)
{
    harness.call("setAudioTestGain", "[-3]"); // dropped when the remote show opens
    ASSERT_TRUE(rig.openRemote());
    EXPECT_EQ(document(), defaultDocument);

    // Opening the show may already have caused changes at the Core, so the count is compared with
    // its value just before the call.
    const auto before = rig.core->getTreeSync()->getNumChangesApplied();
    harness.call("setAudioTestSingleChannel", "[42]");
    auto coreTree = rig.coreTree(syncTreeIds::audioTest);
    // The change reaches the Core some time after the call returns, so the test has to wait for
    // it. The tree is a handle to shared data and shows the new value once it is applied.
    ASSERT_TRUE(pumpUntil([&] { return static_cast<int>(coreTree[ids::AUDIO_TEST::singleChannel]) == 42; }));
    EXPECT_EQ(rig.core->getTreeSync()->getNumChangesApplied(), before + 1);

    // The Core moves the test on; the next document shows it.
    coreTree.setProperty(ids::AUDIO_TEST::currentChannel, 9, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return static_cast<int>(member("currentChannel")) == 9; }));

    // Besides the Core's values, the gain of -3 set before the show opened must be gone too: the
    // document is back at -30.
    rig.closeShow();
    EXPECT_EQ(document(), defaultDocument);
}
