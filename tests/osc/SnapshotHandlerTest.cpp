/*
 * Saves and loads snapshots by OSC, first with packets sent to a show's main port and then by
 * calling a handler directly. handle only decides whether a message is consumed and queues the
 * command; timerCallback carries out a limited number of commands per tick. The port tests
 * therefore poll with pumpUntil until a file or a value appears, while the direct tests stop the
 * timer and call timerCallback themselves where they need a tick. Each section has its own folder
 * and its own record of the snapshot last loaded.
 */
#include "osc/handlers/snapshots/SnapshotHandler.h"
#include "osc/support/LocalOscShow.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;
using namespace selvane::test::oscwire;
using namespace selvane::test::oscargs;

namespace
{

class SnapshotsOverTheMainPort : public MainPortTest
{
protected:
    // The immersive tests need a source whose values can be saved and recalled. The show comes
    // from the base class, so it is complete before this body runs.
    SnapshotsOverTheMainPort() { source = show.addSource("Voice", 4); }

    /** Saves the section's state as `name` over OSC and waits for the file. */
    void save(const std::string& section, const std::string& name)
    {
        send("/selvane/" + section + "/snapshot/save", {str(name)});
        // The callers change the state right after saving. Without this wait the save could run
        // late and store the changed value.
        ASSERT_TRUE(pumpUntil([&] { return show.hub.getSnapshotFile(section, name).existsAsFile(); }));
    }

    juce::File sectionFolder(const juce::String& section) const
    {
        return show.watcher.getSectionDirectory(section);
    }

    vt::SnapshotsListReader list() const { return show.show.getSnapshotsListReader(); }

    vt::immersive::SourceReader source;
};

} // namespace

