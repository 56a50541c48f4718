/*
 * Exercises the immersive part of the value tree model: the immersive node with its settings,
 * single sources, and the collection that adds, finds and removes them. Tests build a source
 * either from the type node alone or through a SourcesReader, then compare what the typed getters
 * return with the raw properties below them. Readers are handles on a shared tree, so one taken
 * earlier sees writes made later through another. Tables of cases cover the parsing of stored
 * values, a recording listener checks the order of notifications, and runs whose exit status and
 * log matter take place in a child process.
 */
#include "model/immersive/ImmersiveReader.h"
#include "support/ChildProcess.h"
#include "support/XmlFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace selvane;
using namespace selvane::test;
using selvane::vt::dtos::immersive::SourceDto;
using selvane::vt::dtos::immersive::SourceInputs;
using selvane::vt::immersive::SourceReader;
using selvane::vt::immersive::SourcesReader;
using ::testing::ElementsAre;

namespace
{

// 0 stands for a channel without input, so {3, 0} becomes channel 3 followed by nullopt. Other
// numbers go straight into Number<512>, so pass only 1 to 512.
SourceInputs inputs(std::initializer_list<int> numbers)
{
    SourceInputs list;
    for (const auto n : numbers)
        list.push_back(n == 0 ? std::nullopt : std::optional(Number<512>(n)));
    return list;
}

/** A source tree made from the type node alone, outside any collection. */
SourceReader bareSource()
{
    return SourceReader(vt::createTree(vt::immersive::SourceType{}));
}

// Writes the raw property past the typed setters, so a getter can be shown values that its setter
// would not produce.
SourceReader sourceWith(const juce::Identifier& property, const juce::var& value)
{
    auto source = bareSource();
    source.getValueTree().setProperty(property, value, nullptr);
    return source;
}

// Goes through a record because addSource() picks the OSC id itself, while the cases below must
// dictate the control and the id, including having no id.
SourceReader addSource(SourcesReader& sources, SourceControl control, std::optional<int> oscId)
{
    SourceDto dto;
    dto.control = control;
    dto.oscId = oscId;
    return sources.addSourceFromDto(dto);
}

/** Records the hooks of the sources listener in the order they are called. */
struct RecordingSourcesListener : SourcesReader::Listener
{
    // Each entry is the kind of hook followed by what the hook received, so a whole sequence can
    // be compared as plain text.
    std::vector<juce::String> calls;

    void propertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override
    {
        // The tree passed in is the node whose property changed, so a write to a source below the
        // collection is recorded as SOURCE.
        calls.push_back("property " + tree.getType().toString() + " " + property.toString());
    }
    void childAdded(juce::ValueTree& child) override
    {
        calls.push_back("added " + child.getType().toString());
    }
    void childRemoved(juce::ValueTree& child, int formerIndex) override
    {
        calls.push_back("removed " + child.getType().toString() + " " + juce::String(formerIndex));
    }
    void childOrderChanged(int oldIndex, int newIndex) override
    {
        calls.push_back("moved " + juce::String(oldIndex) + " " + juce::String(newIndex));
    }
    // Expected after each added, removed or moved child, but not after a mere property change.
    void changed() override { calls.push_back("changed"); }
};

} // namespace

TEST(ImmersiveTree, NewTreeHoldsTheEmptySourcesThenTheSettings)
{
    const vt::ImmersiveReader immersive;
    EXPECT_TRUE(matchesXmlFixture(immersive.getValueTree(), "IMMERSIVE.xml"));
    EXPECT_EQ(immersive.getSources().size(), 0);
    // ValueTree equality asks whether both handles share one node, not whether the contents match.
    // This therefore shows that the settings reader wraps the second child itself and not a copy.
    EXPECT_EQ(immersive.getImmersiveSettings().getValueTree(), immersive.getValueTree().getChild(1));
}

