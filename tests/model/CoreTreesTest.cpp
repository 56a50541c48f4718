/*
 * Checks the readers over the core's trees for configuration, audio hardware, audio test and show
 * manager: their defaults, the forms their setters store, and how stored values are read back.
 * Many tests write a property straight into the reader's tree, past the typed setters, and then
 * read it through the getter. Values that make no sense must come back as something usable:
 * hardware counts are clamped and channel selections read as empty. The last test uses a child
 * process to see what is logged and that the program goes on.
 */
#include "model/core/CoreTrees.h"
#include "support/ChildProcess.h"
#include "support/XmlFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace selvane;
using namespace selvane::test;

TEST(CoreTrees, NewTreesHaveTheirDefaults)
{
    // Readers made without an argument bring a new tree with defaults, which is compared whole
    // with a fixture and then value by value through the getters.
    const vt::MainConfigReader config;
    const vt::AudioHardwareReader hardware;
    const vt::AudioTestReader audioTest;
    const vt::CoreShowManagerInfoReader showManager;

    EXPECT_TRUE(matchesXmlFixture(config.getValueTree(), "MAIN_CONFIG.xml"));
    EXPECT_TRUE(matchesXmlFixture(hardware.getValueTree(), "AUDIO_HARDWARE.xml"));
    EXPECT_TRUE(matchesXmlFixture(audioTest.getValueTree(), "AUDIO_TEST.xml"));
    EXPECT_TRUE(matchesXmlFixture(showManager.getValueTree(), "CORE_SHOW_MANAGER_INFO.xml"));

    // The tree holds a single property, and the instance name still reads as an empty text.
    EXPECT_EQ(config.getValueTree().getNumProperties(), 1);
    EXPECT_EQ(config.getInstanceName(), "");
    EXPECT_EQ(hardware.getNumHardwareInputs().get(), 64);
    EXPECT_EQ(hardware.getNumHardwareOutputs().get(), 64);
    EXPECT_FLOAT_EQ(audioTest.getOutputGain(), -30.0f);
    EXPECT_FALSE(audioTest.isPlaying());
    EXPECT_FLOAT_EQ(audioTest.getDuration(), 1.0f);
    EXPECT_EQ(audioTest.getCurrentChannel(), 0);
    EXPECT_EQ(audioTest.getMode(), 0);
    EXPECT_EQ(audioTest.getSingleChannel(), 0);
    EXPECT_TRUE(audioTest.getSelectedChannels().none());
    EXPECT_FALSE(showManager.getIsShowLoaded());
    EXPECT_EQ(showManager.getAvailableProjectsListJson(), "[]");
    EXPECT_EQ(showManager.getAudioSpecs(), "");

    // A reader over an existing tree shares it.
    vt::MainConfigReader shared(config.getValueTree());
    shared.setInstanceName("Core A", nullptr);
    EXPECT_EQ(config.getInstanceName(), "Core A");
}

TEST(CoreTrees, AudioTestSettersWriteTheirStoredForms)
{
    vt::AudioTestReader audioTest;
    audioTest.setOutputGain(-12.0f, nullptr);
    audioTest.setPlaying(true, nullptr);
    audioTest.setDuration(2.5f, nullptr);
    audioTest.setMode(2, nullptr);
    audioTest.setSingleChannel(17, nullptr);
    const auto tree = audioTest.getValueTree();
    // The setters take floats, but the tree must hold doubles. The values are compared as floats
    // further down, after the way back.
    EXPECT_TRUE(tree[ids::AUDIO_TEST::outputGain_dB].isDouble());
    EXPECT_TRUE(tree[ids::AUDIO_TEST::duration_s].isDouble());
    EXPECT_FLOAT_EQ(audioTest.getOutputGain(), -12.0f);
    EXPECT_TRUE(audioTest.isPlaying());
    EXPECT_FLOAT_EQ(audioTest.getDuration(), 2.5f);
    EXPECT_EQ(audioTest.getMode(), 2);
    EXPECT_EQ(audioTest.getSingleChannel(), 17);
}

