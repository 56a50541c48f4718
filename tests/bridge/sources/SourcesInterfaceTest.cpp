// The sources bridge: its functions in their order, each changing exactly its property of the
// named source, refused arguments changing nothing, the OSC numbers of new sources, inputs of
// mono and stereo sources, and following the current show (offline, none, and on the Core).

#include "bridge/sources/SourcesInterface.h"
#include "bridge/support/BridgeHarness.h"
#include "bridge/support/BridgeRig.h"
#include "bridge/support/TreeChangeRecorder.h"
#include "corelink/sync/SyncTreeIds.h"
#include "support/LogSince.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace selvane;
using namespace selvane::test;
using ::testing::ElementsAre;
using vt::immersive::SourceReader;
using vt::immersive::SourcesReader;

namespace
{

/** The stored text of a double, as the recorder writes it. */
std::string stored(double value)
{
    // Taking the way through juce::var gives the same digits as a stored property. A float
    // argument is widened first, so stored(12.3f) is the text of about 12.30000019 and not "12.3".
    return juce::var(value).toString().toStdString();
}

// For example, "name" and "Kick" give "SOURCE name=Kick", the form in which the recorder notes a
// changed property.
std::string sourceChange(const char* property, const std::string& value)
{
    return std::string("SOURCE ") + property + "=" + value;
}

// Fixture that leaves opening a show to the tests, since one of them starts without any. Calls go
// through `harness` to the bridge, and the results are read from the show's own source tree.
class Sources : public ::testing::Test
{
protected:
    // Fetched from the current show at each call, so it needs an open show and stays right after
    // another one was opened.
    SourcesReader sources() const { return rig.show().getImmersiveReader().getSources(); }

    /** The arguments of a call on the source: its uuid, then `values` (JSON, without brackets). */
    static juce::String on(const SourceReader& source, const juce::String& values = {})
    {
        auto arguments = "[\"" + source.getUuid().toString() + "\"";
        // No comma without values, since "[uuid, ]" would not be valid JSON. With "1, 2" the
        // result is ["uuid", 1, 2].
        if (values.isNotEmpty())
            arguments << ", " << values;
        return arguments + "]";
    }

    // The numbers in the order of the collection, with nullopt for a source that has none.
    std::vector<std::optional<int>> oscIds() const
    {
        std::vector<std::optional<int>> ids;
        for (const auto source : sources())
            ids.push_back(source.getOscId());
        return ids;
    }

    // Mutable so that the const helpers above can ask it for the show. It has to stand before
    // `bridge`, which takes its manager.
    mutable BridgeRig rig;
    SourcesInterface bridge{rig.manager()};
    BridgeHarness harness{bridge};
};

} // namespace

TEST_F(Sources, FunctionsAreRegisteredInTheirOrder)
{
    // The order is compared too, so a new function needs its right place in this list.
    EXPECT_EQ(harness.names(), juce::StringArray({"setSourceName",
                                                  "setSourceStatus",
                                                  "setSourceLock",
                                                  "setSourceControl",
                                                  "setSourceGain",
                                                  "setSourceNearGain",
                                                  "setSourceIcon",
                                                  "setSourceType",
                                                  "setSourceColor",
                                                  "setSourcePosition",
                                                  "setSourceAutoZ",
                                                  "setSourceSpatialPanMode",
                                                  "setSourcePerformerPanMode",
                                                  "setSourceDistanceMode",
                                                  "setSourceSize",
                                                  "setSourceLayout",
                                                  "setSourceOrientation",
                                                  "setSourceWidth",
                                                  "setSourceInputs",
                                                  "setSourceInputByIndex",
                                                  "addSource",
                                                  "removeSource",
                                                  "addSourceWithPosition",
                                                  "setSourceColorAndNameFromInputChannel",
                                                  "setSourceOscId",
                                                  "unsetSourceOscId"}));
}

