// The local show's unsaved-changes flag, channel-count upkeep, snapshot operations, snapshot
// lists and its trees in the contract-failure dump.

#include "show/local/LocalShow.h"
#include "show/support/ShowTestSupport.h"
#include "support/ChildProcess.h"
#include "support/Pump.h"

#include "common/contracts/Contracts.h"

#include <gtest/gtest.h>

#include <functional>

using namespace selvane;

namespace
{

// One row of the table below: an edit made on a fresh show and whether it should set the
// unsaved-changes flag.
struct Change
{
    const char* label;
    std::function<void(LocalShow&)> make;
    bool dirties;
};

// Keeps every notification as an (inputs, outputs) pair in order of arrival, so a test can check
// both the values and how often it was called.
class CountListener : public LocalShow::Listener
{
public:
    void channelCountsChanged(int inputs, int outputs) override { calls.emplace_back(inputs, outputs); }
    std::vector<std::pair<int, int>> calls;
};

juce::String replyOf(const std::function<void(Show::ReplyCallback)>& operation)
{
    // The start value tells "callback never ran" apart from a reply. The callback writes to this
    // local by reference, so it may only run before the operation returns.
    juce::String reply = "(none)";
    operation([&](const juce::String& text) { reply = text; });
    return reply;
}

} // namespace

TEST(LocalShowDirty, ChangesToTheStoredTreesMarkTheShowDirtyOthersDoNot)
{
    // The rows marked true edit the show, channel, venue, immersive and OSC trees. The rows marked
    // false cover what must not count as an edit: the order of children, the flag itself, the
    // snapshot lists and the debug tree.
    const Change changes[]{
        {"show name", [](LocalShow& s) { s.getShowReader().setName("Gala", nullptr); }, true},
        {"input channel gain",
         [](LocalShow& s) { s.getChannelsReader().getInputChannels()[5].setGain(-3.0f, nullptr); }, true},
        {"direct input added",
         [](LocalShow& s)
         { s.getChannelsReader().getOutputChannels()[0].getDirectInputs().addDirectInput(2); },
         true},
        {"venue boundary", [](LocalShow& s) { s.getVenueReader().getBoundaries().setMinZ(-3.0f, nullptr); },
         true},
        {"loudspeaker added", [](LocalShow& s) { s.getVenueReader().getLoudspeakers().addLoudspeaker({}); },
         true},
        {"source added", [](LocalShow& s) { s.getImmersiveReader().getSources().addSource(); }, true},
        {"OSC port", [](LocalShow& s) { s.getOscReader().getMainOsc().setPort(-1, nullptr); }, true},
        {"child removed",
         [](LocalShow& s)
         {
             // The local variable is a second handle to the show's own layer tree, so removing the
             // child here removes it from the show.
             auto layers = s.getVenueReader().getVenueLayers().getValueTree();
             layers.removeChild(0, nullptr);
         },
         true},
        {"child order",
         [](LocalShow& s)
         { s.getChannelsReader().getInputChannels().getValueTree().moveChild(0, 1, nullptr); },
         false},
        {"isDirty itself", [](LocalShow& s) { s.getShowReader().setIsDirty(false, nullptr); }, false},
        {"snapshot list",
         [](LocalShow& s) { s.getSnapshotsListReader().setLastLoadedInputSnapshot("A", nullptr); }, false},
        {"snapshot list entry", [](LocalShow& s) { s.getSnapshotsListReader().getInputSnapshots().add({}); },
         false},
        {"debug tree", [](LocalShow& s) { s.getDebugTree().setProperty("x", 1, nullptr); }, false},
    };
    for (const auto& change : changes)
    {
        // A new show for each row keeps an earlier edit from setting the flag for a later one.
        test::TestShow show;
        ASSERT_FALSE(show.isDirty()) << change.label;
        change.make(show);
        EXPECT_EQ(show.isDirty(), change.dirties) << change.label;
        // Clearing must work after each kind of change, and must do no harm where the flag was
        // never set.
        show.clearDirtyFlag();
        EXPECT_FALSE(show.isDirty()) << change.label;
    }
}