TEST(ImmersiveTree, SettingsReadAndWriteTheImmersiveGain)
{
    const vt::ImmersiveReader immersive;
    auto settings = immersive.getImmersiveSettings();
    EXPECT_FLOAT_EQ(settings.getImmersiveGain(), 0.0f);
    settings.setImmersiveGain(-6.5f, nullptr);
    // Read through a fresh reader, to show that the value went into the shared tree and not into
    // the first reader object.
    EXPECT_FLOAT_EQ(immersive.getImmersiveSettings().getImmersiveGain(), -6.5f);
    // juce::var has no float type, so the gain is widened and stored as a double.
    EXPECT_TRUE(settings.getValueTree()[ids::IMMERSIVE_SETTINGS::immersiveGain_dB].isDouble());

    // A settings reader of its own has a tree of its own; a missing gain reads 0.
    vt::ImmersiveSettingsReader standalone;
    // Compares identity: two separate trees differ here even if their contents are equal.
    EXPECT_NE(standalone.getValueTree(), settings.getValueTree());
    standalone.getValueTree().removeProperty(ids::IMMERSIVE_SETTINGS::immersiveGain_dB, nullptr);
    EXPECT_FLOAT_EQ(standalone.getImmersiveGain(), 0.0f);
}

TEST(SourceTree, NewSourceHasTheDefaultsThenItsUuidAndVenueLayer)
{
    SourcesReader sources;
    const auto source = sources.addSource();
    EXPECT_TRUE(matchesXmlFixture(source.getValueTree(), "SOURCE.xml"));

    const auto uuid = source.getValueTree()[ids::_special::uuid].toString();
    // Asserted, because the checks at positions 12 and 16 need a text of full length.
    ASSERT_EQ(uuid.length(), 32);
    EXPECT_TRUE(uuid.containsOnly("0123456789abcdef"));
    // In 32 hex digits without dashes, index 12 holds the version digit of a random UUID, which is
    // 4, and index 16 holds the variant digit, one of 8, 9, a or b.
    EXPECT_EQ(uuid[12], '4');
    EXPECT_TRUE(juce::String("89ab").containsChar(uuid[16]));
    EXPECT_EQ(source.getUuid().toString(), uuid);

    EXPECT_TRUE(source.getValueTree()[ids::SOURCE::venueLayer].isVoid());
    EXPECT_EQ(source.getVenueLayer(), std::nullopt);
    EXPECT_EQ(source.getOscId(), 1);
    EXPECT_TRUE(source.getValueTree()[ids::SOURCE::oscId].isInt());
    EXPECT_THAT(source.getInputs(), ElementsAre(std::nullopt));
    EXPECT_EQ(source.getColour(), "#3399FF");
}

TEST(SourceTree, SourceFromTheTypeNodeAloneHasAVoidOscIdAndNoUuid)
{
    const auto source = bareSource();
    const auto tree = source.getValueTree();
    // Both checks are needed: operator[] yields a void value for a missing property too, so only
    // hasProperty shows that the OSC id is present without a value.
    EXPECT_TRUE(tree.hasProperty(ids::SOURCE::oscId));
    EXPECT_TRUE(tree[ids::SOURCE::oscId].isVoid());
    EXPECT_EQ(source.getOscId(), std::nullopt);
    EXPECT_FALSE(tree.hasProperty(ids::_special::uuid));
    EXPECT_EQ(tree.getNumProperties(), 25); // "treeVersion" and the 24 defaults
    EXPECT_EQ(tree.getNumChildren(), 0);
}