TEST_F(Sources, EachSetterChangesExactlyItsPropertiesInOrder)
{
    rig.openOffline();
    // Index 2 is input channel 3. Its name and colour are set so that the case copying them to a
    // source has something to show.
    auto input = rig.show().getChannelsReader().getInputChannels()[2];
    input.setName("Kick", nullptr);
    input.setColour("#AA0011", nullptr);

    struct Case
    {
        const char* function;
        const char* values;
        // What the recorder must note, in this order and with nothing besides.
        std::vector<std::string> changes;
    };
    // A ValueTree reports a property only when its value really changes, so the values here have
    // to differ from those of a new source. A new layout also resets the inputs, which is why
    // "stereo" brings a second change, "0 0".
    const std::vector<Case> cases{
        {"setSourceName", R"("Lead vocal")", {sourceChange("name", "Lead vocal")}},
        {"setSourceStatus", "false", {sourceChange("status", "disabled")}},
        {"setSourceLock", "true", {sourceChange("lock", "enabled")}},
        {"setSourceControl", R"("tracking")", {sourceChange("control", "tracking")}},
        {"setSourceGain", "12.3", {sourceChange("gain_db", stored(12.3f))}},
        {"setSourceNearGain", "-6", {sourceChange("nearGain_db", stored(-6.0))}},
        {"setSourceIcon", R"("playback")", {sourceChange("icon", "playback")}},
        {"setSourceType", R"("performer")", {sourceChange("type", "performer")}},
        {"setSourceColor", R"("not a colour")", {sourceChange("colour", "not a colour")}},
        {"setSourcePosition",
         "1, 2.5, -3",
         {sourceChange("x", stored(1.0)), sourceChange("y", stored(2.5)), sourceChange("z", stored(-3.0))}},
        {"setSourceAutoZ", R"("fast")", {sourceChange("autoZ", "fast")}},
        {"setSourceSpatialPanMode", R"("amp")", {sourceChange("spatialPanMode", "amp")}},
        {"setSourcePerformerPanMode", R"("minDelay")", {sourceChange("performerPanMode", "minDelay")}},
        {"setSourceDistanceMode", R"("full")", {sourceChange("distanceMode", "full")}},
        {"setSourceSize", "120", {sourceChange("size", stored(120.0))}},
        {"setSourceLayout", R"("stereo")", {sourceChange("layout", "stereo"), sourceChange("inputs", "0 0")}},
        {"setSourceOrientation",
         "90, 0.1, -10",
         {sourceChange("yaw", stored(90.0)), sourceChange("pitch", stored(0.1f)),
          sourceChange("roll", stored(-10.0))}},
        {"setSourceWidth", "30", {sourceChange("width", stored(30.0))}},
        {"setSourceInputs", "7", {sourceChange("inputs", "7")}},
        {"setSourceInputByIndex", "0, 9", {sourceChange("inputs", "9")}},
        {"removeSource", "", {"-SOURCE"}},
        // The page sends the channel's number minus one: this is input channel 3.
        {"setSourceColorAndNameFromInputChannel",
         "2",
         {sourceChange("name", "Kick"), sourceChange("colour", "#AA0011")}},
        {"setSourceOscId", "0", {sourceChange("oscId", "0")}},
        {"unsetSourceOscId", "", {sourceChange("oscId", "")}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.function);
        // The local variable hides the method of the same name, hence `this->`.
        auto sources = this->sources();
        // Each case starts with fresh sources. Otherwise the stereo layout set by one case would
        // still be there for the input cases after it, which expect a single input.
        sources.getValueTree().removeAllChildren(nullptr);
        const auto target = sources.addSource();
        // A second source, to catch a setter that writes to more than the one it was given.
        const auto bystander = sources.addSource();
        // A real copy is needed: another handle on the same tree would change along with it, and
        // the comparison below could never fail.
        const auto bystanderBefore = bystander.getValueTree().createCopy();

        // Made after both sources were added, so that their adding is not among the recorded
        // changes.
        TreeChangeRecorder recorder(sources.getValueTree());
        EXPECT_EQ(harness.call(c.function, on(target, c.values)), CallOutcome::noAnswer());
        EXPECT_EQ(recorder.changes, c.changes);
        // Compares contents, while == on two trees asks whether they are the same one.
        EXPECT_TRUE(bystander.getValueTree().isEquivalentTo(bystanderBefore));
    }
}