TEST(LocalShowDirty, LoadingAndSavingClearTheFlagSnapshotFilesDoNotSetIt)
{
    test::TempFolder temp;
    const auto file = temp.getChildFile("Gala.orvikshow");
    test::TestShow show;
    // Sets the flag first, so that finding it cleared after saveAs() proves something.
    test::changeEveryTree(show);
    ASSERT_TRUE(show.isDirty());
    ASSERT_TRUE(show.saveAs(file));
    EXPECT_FALSE(show.isDirty());

    // A snapshot stored and listed, or a file added by hand, is no change of the show.
    juce::String reply;
    show.saveSnapshot("input", "Intro", [&](const juce::String& text) { reply = text; });
    // Puts a file into the folder behind the show's back. The list only learns of it while
    // messages are handled, hence the pumping before the flag is checked.
    test::writeSnapshotFile(show.getSnapshotDirectory().getChildFile("venue"), "Stage", 1.0);
    ASSERT_TRUE(
        test::pumpUntil([&] { return show.getSnapshotsListReader().getVenueSnapshots().size() == 1; }));
    EXPECT_FALSE(show.isDirty());

    // Recalling one changes the show.
    show.getChannelsReader().getInputChannels()[0].setGain(-20.0f, nullptr);
    // The gain edit above has set the flag itself. Clearing it here makes sure that the flag seen
    // after the recall comes from the recall.
    show.clearDirtyFlag();
    show.loadSnapshot("input", "Intro", 0.0, {});
    EXPECT_TRUE(show.isDirty());

    // The document was saved before the recall, so loading it replaces the changed state and
    // clears the flag again.
    const auto document = juce::parseXML(file);
    ASSERT_TRUE(show.loadSession(*document));
    EXPECT_FALSE(show.isDirty());

    // A refused document leaves the flag as it is.
    show.getShowReader().setName("Changed", nullptr);
    // The root tag is wrong, so nothing is loaded, and the flag set by the name change has to
    // survive.
    ASSERT_FALSE(show.loadSession(juce::XmlElement("OtherRoot")));
    EXPECT_TRUE(show.isDirty());
}

TEST(LocalShowChannelCounts, TheTreesFollowTheCountsAndListenersHearOfIt)
{
    test::TestShow show;
    CountListener listener;
    show.addListener(&listener);

    vt::dtos::venue::LoudspeakerDto speaker;
    // Channels count from 0, so with 16 outputs the last valid one is 15. The values lie on both
    // sides of that limit: 3 and 15 stay, 16 and 100 become -1.
    for (const int output : {3, 15, 16, 100})
    {
        // A new id for each round, because the same DTO is reused and the loudspeakers would
        // otherwise share one.
        speaker.uuid = juce::Uuid();
        show.getVenueReader().getLoudspeakers().addLoudspeaker(speaker).setOutputChannel(output, nullptr);
    }
    auto source = show.getImmersiveReader().getSources().addSource();
    // Input 70 exists among the default 128 channels but not among 64, so reducing the inputs
    // below has to empty this slot.
    source.setInputs({Number<512>(70)}, nullptr);
    // The setup above has changed the stored trees. Without clearing, the later check could not
    // tell whether the new count set the flag.
    show.clearDirtyFlag();

    show.getShowReader().setNumOutputChannels(16, nullptr);
    EXPECT_EQ(show.getChannelsReader().getOutputChannels().size(), 16);
    std::vector<int> outputs;
    for (const auto& loudspeaker : show.getVenueReader().getLoudspeakers())
        outputs.push_back(loudspeaker.getOutputChannel());
    EXPECT_EQ(outputs, (std::vector<int>{3, 15, -1, -1}));
    EXPECT_TRUE(show.isDirty());
    // One call carrying both counts: the inputs still at their default of 128, the outputs at the
    // new 16.
    EXPECT_EQ(listener.calls, (std::vector<std::pair<int, int>>{{128, 16}}));

    show.getShowReader().setNumInputChannels(64, nullptr);
    EXPECT_EQ(show.getChannelsReader().getInputChannels().size(), 64);
    EXPECT_FALSE(source.getInputs()[0].has_value());

    // Other properties, and a listener that is gone, hear nothing.
    show.removeListener(&listener);
    show.getShowReader().setName("Gala", nullptr);
    show.getShowReader().setNumInputChannels(32, nullptr);
    // The two calls come from the change to 16 outputs and the change to 64 inputs. The change to
    // 32 inputs came after the removal.
    EXPECT_EQ(listener.calls.size(), 2u);
}