TEST(CoreTrees, SelectedChannelsTextMapsToChannelBitsBothWays)
{
    vt::AudioTestReader audioTest;
    vt::AudioTestChannels channels;
    channels.set(0);
    // Uses both ends of the range and one bit between them, to show up a reversed order or a shift
    // by one.
    channels.set(511);
    channels.set(5);
    audioTest.setSelectedChannels(channels, nullptr);

    // Channel bit n is the character at 511 - n, so bit 5 is at 506. The text has its full 512
    // characters however few channels are selected.
    const auto text = audioTest.getValueTree()[ids::AUDIO_TEST::selectedChannels].toString();
    ASSERT_EQ(text.length(), 512);
    EXPECT_EQ(text[0], '1');   // bit 511
    EXPECT_EQ(text[511], '1'); // bit 0
    EXPECT_EQ(text[511 - 5], '1');
    // Dropping the zeros leaves three ones, so no channel beyond the three set above is marked.
    EXPECT_EQ(text.removeCharacters("0"), "111");
    EXPECT_EQ(audioTest.getSelectedChannels(), channels);

    // A shorter text fills the lowest bits, its last character being bit 0.
    audioTest.getValueTree().setProperty(ids::AUDIO_TEST::selectedChannels, "110", nullptr);
    // In "110" the last character, 0, is bit 0, and the two ones before it are bits 1 and 2.
    const auto shortSet = audioTest.getSelectedChannels();
    EXPECT_FALSE(shortSet.test(0));
    EXPECT_TRUE(shortSet.test(1));
    EXPECT_TRUE(shortSet.test(2));
    EXPECT_EQ(shortSet.count(), 2u);
}

TEST(CoreTrees, InvalidSelectionTextsReadAsNoChannels)
{
    // A digit other than 0 and 1 with a letter, a space in the middle, a sign, and a text of valid
    // digits that is one longer than the 512 channels. One bad character discards the whole
    // selection, not just its own place.
    const std::vector<juce::String> texts{"10a1", "1 0", "-1", juce::String::repeatedString("1", 513)};
    for (const auto& text : texts)
    {
        // Cuts the text so that the one of 513 characters does not flood a failure message.
        SCOPED_TRACE(text.substring(0, 20).toStdString());
        vt::AudioTestReader audioTest;
        audioTest.getValueTree().setProperty(ids::AUDIO_TEST::selectedChannels, text, nullptr);
        EXPECT_TRUE(audioTest.getSelectedChannels().none());
    }
}

TEST(CoreTrees, HardwareCountsOutsideTheRangeAreClamped)
{
    // A void stored value stands for a missing property.
    struct Case
    {
        const char* name;
        juce::var stored;
        int expected;
    };
    // Numeric text counts as a number, so "128" gives 128, and even a text too large for any
    // integer type ends at the upper limit of 512. Text that is no number reads as 0, not as the
    // default 64.
    const std::vector<Case> cases{
        {"zero", 0, 0},
        {"the limit", 512, 512},
        {"text", "128", 128},
        {"above the limit", 513, 512},
        {"beyond any integer", "99999999999999999999", 512},
        {"negative", -1, 0},
        {"not a number", "many", 0},
        {"missing", juce::var(), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        vt::AudioHardwareReader hardware;
        auto tree = hardware.getValueTree();
        // The default tree already has this property, so the missing case has to remove it.
        if (c.stored.isVoid())
            tree.removeProperty(ids::AUDIO_HARDWARE::numHardwareOutputs, nullptr);
        else
            tree.setProperty(ids::AUDIO_HARDWARE::numHardwareOutputs, c.stored, nullptr);
        EXPECT_EQ(hardware.getNumHardwareOutputs().get(), c.expected);
        // The inputs were not touched and must keep their default, which shows that the two counts
        // are read separately.
        EXPECT_EQ(hardware.getNumHardwareInputs().get(), 64);
    }
}

TEST(CoreTrees, BadValuesFromTheCoreAreLoggedAndNeverEndTheProgram)
{
    const auto result = runInChildProcess(
        []
        {
            vt::AudioHardwareReader hardware;
            hardware.getValueTree().setProperty(ids::AUDIO_HARDWARE::numHardwareInputs, 100000, nullptr);
            // The results are dropped; the reads are there for the messages they leave in the log.
            juce::ignoreUnused(hardware.getNumHardwareInputs());
            vt::AudioTestReader audioTest;
            audioTest.getValueTree().setProperty(ids::AUDIO_TEST::selectedChannels, "01x", nullptr);
            juce::ignoreUnused(audioTest.getSelectedChannels());
        });
    // A normal exit is required first, because the exit code says little about a child that was
    // ended by a signal.
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GE(result.findLine(
                  "AUDIO_HARDWARE \"numHardwareInputs\" holds 100000, outside 0 to 512; reading it as 512"),
              0)
        << result.log;
    EXPECT_GE(result.findLine("\"selectedChannels\" is no selection of 512 channels (\"01x\")"), 0)
        << result.log;
}