TEST_F(Sources, NumbersAreNarrowedToFloatsAndTheOscIdIsVoidWhenUnset)
{
    rig.openOffline();
    auto source = sources().addSource();
    // A handle on the source's data, so it shows what the later calls write.
    const auto tree = source.getValueTree();

    harness.call("setSourceGain", on(source, "12.3"));
    EXPECT_TRUE(tree[ids::SOURCE::gain_db].isDouble());
    // The 12.3 arrives as a double, is narrowed to a float and then stored as a double again. So
    // the property holds the float's value, about 12.30000019.
    EXPECT_EQ(static_cast<double>(tree[ids::SOURCE::gain_db]), static_cast<double>(12.3f));
    harness.call("setSourceOrientation", on(source, "0.1, 0.2, 0.3"));
    // The arguments are yaw, pitch and roll, so the pitch is the second one, narrowed in the same
    // way.
    EXPECT_EQ(source.getPitch(), static_cast<double>(0.2f));

    // Neither range nor uniqueness is checked on an OSC id.
    harness.call("setSourceOscId", on(source, "-4"));
    EXPECT_EQ(source.getOscId(), -4);
    harness.call("unsetSourceOscId", on(source));
    // Unsetting keeps the property and makes its value void; it does not remove it.
    EXPECT_TRUE(tree.hasProperty(ids::SOURCE::oscId));
    EXPECT_TRUE(tree[ids::SOURCE::oscId].isVoid());
    EXPECT_EQ(source.getOscId(), std::nullopt);
}