TEST(LocalShowSnapshots, OperationsReplyWithTheStatusTextsAndTheListsFollowTheFolder)
{
    test::TestShow show;
    // The replies are JSON texts compared as whole strings, so even the space before the colon
    // matters to whoever reads them.
    EXPECT_EQ(LocalShow::successReply, R"({"status" : "success"})");
    EXPECT_EQ(LocalShow::errorReply, R"({"status" : "error"})");
    const auto lists = show.getSnapshotsListReader();

    show.getChannelsReader().getInputChannels()[0].setGain(-12.0f, nullptr);
    EXPECT_EQ(replyOf([&](auto done) { show.saveSnapshot("input", "Intro", done); }),
              LocalShow::successReply);
    // "stage" is none of the four sections, and "../Intro" would lead out of the section's folder.
    // Both get the error reply.
    EXPECT_EQ(replyOf([&](auto done) { show.saveSnapshot("stage", "Intro", done); }), LocalShow::errorReply);
    EXPECT_EQ(replyOf([&](auto done) { show.saveSnapshot("input", "../Intro", done); }),
              LocalShow::errorReply);
    // The list follows the folder with a delay, so it is awaited. A size of 1 also shows that the
    // refused saves added no entry.
    ASSERT_TRUE(test::pumpUntil([&] { return lists.getInputSnapshots().size() == 1; }));
    EXPECT_EQ(lists.getInputSnapshots()[0].getName(), "Intro");

    // Moves the gain away from the stored -12 dB, so that finding -12 after the recall proves that
    // the snapshot was applied.
    show.getChannelsReader().getInputChannels()[0].setGain(0.0f, nullptr);
    EXPECT_EQ(replyOf([&](auto done) { show.loadSnapshot("input", "Intro", std::nullopt, done); }),
              LocalShow::successReply);
    EXPECT_EQ(show.getChannelsReader().getInputChannels()[0].getGain(), -12.0f);
    EXPECT_EQ(lists.getLastLoadedInputSnapshot(), "Intro");
    EXPECT_EQ(replyOf([&](auto done) { show.loadSnapshot("input", "Missing", std::nullopt, done); }),
              LocalShow::errorReply);

    EXPECT_EQ(replyOf([&](auto done) { show.deleteSnapshot("input", "Intro", done); }),
              LocalShow::successReply);
    // The first call has removed the snapshot, so deleting it again is an error and not a silent
    // success.
    EXPECT_EQ(replyOf([&](auto done) { show.deleteSnapshot("input", "Intro", done); }),
              LocalShow::errorReply);
    ASSERT_TRUE(test::pumpUntil([&] { return lists.getInputSnapshots().size() == 0; }));

    // Without a callback nothing is called.
    show.saveSnapshot("output", "Quiet", {});
    show.loadSnapshot("output", "Quiet", 0.0, {});
    show.deleteSnapshot("output", "Quiet", {});

    juce::StringArray sections;
    show.forEachSnapshotSection([&](const juce::String& section, vt::SnapshotsReader)
                                { sections.add(section); });
    EXPECT_EQ(sections, juce::StringArray({"input", "output", "venue", "immersive"}));
}