TEST(SourceTree, RecordIsWrittenThroughTheSettersIncludingLayoutAndInputs)
{
    SourceDto dto;
    dto.name = "Vocals";
    dto.layout = SourceLayout::stereo;
    dto.inputs = inputs({3, 0});
    dto.position = {1.0f, 2.0f, 3.0f};
    dto.control = SourceControl::tracking;
    dto.oscId = 9;
    dto.yaw = 90.0;
    dto.width = 45.5f;
    const juce::Uuid layer;
    dto.venueLayer = layer;

    SourcesReader sources;
    const auto source = sources.addSourceFromDto(dto);
    EXPECT_EQ(source.getUuid(), dto.uuid);
    EXPECT_EQ(source.getName(), "Vocals");
    EXPECT_EQ(source.getLayout(), SourceLayout::stereo);
    // A change of layout resets the inputs, so the record's layout has to be set before its
    // inputs. With the setters called the other way round this text would be "0 0".
    EXPECT_EQ(source.getValueTree()[ids::SOURCE::inputs].toString(), "3 0");
    EXPECT_EQ(source.getPosition(), Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(source.getControl(), SourceControl::tracking);
    EXPECT_EQ(source.getOscId(), 9);
    EXPECT_DOUBLE_EQ(source.getYaw(), 90.0);
    EXPECT_FLOAT_EQ(source.getWidth(), 45.5f);
    EXPECT_EQ(source.getVenueLayer(), layer);
    // The search must lead to the very node that was added, since equal trees mean a shared node.
    EXPECT_EQ(sources.findByUuid(dto.uuid)->getValueTree(), source.getValueTree());
}

TEST(SourcesCollection, NewSourceGetsTheLowestOscIdNoOscControlledSourceHolds)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<SourceControl, std::optional<int>>> existing;
        int expected;
    };
    // In the second row osc sources hold 1, 2 and 4 while the 3 belongs to a tracking source and
    // does not count, so 3 is free. The search starts at 1, so a missing id, 0 or -3 blocks
    // nothing. The last row gives 4 although the ids were added as 3, 1, 2.
    const std::vector<Case> cases{
        {"empty collection", {}, 1},
        {"osc 1, 2, 4 and tracking 3",
         {{SourceControl::osc, 1},
          {SourceControl::osc, 2},
          {SourceControl::osc, 4},
          {SourceControl::tracking, 3}},
         3},
        {"only a plug-in source holds 1", {{SourceControl::plugin, 1}}, 1},
        {"osc sources without id, with 0 and -3",
         {{SourceControl::osc, {}}, {SourceControl::osc, 0}, {SourceControl::osc, -3}},
         1},
        {"osc 1 to 3 in any order",
         {{SourceControl::osc, 3}, {SourceControl::osc, 1}, {SourceControl::osc, 2}},
         4},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SourcesReader sources;
        for (const auto& [control, oscId] : c.existing)
            addSource(sources, control, oscId);
        // Asked before adding, because the new source takes this number and the next answer would
        // be a different one.
        EXPECT_EQ(sources.getNextFreeOscId(), c.expected);
        const auto added = sources.addSource();
        EXPECT_EQ(added.getOscId(), c.expected);
        // New sources go to the end of the collection, so the last index must share its node with
        // the returned reader.
        EXPECT_EQ(sources[sources.size() - 1].getValueTree(), added.getValueTree());
    }
}

TEST(SourcesCollection, AddWithPositionRemoveAndReuseOfTheFreedNumber)
{
    SourcesReader sources;
    const auto first = sources.addSource();
    const auto second = sources.addSourceWithPosition({1.0f, 2.0f, 3.0f});
    const auto third = sources.addSource();
    EXPECT_EQ(second.getPosition(), Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(second.getValueTree()[ids::SOURCE::x].toString(), "1.0");
    EXPECT_EQ(second.getOscId(), 2);
    EXPECT_NE(first.getUuid(), second.getUuid());

    // The reader keeps its node alive after the removal, so its UUID can still be read for the
    // second attempt, which finds nothing and returns false.
    EXPECT_TRUE(sources.removeSource(second.getUuid()));
    EXPECT_FALSE(sources.removeSource(second.getUuid()));
    EXPECT_EQ(sources.size(), 2);
    // Removing a source does not renumber the others: 1 and 3 stay and leave a gap at 2.
    EXPECT_EQ(first.getOscId(), 1);
    EXPECT_EQ(third.getOscId(), 3);
    EXPECT_EQ(sources.findByUuid(second.getUuid()), std::nullopt);

    // The lowest free number wins, so the gap at 2 is filled before 4 is used.
    EXPECT_EQ(sources.addSource().getOscId(), 2);
}

TEST(SourceReader, OscIdReadsNumbersAndTextsAndRefusesWhatIsNoInt)
{
    struct Case
    {
        const char* name;
        juce::var stored;
        std::optional<int> expected;
    };
    // Text is read up to its first non-digit, so "12abc" gives 12 and "abc" gives 0, while empty
    // text means no id. Values that do not fit an int give nullopt instead of wrapping around:
    // 2147483648 is one past the largest int, whereas -2147483648 is exactly the smallest and is
    // accepted. Doubles and int64 values meet the same limit, and NaN has no integer value at all.
    const std::vector<Case> cases{
        {"void", juce::var(), std::nullopt},
        {"empty text", "", std::nullopt},
        {"int", 7, 7},
        {"negative int", -3, -3},
        {"text", "12", 12},
        {"text with a tail", "12abc", 12},
        {"text without digits", "abc", 0},
        {"whole double", 3.0, 3},
        {"text beyond int", "99999999999999999999", std::nullopt},
        {"text just beyond int", "2147483648", std::nullopt},
        {"text at the int limit", "-2147483648", std::numeric_limits<int>::min()},
        {"int64 beyond int", juce::var(static_cast<juce::int64>(1) << 40), std::nullopt},
        {"double beyond int", 1.0e20, std::nullopt},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sourceWith(ids::SOURCE::oscId, c.stored).getOscId(), c.expected);
    }

    auto source = bareSource();
    source.setOscId(5, nullptr);
    EXPECT_TRUE(source.getValueTree()[ids::SOURCE::oscId].isInt());
    // Clearing the id stores a void value and leaves the property in place, the same state a
    // source made from the type node starts in.
    source.setOscId(std::nullopt, nullptr);
    EXPECT_TRUE(source.getValueTree().hasProperty(ids::SOURCE::oscId));
    EXPECT_TRUE(source.getValueTree()[ids::SOURCE::oscId].isVoid());
}