TEST_F(Sources, RefusedArgumentsChangeNothing)
{
    rig.openOffline();
    const auto source = sources().addSource();
    const auto before = sources().getValueTree().createCopy();
    const auto uuid = "\"" + source.getUuid().toString() + "\"";

    struct Case
    {
        const char* function;
        juce::String arguments;
        // Whether the call must leave a log entry naming its function. False means that it must
        // not.
        bool logged;
    };
    // Among the numbers, 1e39 is an ordinary double but lies beyond the largest float, about
    // 3.4e38. So a check that the double is finite would let it through.
    const std::vector<Case> cases{
        // Unknown texts of the enum tables (they compare case-sensitively).
        {"setSourceControl", "[" + uuid + R"(, "midi"])", true},
        {"setSourceIcon", "[" + uuid + R"(, "Mic"])", true},
        {"setSourceType", "[" + uuid + R"(, ""])", true},
        {"setSourceAutoZ", "[" + uuid + R"(, "on"])", true},
        {"setSourceSpatialPanMode", "[" + uuid + R"(, "vbap"])", true},
        {"setSourcePerformerPanMode", "[" + uuid + R"(, "maxDelay"])", true},
        {"setSourceDistanceMode", "[" + uuid + R"(, "near"])", true},
        {"setSourceLayout", "[" + uuid + R"(, "5.1"])", true},
        // Numbers that are no finite float: not even the finite coordinates are written.
        {"setSourceGain", "[" + uuid + ", 1e300]", true},
        {"setSourcePosition", "[" + uuid + ", 1, 2, 1e39]", true},
        {"setSourceOrientation", "[" + uuid + ", 1e300, 2, 3]", true},
        {"addSourceWithPosition", "[1, -1e300, 3]", true},
        // Missing values and values of another kind.
        {"setSourcePosition", "[" + uuid + ", 1, 2]", true},
        {"setSourceName", "[" + uuid + "]", true},
        {"setSourceName", "[" + uuid + ", 5]", true},
        {"setSourceStatus", "[" + uuid + R"(, "enabled"])", true},
        {"setSourceSize", "[" + uuid + R"(, "80"])", true},
        {"setSourceInputs", "[" + uuid + "]", true},
        {"setSourceInputs", "[" + uuid + R"(, 3, "4"])", true},
        {"setSourceInputByIndex", "[" + uuid + ", 0]", true},
        {"setSourceOscId", "[" + uuid + ", null]", true},
        {"setSourceColorAndNameFromInputChannel", "[" + uuid + R"(, "1"])", true},
        {"removeSource", "[]", true},
        {"removeSource", "[7]", true},
        // A uuid that names no source is no fault: the page may not know yet that it is gone.
        {"setSourceName", R"(["0123456789abcdef0123456789abcdef", "x"])", false},
        {"setSourceName", R"(["no uuid", "x"])", false},
        {"removeSource", R"(["0123456789abcdef0123456789abcdef"])", false},
        {"unsetSourceOscId", R"(["0123456789abcdef0123456789abcdef"])", false},
        // Inputs beyond the layout's are left alone.
        {"setSourceInputByIndex", "[" + uuid + ", 1, 5]", false},
        {"setSourceInputByIndex", "[" + uuid + ", -1, 5]", false},
        // No input channel at the position: the source keeps its name and colour.
        {"setSourceColorAndNameFromInputChannel", "[" + uuid + ", 128]", true},
        {"setSourceColorAndNameFromInputChannel", "[" + uuid + ", -1]", true},
    };

    // One recorder runs across all cases, so a change made by any of them is still seen after the
    // loop.
    TreeChangeRecorder recorder(sources().getValueTree());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.function + juce::String(" ") + c.arguments);
        // Begun anew for each case, so an entry left by an earlier call to the same function does
        // not count for this one.
        const LogSince log;
        EXPECT_EQ(harness.call(c.function, c.arguments), CallOutcome::noAnswer());
        // Checked both ways: a missing entry fails, and so does one for a case that is no fault.
        EXPECT_EQ(log.contains(c.function), c.logged);
    }
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_TRUE(sources().getValueTree().isEquivalentTo(before));

    // Kinds that JSON cannot carry.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();
    // callWith() takes the values themselves, which lets NaN, infinity and void reach the bridge
    // without passing through JSON text.
    const juce::var key(source.getUuid().toString());
    // The finite 1.0 comes first here and must not be written either: a position is taken whole or
    // not at all.
    harness.callWith("setSourcePosition", {key, 1.0, nan, 3.0});
    harness.callWith("setSourceOrientation", {key, 1.0, 2.0, -infinity});
    harness.callWith("setSourceWidth", {key, juce::var()});
    // A source that was added in spite of this would show up in the recorder as well.
    harness.callWith("addSourceWithPosition", {nan, nan, nan});
    EXPECT_TRUE(recorder.changes.empty());
}

TEST_F(Sources, NewSourcesTakeTheLowestFreeOscNumber)
{
    rig.openOffline();
    for (int i = 0; i < 3; ++i)
        harness.call("addSource");
    // Numbering starts at 1.
    EXPECT_THAT(oscIds(), ElementsAre(1, 2, 3));
    EXPECT_NE(sources()[0].getUuid(), sources()[1].getUuid());

    // The freed number comes back first; the others keep theirs.
    harness.call("removeSource", on(sources()[1]));
    EXPECT_THAT(oscIds(), ElementsAre(1, 3));
    EXPECT_EQ(harness.call("addSourceWithPosition", "[1, 2, 3]"), CallOutcome::noAnswer());
    // The new source goes to the end of the collection but takes 2, the gap between 1 and 3: order
    // and number are independent.
    EXPECT_THAT(oscIds(), ElementsAre(1, 3, 2));
    EXPECT_EQ(sources()[2].getPosition(), Vec3(1.0f, 2.0f, 3.0f));

    // Removing twice removes once.
    const auto removed = sources()[0];
    // The handle keeps the removed source's data alive, so its uuid can be sent a second time.
    // That call finds no source and leaves the other two alone.
    harness.call("removeSource", on(removed));
    harness.call("removeSource", on(removed));
    EXPECT_THAT(oscIds(), ElementsAre(3, 2));

    // A source without an OSC number, or not under OSC control, blocks none.
    harness.call("unsetSourceOscId", on(sources()[1]));
    // This source is the one with number 3. It keeps the number, but under "plugin" control it no
    // longer reserves it.
    harness.call("setSourceControl", on(sources()[0], R"("plugin")"));
    harness.call("addSource");
    EXPECT_THAT(oscIds(), ElementsAre(3, std::nullopt, 1));
    harness.call("setSourceOscId", on(sources()[2], "2"));
    harness.call("addSource");
    // 2 was just given by hand and 1 was free again, so the new source gets 1.
    EXPECT_THAT(oscIds(), ElementsAre(3, std::nullopt, 2, 1));

    // A control text from outside (a file, the Core) that is no table's keeps its number
    // rather than ending the call.
    sources()[3].getValueTree().setProperty(ids::SOURCE::control, "bogus", nullptr);
    harness.call("addSource");
    // Taken are 2 and, by the source with the unknown control, 1. The first source's 3 does not
    // count, as it is under "plugin" control, so 3 is given a second time. Had the unknown control
    // freed its number, the new source would have got 1.
    EXPECT_THAT(oscIds(), ElementsAre(3, std::nullopt, 2, 1, 3));
}

