// Saving a local show: where the file and the snapshot folder go, and what a failed save leaves.

#include "show/local/LocalShow.h"
#include "show/support/ShowTestSupport.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <optional>

using namespace selvane;

namespace
{

juce::StringArray namesIn(const vt::SnapshotsReader& list)
{
    juce::StringArray names;
    for (int i = 0; i < list.size(); ++i)
        names.add(list[i].getName());
    return names;
}

/** Saves a snapshot through the show and waits until the list shows it. */
void storeSnapshot(LocalShow& show, const juce::String& section, const juce::String& name)
{
    // The reply is checked right after the call, so the callback has to run before saveSnapshot
    // returns. The assertion ends only this helper; the calling test goes on with its failure
    // recorded.
    juce::String reply;
    show.saveSnapshot(section, name, [&](const juce::String& text) { reply = text; });
    ASSERT_EQ(reply, LocalShow::successReply);
}

// Returns what the callback delivered before save returned. If it has not run by then the optional
// is empty, which equals no SaveResult, so a comparison with one fails.
std::optional<SaveResult> saveOf(LocalShow& show)
{
    std::optional<SaveResult> result;
    show.save([&](SaveResult r) { result = r; });
    return result;
}

/** Files in the folder whose names do not end in the show extension or ".xml". */
juce::StringArray strayFiles(const juce::File& folder)
{
    // Looks only at the folder itself and not below it, so the snapshot folder does not count.
    // Working files left beside the show by a save would appear here.
    juce::StringArray stray;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false))
        if (!file.getFileName().endsWith(LocalShow::fileExtension))
            stray.add(file.getFileName());
    return stray;
}

} // namespace

// Without a file both ways of saving fail, and the show stays changed and keeps its temporary
// folder.
TEST(LocalShowSave, AShowWithoutFileIsNotSavedUntilGivenOne)
{
    test::TestShow show;
    show.getShowReader().setName("Unsaved", nullptr);
    EXPECT_FALSE(show.hasFile());
    EXPECT_EQ(saveOf(show), SaveResult::failure);
    EXPECT_FALSE(show.saveAs({}));
    EXPECT_TRUE(show.isDirty());
    EXPECT_TRUE(show.getSnapshotDirectoryWatcher().isTemporary());

    // An empty callback is fine.
    show.save({});
}

TEST(LocalShowSave, TheFirstSaveNamesTheShowAndMovesItsSnapshotsBesideTheFile)
{
    test::TempFolder temp;
    test::TestShow show;
    // Kept now because the show reports a different folder after the save, and the old one has to
    // be checked for removal.
    const auto temporary = show.getSnapshotDirectory();
    storeSnapshot(show, "input", "Intro");
    storeSnapshot(show, "venue", "Stage");
    // This snapshot is written behind the show's back, so the list learns of it only from the
    // watcher, and the test has to wait.
    test::writeSnapshotFile(temporary.getChildFile("immersive"), "Fly", 2.5);
    ASSERT_TRUE(
        test::pumpUntil([&] { return show.getSnapshotsListReader().getImmersiveSnapshots().size() == 1; }));

    const auto file = temp.getChildFile("shows/Gala.orvikshow");
    // saveAs does not make a missing parent folder; a later test relies on that failure.
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(show.saveAs(file));

    EXPECT_EQ(show.getFile(), file);
    // A show without a name takes the file's name without its extension.
    EXPECT_EQ(show.getShowReader().getName(), "Gala");
    EXPECT_FALSE(show.isDirty());
    EXPECT_TRUE(juce::parseXML(file)->getStringAttribute("name") == "Gala");

    const auto snapshots = file.getSiblingFile("snapshots");
    EXPECT_EQ(show.getSnapshotDirectory(), snapshots);
    EXPECT_FALSE(show.getSnapshotDirectoryWatcher().isTemporary());
    EXPECT_FALSE(temporary.exists());
    EXPECT_TRUE(snapshots.getChildFile("input/Intro.xml").existsAsFile());
    EXPECT_TRUE(snapshots.getChildFile("venue/Stage.xml").existsAsFile());
    // No output snapshot was stored, yet its section folder has to exist in the new place.
    EXPECT_TRUE(snapshots.getChildFile("output").isDirectory());
    EXPECT_TRUE(strayFiles(file.getParentDirectory()).isEmpty())
        << strayFiles(file.getParentDirectory()).joinIntoString(", ");

    // The lists come back from the new folder, with the file's time.
    const auto lists = show.getSnapshotsListReader();
    ASSERT_TRUE(test::pumpUntil([&] { return lists.getImmersiveSnapshots().size() == 1; }));
    EXPECT_EQ(namesIn(lists.getInputSnapshots()), juce::StringArray("Intro"));
    EXPECT_EQ(namesIn(lists.getVenueSnapshots()), juce::StringArray("Stage"));
    EXPECT_EQ(lists.getImmersiveSnapshots()[0].getTransitionTime(), 2.5f);
}