TEST(LocalShowSnapshots, FilesChangedOnDiskReachTheListsAndListTimesReachTheFiles)
{
    test::TempFolder temp;
    const auto file = temp.getChildFile("Gala.orvikshow");
    {
        // Saving first gives the show a place on disk; the "snapshots" folder next to its file is
        // where the second show looks.
        test::TestShow first;
        ASSERT_TRUE(first.saveAs(file));
    }
    const auto venueFolder = temp.getChildFile("snapshots/venue");
    test::writeSnapshotFile(venueFolder, "Stage", 2.5);
    // The transition time of -1.0 given to the helper has to appear in the list as 0.
    test::writeSnapshotFile(venueFolder, "Empty", -1.0);

    test::TestShow show(file);
    auto venue = show.getSnapshotsListReader().getVenueSnapshots();
    ASSERT_TRUE(test::pumpUntil([&] { return venue.size() == 2; }));
    // The entry is a handle to the list's data and not a copy of its values, so the checks further
    // down see later changes through it.
    const auto stage = *venue.findFirst(ids::SNAPSHOT::name, "Stage");
    EXPECT_EQ(stage.getTransitionTime(), 2.5f);
    EXPECT_EQ(venue.findFirst(ids::SNAPSHOT::name, "Empty")->getTransitionTime(), 0.0f);

    // Removed on disk.
    ASSERT_TRUE(venueFolder.getChildFile("Empty.xml").deleteFile());
    ASSERT_TRUE(test::pumpUntil([&] { return venue.size() == 1; }));

    // Changed on disk.
    test::writeSnapshotFile(venueFolder, "Stage", 6.0);
    ASSERT_TRUE(test::pumpUntil([&] { return stage.getTransitionTime() == 6.0f; }));

    // Changed in the list: written into the file.
    auto entry = stage;
    entry.setTransitionTime(4.0f, nullptr);
    // The new time reaches the file only after messages have been handled, so the file is parsed
    // again until it holds 4.
    ASSERT_TRUE(test::pumpUntil(
        [&]
        {
            return juce::parseXML(venueFolder.getChildFile("Stage.xml"))
                       ->getDoubleAttribute("transitionTime_s") == 4.0;
        }));
    // Writing the file is itself a change on disk. The value in the list must still be 4
    // afterwards, and the show must not become dirty.
    EXPECT_EQ(stage.getTransitionTime(), 4.0f);
    EXPECT_FALSE(show.isDirty());
}

TEST(LocalShowContracts, TheShowsTreesAreDumpedWhenAContractFailsAndNotAfterTheShowIsGone)
{
    // A failed contract ends the process, so it runs in a child whose log is examined here.
    const auto withShow = test::runInChildProcess(
        []
        {
            test::TestShow show;
            show.getShowReader().setName("Dumped show", nullptr);
            // Fails on purpose: the name was just set to "Dumped show" and so is not empty.
            Expects(show.getShowReader().getName().isEmpty());
        });
    EXPECT_TRUE(withShow.ran);
    int line = 0;
    for (const auto* name : {"Show", "Channels", "Venue", "Immersive", "OSC"})
    {
        // Each search starts at the line where the previous tree was found, so the five dumps have
        // to appear in this order.
        line = withShow.findLine(std::string("--- Begin ValueTree: ") + name + " ---", line);
        EXPECT_GE(line, 0) << name << "\n" << withShow.log;
    }
    EXPECT_GE(withShow.findLine("Dumped show"), 0) << withShow.log;

    const auto afterShow = test::runInChildProcess(
        []
        {
            {
                // The show is gone when this block ends, before the contract fails. Its trees must
                // no longer be registered for the dump by then.
                const test::TestShow show;
            }
            Expects(false);
        });
    ASSERT_TRUE(afterShow.ran);
    // Makes sure the failure was logged at all; otherwise a missing dump would prove nothing.
    // findLine() gives -1 when there is no such line.
    EXPECT_GE(afterShow.findLine("CRITICAL"), 0) << afterShow.log;
    EXPECT_EQ(afterShow.findLine("--- Begin ValueTree: Show ---"), -1) << afterShow.log;
}