TEST_F(Sources, MonoAndStereoInputs)
{
    rig.openOffline();
    harness.call("addSource");
    const auto source = sources()[0];
    // Reads the property's raw text, so the stored form is checked along with the values.
    const auto inputs = [&] { return source.getValueTree()[ids::SOURCE::inputs].toString(); };
    EXPECT_EQ(inputs(), "0");

    harness.call("setSourceInputs", on(source, "7"));
    harness.call("setSourceLayout", on(source, R"("mono")"));
    EXPECT_EQ(inputs(), "7"); // the same layout writes nothing

    harness.call("setSourceLayout", on(source, R"("stereo")"));
    // Going to stereo does not carry the 7 over: both inputs start at 0.
    EXPECT_EQ(inputs(), "0 0");
    harness.call("setSourceInputs", on(source, "7, 8"));
    EXPECT_EQ(inputs(), "7 8");
    // The index counts from 0, so 1 is the second input; the first keeps its 7.
    harness.call("setSourceInputByIndex", on(source, "1, 0"));
    EXPECT_EQ(inputs(), "7 0");
    // 512 is the highest number an input can have.
    harness.call("setSourceInputByIndex", on(source, "1, 512"));
    EXPECT_THAT(source.getInputs(), ElementsAre(Number<512>(7), Number<512>(512)));
    harness.call("setSourceInputs", on(source, "0, 513"));
    // 513 is one too many and becomes 0. The call as a whole is not refused.
    EXPECT_EQ(inputs(), "0 0");
    harness.call("setSourceInputs", on(source, "-1, 5.9"));
    // A negative number becomes 0 as well, and a fraction is cut off, not rounded: 5.9 gives 5.
    EXPECT_EQ(inputs(), "0 5");

    harness.call("setSourceLayout", on(source, R"("mono")"));
    // Back in mono there is a single input, again reset to 0.
    EXPECT_EQ(inputs(), "0");
    harness.call("setSourceInputByIndex", on(source, "0, 12"));
    EXPECT_EQ(inputs(), "12");
    harness.call("setSourceInputByIndex", on(source, "0, 0"));
    EXPECT_EQ(inputs(), "0");
}