TEST(SourceReader, InputsHaveExactlyOneEntryPerLayoutChannel)
{
    struct Case
    {
        const char* name;
        const char* layout;
        juce::var stored;
        SourceInputs expected;
    };
    // The stored list is padded or cut to the channels of the layout: "7" on stereo gives 7 and an
    // empty entry, "1 2 3" on mono gives just 1. Each word is judged by itself and keeps its
    // place, so in "99999999999999999999 5" the first entry is empty and 5 stays second. Numbers
    // outside 1 to 512 read as empty.
    const std::vector<Case> cases{
        {"one number on a stereo source", "stereo", "7", inputs({7, 0})},
        {"three numbers on a mono source", "mono", "1 2 3", inputs({1})},
        {"not a number", "mono", "abc", inputs({0})},
        {"zero and the top channel", "stereo", "0 512", inputs({0, 512})},
        {"above 512 and negative", "stereo", "513 -4", inputs({0, 0})},
        {"beyond any integer", "stereo", "99999999999999999999 5", inputs({0, 5})},
        {"runs of white space", "stereo", "  3\t\r\n4 ", inputs({3, 4})},
        {"a number with a tail", "mono", "5x", inputs({5})},
        {"empty text", "stereo", "", inputs({0, 0})},
        {"missing property", "mono", juce::var(), inputs({0})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Written raw and not with setLayout, so the change of layout does not touch the stored
        // inputs.
        auto source = sourceWith(ids::SOURCE::layout, c.layout);
        // A void entry in the table stands for a missing property. Storing the void value would
        // leave the property present, which is another case.
        if (c.stored.isVoid())
            source.getValueTree().removeProperty(ids::SOURCE::inputs, nullptr);
        else
            source.getValueTree().setProperty(ids::SOURCE::inputs, c.stored, nullptr);
        EXPECT_EQ(source.getInputs(), c.expected);
    }

    auto source = bareSource();
    // The source is mono, yet all three entries are stored: setInputs does not cut the list to the
    // layout. The cut happens when the inputs are read.
    source.setInputs(inputs({5, 0, 512}), nullptr);
    EXPECT_EQ(source.getValueTree()[ids::SOURCE::inputs].toString(), "5 0 512");
}

TEST(SourceReader, ChangingTheLayoutResetsTheInputsAndTheSameLayoutChangesNothing)
{
    auto source = bareSource();
    source.setInputs(inputs({9}), nullptr);

    // Going from mono to stereo writes one 0 for each new channel; the former input 9 is not
    // carried over.
    source.setLayout(SourceLayout::stereo, nullptr);
    EXPECT_EQ(source.getValueTree()[ids::SOURCE::layout].toString(), "stereo");
    EXPECT_EQ(source.getValueTree()[ids::SOURCE::inputs].toString(), "0 0");

    source.setInputs(inputs({3, 4}), nullptr);
    // Setting the current layout again must not count as a change, or it would wipe the inputs
    // just assigned.
    source.setLayout(SourceLayout::stereo, nullptr);
    EXPECT_EQ(source.getValueTree()[ids::SOURCE::inputs].toString(), "3 4");

    source.setLayout(SourceLayout::mono, nullptr);
    EXPECT_EQ(source.getValueTree()[ids::SOURCE::inputs].toString(), "0");

    // An unknown stored layout is never equal to the new one: it is replaced.
    source.getValueTree().setProperty(ids::SOURCE::layout, "quad", nullptr);
    source.setInputs(inputs({1, 2, 3, 4}), nullptr);
    // getLayout would read "quad" as mono. Comparing that reading with the new layout would find
    // no change and leave "quad" and its four inputs in the tree, so the setter has to tell an
    // unknown text from a real mono.
    source.setLayout(SourceLayout::mono, nullptr);
    EXPECT_EQ(source.getValueTree()[ids::SOURCE::layout].toString(), "mono");
    EXPECT_EQ(source.getValueTree()[ids::SOURCE::inputs].toString(), "0");
}

TEST(SourcesCollection, ClearInputsAboveEmptiesHigherInputsAndWritesOnlyChangedSources)
{
    SourcesReader sources;
    SourceDto stereo;
    stereo.layout = SourceLayout::stereo;
    stereo.inputs = inputs({63, 65});
    const auto changed = sources.addSourceFromDto(stereo);
    // The record is used twice, so it needs a new UUID; otherwise both sources would carry the
    // same one.
    stereo.uuid = juce::Uuid();
    stereo.inputs = inputs({12, 0});
    const auto untouched = sources.addSourceFromDto(stereo);
    SourceDto mono;
    mono.inputs = inputs({128});
    const auto cleared = sources.addSourceFromDto(mono);

    RecordingSourcesListener listener;
    // Attached after the sources were added, so the list holds just what clearInputsAbove causes.
    sources.addListener(&listener);
    sources.clearInputsAbove(64);
    sources.removeListener(&listener);

    // 65 lies above 64 and is emptied in place, while 63 keeps the first channel.
    EXPECT_EQ(changed.getValueTree()[ids::SOURCE::inputs].toString(), "63 0");
    EXPECT_EQ(untouched.getValueTree()[ids::SOURCE::inputs].toString(), "12 0");
    EXPECT_EQ(cleared.getValueTree()[ids::SOURCE::inputs].toString(), "0");
    // One notification for each of the two sources that lost an input, and none for the source
    // holding 12.
    EXPECT_THAT(listener.calls, ElementsAre("property SOURCE inputs", "property SOURCE inputs"));

    // Channel numbers up to the count stay; a count of 512 or more clears nothing.
    sources.clearInputsAbove(63);
    EXPECT_EQ(changed.getValueTree()[ids::SOURCE::inputs].toString(), "63 0");
    // 12 is above 11, so the source that was spared so far loses its input now.
    sources.clearInputsAbove(11);
    EXPECT_EQ(untouched.getValueTree()[ids::SOURCE::inputs].toString(), "0 0");
}

TEST(SourcesCollection, UnknownEnumTextsReadAsTheDefaultAndAreSkippedWhereTheyDecide)
{
    SourcesReader sources;
    SourceDto dto;
    dto.layout = SourceLayout::stereo;
    dto.inputs = inputs({100, 3});
    dto.oscId = 1;
    auto odd = sources.addSourceFromDto(dto);
    // Raw writes, since the setters take enum values and cannot store an unknown text.
    odd.getValueTree().setProperty(ids::SOURCE::layout, "quad", nullptr);
    odd.getValueTree().setProperty(ids::SOURCE::control, "joystick", nullptr);
    odd.getValueTree().setProperty(ids::SOURCE::autoZ, "", nullptr);

    EXPECT_EQ(odd.tryGetLayout(), std::nullopt);
    EXPECT_EQ(odd.getLayout(), SourceLayout::mono);
    EXPECT_EQ(odd.tryGetControl(), std::nullopt);
    EXPECT_EQ(odd.getControl(), SourceControl::osc);
    EXPECT_EQ(odd.getAutoZ(), AutoZ::off);
    // With the layout read as mono there is one channel, so only the first of the stored "100 3"
    // is returned.
    EXPECT_THAT(odd.getInputs(), ElementsAre(std::optional(Number<512>(100))));

    // The source with the unknown layout keeps its inputs; its OSC id stays taken.
    sources.clearInputsAbove(64);
    // 100 is above 64 and would go in a known layout. Writing back the inputs as read here, with
    // one mono channel, would also lose the 3.
    EXPECT_EQ(odd.getValueTree()[ids::SOURCE::inputs].toString(), "100 3");
    // The unknown control reads as osc, so id 1 still counts as held and the next source gets 2.
    EXPECT_EQ(sources.addSource().getOscId(), 2);
}

TEST(SourcesCollection, ListenerHearsPropertyChangesBelowAndChildChangesFollowedByChanged)
{
    SourcesReader sources;
    const auto first = sources.addSource();
    RecordingSourcesListener listener;
    sources.addListener(&listener);

    // The copy shares the node with first, so the listener on the collection hears the new name.
    auto source = first;
    source.setName("Piano", nullptr);
    const auto second = sources.addSource();
    // Puts the second source at index 0, which is why its removal is later reported with index 0.
    sources.getValueTree().moveChild(1, 0, nullptr);
    EXPECT_TRUE(sources.removeSource(second.getUuid()));

    // The listener is destroyed before the collection at the end of the test, so it has to be
    // detached by then.
    sources.removeListener(&listener);
    EXPECT_THAT(listener.calls, ElementsAre("property SOURCE name", "added SOURCE", "changed", "moved 1 0",
                                            "changed", "removed SOURCE 0", "changed"));
}

TEST(SourcesCollection, BadStoredValuesAreLoggedAndNeverEndTheProgram)
{
    // A crash or abort while reading bad values then shows up as a failed child instead of ending
    // the whole test run, and the child's log can be searched afterwards.
    const auto result = runInChildProcess(
        []
        {
            SourcesReader sources;
            auto source = sources.addSource();
            auto tree = source.getValueTree();
            tree.setProperty(ids::SOURCE::oscId, "99999999999999999999", nullptr);
            tree.setProperty(ids::SOURCE::inputs, "99999999999999999999", nullptr);
            // The results do not matter here; reading the values is what makes the getters log.
            juce::ignoreUnused(source.getOscId(), source.getInputs());
            tree.setProperty(ids::SOURCE::layout, "surround", nullptr);
            juce::ignoreUnused(source.getLayout());
            sources.clearInputsAbove(64);
            juce::ignoreUnused(sources.addSource());
        });
    // An exit code means something only if the child ended by exiting, so this is asserted first.
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GE(result.findLine("\"oscId\" \"99999999999999999999\" is no OSC number"), 0) << result.log;
    EXPECT_GE(result.findLine("input \"99999999999999999999\" is no input channel from 1 to 512"), 0)
        << result.log;
    EXPECT_GE(
        result.findLine("\"layout\" holds \"surround\", which is none of its values; reading it as \"mono\""),
        0)
        << result.log;
    // This line comes from clearInputsAbove, which leaves a source alone when its layout is
    // unknown.
    EXPECT_GE(result.findLine("its layout \"surround\" is unknown; its inputs are left as they are"), 0)
        << result.log;
}

TEST(SourceLayouts, ChannelsInLayoutAndInputNumbers)
{
    EXPECT_EQ(vt::immersive::channelsInLayout(SourceLayout::mono).get(), 1);
    EXPECT_EQ(vt::immersive::channelsInLayout(SourceLayout::stereo).get(), 2);
    // 1 and 512 are the ends of the valid range; 0, 513 and -1 lie just outside and give nullopt
    // instead of being clamped.
    EXPECT_EQ(vt::immersive::toInputNumber(1), Number<512>(1));
    EXPECT_EQ(vt::immersive::toInputNumber(512), Number<512>(512));
    EXPECT_EQ(vt::immersive::toInputNumber(0), std::nullopt);
    EXPECT_EQ(vt::immersive::toInputNumber(513), std::nullopt);
    EXPECT_EQ(vt::immersive::toInputNumber(-1), std::nullopt);

    // 7 matches neither of the layouts checked above. The call is expected to end the process, so
    // it must not run in the test process itself.
    const auto result = runInChildProcess(
        [] { juce::ignoreUnused(vt::immersive::channelsInLayout(static_cast<SourceLayout>(7))); });
    // Accepts any abnormal end, be it a signal or a non-zero exit code; only a normal exit with 0
    // fails.
    EXPECT_FALSE(result.exited && result.exitCode == 0);
    EXPECT_GE(result.findLine("layout not defined yet"), 0) << result.log;
}