TEST_F(SnapshotsOverTheMainPort, SaveChangeAndLoadRestoreEachSectionAndRecordTheName)
{
    auto input = show.channels().getInputChannels()[0];
    input.setGain(-5.0f, nullptr);
    save("input", "S1");
    // The value is moved away from the saved one before the load, so the poll below can succeed
    // only once the load has written -5 back.
    input.setGain(-30.0f, nullptr);
    send("/selvane/input/snapshot/load", {str("S1")});
    EXPECT_TRUE(pumpUntil([&] { return input.getGain() == -5.0f; }));
    // There is no further wait here: the name has to be recorded by the time the restored value
    // can be seen.
    EXPECT_EQ(list().getLastLoadedInputSnapshot(), "S1");

    auto output = show.channels().getOutputChannels()[1];
    output.setGain(-2.0f, nullptr);
    // The name S1 is used again in each section. In a shared folder these saves would replace one
    // another.
    save("output", "S1");
    output.setGain(6.0f, nullptr);
    send("/selvane/output/snapshot/load", {str("S1")});
    EXPECT_TRUE(pumpUntil([&] { return output.getGain() == -2.0f; }));
    EXPECT_EQ(list().getLastLoadedOutputSnapshot(), "S1");

    auto boundaries = show.show.getVenueReader().getBoundaries();
    const BoundingBox stored{{-8.0f, -4.0f, 0.0f}, {8.0f, 4.0f, 3.0f}};
    boundaries.setBounds(stored, nullptr);
    save("venue", "S1");
    boundaries.setBounds({{-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, nullptr);
    send("/selvane/venue/snapshot/load", {str("S1")});
    EXPECT_TRUE(pumpUntil([&] { return boundaries.getBounds() == stored; }));
    EXPECT_EQ(list().getLastLoadedVenueSnapshot(), "S1");

    source.setX(1.0f, nullptr);
    save("immersive", "S1");
    source.setX(4.0f, nullptr);
    send("/selvane/immersive/snapshot/load", {str("S1")});
    EXPECT_TRUE(pumpUntil([&] { return source.getX() == 1.0f; }));
    EXPECT_EQ(list().getLastLoadedImmersiveSnapshot(), "S1");

    // Each section reads its own folder.
    EXPECT_TRUE(sectionFolder("input").getChildFile("S1.xml").existsAsFile());
    EXPECT_TRUE(sectionFolder("immersive").getChildFile("S1.xml").existsAsFile());
}

TEST_F(SnapshotsOverTheMainPort, ALoadAndASaveWithinOnePeriodRunInThatOrder)
{
    // The gain, unlike positions and sizes, is recalled at once.
    source.setGain(-1.0f, nullptr);
    save("immersive", "First");
    source.setGain(-5.0f, nullptr);

    // One bundle brings both commands in a single packet, the load first. If the save ran first,
    // Second would hold the gain of -5 instead of the -1 recalled from First.
    ASSERT_TRUE(sender.send(port, bundle({message("/selvane/immersive/snapshot/load", {str("First")}),
                                          message("/selvane/immersive/snapshot/save", {str("Second")})})));
    ASSERT_TRUE(pumpUntil([&] { return show.hub.getSnapshotFile("immersive", "Second").existsAsFile(); }));
    EXPECT_EQ(source.getGain(), -1.0f);

    // A third value, unlike -1 and -5, so that the gain after the next load can only come from the
    // file Second.
    source.setGain(-9.0f, nullptr);
    send("/selvane/immersive/snapshot/load", {str("Second")});
    EXPECT_TRUE(pumpUntil([&] { return source.getGain() == -1.0f; }))
        << "Second was saved after First was loaded";
    EXPECT_EQ(list().getLastLoadedImmersiveSnapshot(), "Second");
}

TEST_F(SnapshotsOverTheMainPort, ATransitionTimeFromTheMessageGlidesTheSources)
{
    source.setX(0.0f, nullptr);
    save("immersive", "Glide");
    source.setX(8.0f, nullptr);

    send("/selvane/immersive/snapshot/load", {str("Glide"), f32(60.0f)});
    // The two checks bracket the glide: below 8 it has begun, and above 0 it has not jumped to the
    // saved position.
    ASSERT_TRUE(pumpUntil([&] { return source.getX() < 8.0f; }));
    EXPECT_GT(source.getX(), 0.0f) << "on its way over 60 s";

    // A text in second place is no time, yet the load still runs. It arrives during the 60 s glide
    // and has to take its place, setting x straight to 0.
    send("/selvane/immersive/snapshot/load", {str("Glide"), str("fast")});
    EXPECT_TRUE(pumpUntil([&] { return source.getX() == 0.0f; }))
        << "no time given: the file's (none) applies";
}

TEST_F(SnapshotsOverTheMainPort, ALoadOfAMissingSnapshotChangesNothing)
{
    LogSince log;
    const auto before = fullText(show.channels().getValueTree());
    send("/selvane/input/snapshot/load", {str("Missing")});
    // The log line is the sign that the command has run. Comparing the tree earlier would succeed
    // merely because nothing had happened yet.
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Snapshot file does not exist"); }));
    EXPECT_TRUE(log.contains("input/Missing.xml"));
    EXPECT_EQ(fullText(show.channels().getValueTree()), before);
    EXPECT_EQ(list().getLastLoadedInputSnapshot(), "");
}

TEST(SnapshotHandler, OnlyLoadAndSaveOfTheRightShapeAreConsumed)
{
    LocalOscShow show;
    osc::SnapshotHandler handler(show.hub, "input");
    // Without the timer no queued command runs by itself, and only the return values count here.
    handler.stopTimer();

    // A load needs a text first and tolerates whatever follows it, whereas a save takes exactly
    // one text.
    EXPECT_TRUE(handler.handle("/load", oscMessage({s("A")})));
    EXPECT_TRUE(handler.handle("/load", oscMessage({s("A"), f(2.5f)})));
    EXPECT_TRUE(handler.handle("/load", oscMessage({s("A"), i(3)})));
    EXPECT_TRUE(handler.handle("/load", oscMessage({s("A"), s("fast"), s("more")})));
    EXPECT_TRUE(handler.handle("/save", oscMessage({s("A")})));
    EXPECT_FALSE(handler.handle("/load", oscMessage({})));
    EXPECT_FALSE(handler.handle("/load", oscMessage({i(3)})));
    EXPECT_FALSE(handler.handle("/save", oscMessage({s("A"), s("B")})));
    EXPECT_FALSE(handler.handle("/save", oscMessage({f(1.0f)})));
    EXPECT_FALSE(handler.handle("/save", oscMessage({})));
    // The address is compared exactly, including case, and nothing may follow the command.
    EXPECT_FALSE(handler.handle("/Load", oscMessage({s("A")})));
    EXPECT_FALSE(handler.handle("/load/more", oscMessage({s("A")})));
    EXPECT_FALSE(handler.handle("", oscMessage({s("A")})));
}

TEST(SnapshotHandler, NamesThatAreNoFileNamesAreSkippedWithoutTouchingAFile)
{
    LocalOscShow show;
    osc::SnapshotHandler handler(show.hub, "input");
    handler.stopTimer();
    const auto snapshots = show.folder.getChildFile("snapshots");
    // The search is recursive and counts folders too, so a folder "a" made for "a/b" would show up
    // as well as a stray file.
    const auto filesBefore = snapshots.findChildFiles(juce::File::findFilesAndDirectories, true).size();

    LogSince log;
    for (const char* name : {"../escape", "a/b", "..", "", "  ", "C:x", "~home", "NUL", "trailing."})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(handler.handle("/save", oscMessage({s(name)})));
        EXPECT_TRUE(handler.handle("/load", oscMessage({s(name)})));
        // Running a tick for each name gives anything that was queued its chance to act; otherwise
        // the unchanged file count would prove nothing.
        handler.timerCallback();
    }
    EXPECT_EQ(snapshots.findChildFiles(juce::File::findFilesAndDirectories, true).size(), filesBefore);
    // Looks one level higher, for files that a name might have placed beside the snapshots folder.
    EXPECT_EQ(show.folder.getFile().findChildFiles(juce::File::findFiles, false).size(), 0);
    EXPECT_FALSE(log.contains("Snapshot file does not exist")) << "no path was formed";
    EXPECT_EQ(show.show.getSnapshotsListReader().getLastLoadedInputSnapshot(), "");
}

TEST(SnapshotHandler, AFloodOfCommandsIsSpreadOverTicks)
{
    LocalOscShow show;
    osc::SnapshotHandler handler(show.hub, "output");
    handler.stopTimer();
    // Two full ticks and three commands more, so the third tick has a remainder to finish.
    const auto total = osc::SnapshotHandler::maxCommandsPerTick * 2 + 3;
    // Each save has its own name and so makes its own file, which lets the number of files stand
    // for the number of commands carried out.
    for (std::size_t n = 0; n < total; ++n)
        EXPECT_TRUE(handler.handle("/save", oscMessage({s(("N" + std::to_string(n)).c_str())})));

    const auto folder = show.watcher.getSectionDirectory("output");
    const auto count = [&]
    { return static_cast<std::size_t>(folder.getNumberOfChildFiles(juce::File::findFiles, "*.xml")); };
    handler.timerCallback();
    EXPECT_EQ(count(), osc::SnapshotHandler::maxCommandsPerTick);
    handler.timerCallback();
    handler.timerCallback();
    EXPECT_EQ(count(), total);
    // The last command's file exists, so the flood was delayed and not cut off at its end.
    EXPECT_TRUE(folder.getChildFile("N" + juce::String(static_cast<int>(total) - 1) + ".xml").existsAsFile());
}