TEST_F(Sources, FollowsTheCurrentShow)
{
    // Without a show a new source goes to a collection of no show, which the next show drops.
    harness.call("addSource");
    // Asked of the bridge, since there is no show whose sources could be read.
    ASSERT_EQ(bridge.getSourcesReader().size(), 1);
    const auto orphan = bridge.getSourcesReader()[0];
    // With no show there is no channel to copy from, so the source keeps its empty name and first
    // colour.
    harness.call("setSourceColorAndNameFromInputChannel", on(orphan, "0"));
    EXPECT_EQ(orphan.getName(), "");
    EXPECT_EQ(orphan.getColour(), "#3399FF");

    rig.openOffline();
    // Equality of two ValueTrees means the same tree, so the bridge works on the show's own
    // sources and not on a copy.
    EXPECT_EQ(bridge.getSourcesReader().getValueTree(), sources().getValueTree());
    EXPECT_EQ(sources().size(), 0);
    // The handle is still valid, but the bridge looks the uuid up in the new show and finds
    // nothing there.
    harness.call("setSourceName", on(orphan, R"("lost")"));
    EXPECT_EQ(orphan.getName(), "");

    harness.call("addSource");
    const auto kept = sources()[0];
    harness.call("setSourceName", on(kept, R"("Drums")"));
    EXPECT_EQ(kept.getName(), "Drums");

    // Once the show closes, its sources are out of reach.
    rig.closeShow();
    EXPECT_EQ(bridge.getSourcesReader().size(), 0);
    harness.call("setSourceName", on(kept, R"("after close")"));
    // Still the name from before closing: the handle has kept the data, and the bridge has not
    // touched it.
    EXPECT_EQ(kept.getName(), "Drums");

    // A bridge made while a show is open starts on that show.
    rig.openOffline();
    // No show is opened after this point, so the bridge has to pick up the current one while it is
    // being made.
    SourcesInterface late(rig.manager());
    EXPECT_EQ(late.getSourcesReader().getValueTree(), sources().getValueTree());
}

TEST_F(Sources, ChangesOfARemoteShowReachTheCore)
{
    ASSERT_TRUE(rig.openRemote());
    auto& sync = *rig.core->getTreeSync();
    // Looked up at each call, so the result reflects the Core's present tree.
    const auto coreSources = [&]
    {
        return sync.getTree(syncTreeIds::immersive)
            .getChildWithProperty(ids::_special::id, vt::collections::SOURCES);
    };
    // The Core's full copy may still be on its way; a change made before it lands is lost.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            return sync.getTree(syncTreeIds::immersive)
                .isEquivalentTo(rig.show().getImmersiveReader().getValueTree());
        }));

    // Runs the call and gives the number of changes the Core has applied since. `expected` merely
    // ends the wait: with 3 and a count of 10 it waits for 13, and a fourth change within the
    // following 50 ms makes the result 4, which fails the caller's comparison.
    const auto changesAfter = [&](const std::function<void()>& call, int expected)
    {
        const auto before = sync.getNumChangesApplied();
        call();
        EXPECT_TRUE(pumpUntil([&] { return sync.getNumChangesApplied() >= before + expected; }));
        pumpFor(std::chrono::milliseconds(50)); // nothing more may follow
        return sync.getNumChangesApplied() - before;
    };

    // A new source travels as one change, with its properties already in it.
    EXPECT_EQ(changesAfter([&] { harness.call("addSource"); }, 1), 1);
    ASSERT_EQ(sources().size(), 1);
    const auto source = sources()[0];
    // The three coordinates are three properties, so three changes arrive.
    EXPECT_EQ(changesAfter([&] { harness.call("setSourcePosition", on(source, "1, 2, 3")); }, 3), 3);
    EXPECT_EQ(changesAfter([&] { harness.call("setSourceOrientation", on(source, "4, 5, 6")); }, 3), 3);
    // Two changes: the layout and the inputs that are reset with it.
    EXPECT_EQ(changesAfter([&] { harness.call("setSourceLayout", on(source, R"("stereo")")); }, 2), 2);
    // Counts the whole test so far, so none of the calls above may have sent a change that the
    // Core turned down.
    EXPECT_EQ(sync.getNumChangesRefused(), 0);

    const auto onCore = coreSources().getChildWithProperty(ids::_special::uuid, source.getUuid().toString());
    ASSERT_TRUE(onCore.isValid());
    // The number of changes alone would not show a wrong value, so the Core's source is compared
    // with ours as a whole.
    EXPECT_TRUE(onCore.isEquivalentTo(source.getValueTree()));

    EXPECT_EQ(changesAfter([&] { harness.call("removeSource", on(source)); }, 1), 1);
    EXPECT_EQ(coreSources().getNumChildren(), 0);
}