// The snapshot folder already lies beside the file here, so nothing is to be moved or copied and
// the planted snapshot has to survive.
TEST(LocalShowSave, SavingToItsOwnFileWritesOnlyTheFile)
{
    test::TempFolder temp;
    const auto file = temp.getChildFile("Gala.orvikshow");
    {
        test::TestShow first;
        ASSERT_TRUE(first.saveAs(file));
    }

    test::TestShow show(file);
    const auto snapshots = file.getSiblingFile("snapshots");
    EXPECT_EQ(show.getSnapshotDirectory(), snapshots);
    test::writeSnapshotFile(snapshots.getChildFile("input"), "Intro", 1.0);
    // A show just opened from its file needs a change before it is dirty; the same gain later
    // proves that the file was really written.
    show.getChannelsReader().getInputChannels()[0].setGain(-3.0f, nullptr);
    ASSERT_TRUE(show.isDirty());

    EXPECT_EQ(saveOf(show), SaveResult::success);
    EXPECT_FALSE(show.isDirty());
    EXPECT_EQ(show.getFile(), file);
    EXPECT_EQ(show.getSnapshotDirectory(), snapshots);
    EXPECT_EQ(show.getShowReader().getName(), "Gala");
    EXPECT_TRUE(snapshots.getChildFile("input/Intro.xml").existsAsFile());
    EXPECT_TRUE(test::savedText(show).contains("session_snapshot"));
    // A second show reads the file afresh, so the value comes from disk and not from the memory of
    // the show that saved it.
    EXPECT_TRUE(test::TestShow(file).getChannelsReader().getInputChannels()[0].getGain() == -3.0f);
}

TEST(LocalShowSave, ANewNameInTheSameFolderSharesTheSnapshotFolderAndANamedShowKeepsItsName)
{
    test::TempFolder temp;
    const auto first = temp.getChildFile("Gala.orvikshow");
    const auto second = temp.getChildFile("Gala copy.orvikshow");
    test::TestShow show;
    // The show is named before its first save, so neither file name may replace the name.
    show.getShowReader().setName("Gala night", nullptr);
    ASSERT_TRUE(show.saveAs(first));
    storeSnapshot(show, "output", "Loud");
    const auto stored = temp.getChildFile("snapshots/output/Loud.xml");
    const auto text = test::readText(stored);
    // The time is compared along with the text: a file copied onto itself could keep its text and
    // still have been rewritten.
    const auto modified = stored.getLastModificationTime();

    ASSERT_TRUE(show.saveAs(second));
    EXPECT_EQ(show.getFile(), second);
    EXPECT_EQ(show.getShowReader().getName(), "Gala night");
    EXPECT_EQ(show.getSnapshotDirectory(), temp.getChildFile("snapshots"));
    EXPECT_EQ(test::readText(stored), text);
    EXPECT_EQ(stored.getLastModificationTime(), modified);
    EXPECT_TRUE(first.existsAsFile());
    // The folder is the same as before, but the list has to hold the snapshot after the save as
    // well.
    ASSERT_TRUE(
        test::pumpUntil([&] { return show.getSnapshotsListReader().getOutputSnapshots().size() == 1; }));
}

TEST(LocalShowSave, AFileThatCannotBeWrittenChangesNothingButTheName)
{
    test::TempFolder temp;
    test::TestShow show;
    show.getVenueReader().setName("Hall", nullptr);
    const auto temporary = show.getSnapshotDirectory();

    const auto folder = temp.getChildFile("Folder.orvikshow");
    folder.createDirectory();
    // Two ways for the write to fail: the parent folder is missing, or a folder already has the
    // file's name. The same show is used for both, so the first failure must leave it fit for
    // another attempt.
    for (const auto& target : {temp.getChildFile("missing/Gala.orvikshow"), folder})
    {
        const test::LogSince log;
        EXPECT_FALSE(show.saveAs(target)) << target.getFullPathName();
        EXPECT_TRUE(test::hasErrorLineWith(log.text(), "Failed to write show file")) << log.text();
        EXPECT_FALSE(show.hasFile());
        EXPECT_EQ(show.getSnapshotDirectory(), temporary);
        EXPECT_TRUE(show.isDirty());
    }
    EXPECT_TRUE(folder.isDirectory());
    // The name a move gives an unnamed show stays.
    EXPECT_EQ(show.getShowReader().getName(), "Gala");
}

TEST(LocalShowSave, AFailedSaveLeavesThePreviousFileWhole)
{
    test::TempFolder temp;
    const auto file = temp.getChildFile("Gala.orvikshow");
    test::TestShow show;
    ASSERT_TRUE(show.saveAs(file));
    const auto before = test::savedText(show);

    // The snapshot folder cannot be made where the next file would go: the save to that
    // file fails without writing it, and the show keeps its own file and folder.
    show.getShowReader().setName("Changed", nullptr);
    const auto elsewhere = temp.getChildFile("other/Gala.orvikshow");
    elsewhere.getParentDirectory().createDirectory();
    // An ordinary file takes the name "snapshots", so no folder can be made there. That the show
    // file is missing afterwards shows that the folder comes first and the file second.
    elsewhere.getSiblingFile("snapshots").create();
    EXPECT_FALSE(show.saveAs(elsewhere));
    EXPECT_FALSE(elsewhere.exists());
    EXPECT_EQ(show.getFile(), file);
    EXPECT_EQ(test::readText(file), before);
    EXPECT_TRUE(strayFiles(temp.getFile()).isEmpty());
}

// The temporary folder holds the only copy of the snapshots until the save has worked, so it may
// be removed only after a complete copy.
TEST(LocalShowSave, TheTemporaryFolderStaysWhenItsCopyFails)
{
    test::TempFolder temp;
    test::TestShow show;
    storeSnapshot(show, "input", "Intro");
    const auto temporary = show.getSnapshotDirectory();

    struct Case
    {
        const char* label;
        juce::String blocker; ///< a file in the way of the copy, relative to the show's folder
    };
    // The obstacle moves one level deeper each time. The last one makes Intro.xml a folder with a
    // file "x" in it, just where the snapshot file has to go.
    for (const auto& c : {Case{"the snapshot folder is a file", "snapshots"},
                          Case{"a section folder is a file", "snapshots/input"},
                          Case{"a snapshot file is a folder", "snapshots/input/Intro.xml/x"}})
    {
        // Each round gets a fresh target, so parts copied in one case cannot affect the next.
        const test::TempFolder target;
        const auto blocker = target.getChildFile(c.blocker);
        blocker.getParentDirectory().createDirectory();
        blocker.create();

        const test::LogSince log;
        const auto file = target.getChildFile("Gala.orvikshow");
        EXPECT_FALSE(show.saveAs(file)) << c.label;
        EXPECT_TRUE(test::hasErrorLineWith(log.text(), "Failed to copy the snapshot folder"))
            << c.label << log.text();
        EXPECT_FALSE(show.hasFile()) << c.label;
        EXPECT_EQ(show.getSnapshotDirectory(), temporary) << c.label;
        EXPECT_TRUE(show.getSnapshotDirectoryWatcher().isTemporary()) << c.label;
        EXPECT_TRUE(temporary.getChildFile("input/Intro.xml").existsAsFile()) << c.label;
        EXPECT_TRUE(show.isDirty()) << c.label;
    }

    // Once the way is clear the save goes through.
    const test::TempFolder target;
    // The same show is saved after three failures, which shows that they left it usable; only now
    // does the temporary folder go.
    ASSERT_TRUE(show.saveAs(target.getChildFile("Gala.orvikshow")));
    EXPECT_FALSE(temporary.exists());
    EXPECT_TRUE(target.getChildFile("snapshots/input/Intro.xml").existsAsFile());
}

TEST(LocalShowSave, TheTemporaryFolderGoesWithTheShowARealOneStays)
{
    test::TempFolder temp;
    // Declared outside the block, so the path is still known once the show is gone.
    juce::File temporary;
    {
        const test::TestShow show;
        temporary = show.getSnapshotDirectory();
        EXPECT_TRUE(temporary.getFileName().startsWith("temp_"));
        EXPECT_TRUE(temporary.getChildFile("immersive").isDirectory());
    }
    EXPECT_FALSE(temporary.exists());

    const auto file = temp.getChildFile("Gala.orvikshow");
    {
        // The show ends after moving to a real folder, so its destructor must no longer treat the
        // folder as temporary and delete it.
        test::TestShow show;
        ASSERT_TRUE(show.saveAs(file));
    }
    EXPECT_TRUE(temp.getChildFile("snapshots/input").isDirectory());
}
