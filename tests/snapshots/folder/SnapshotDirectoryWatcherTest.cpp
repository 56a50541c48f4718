#include "snapshots/folder/SnapshotDirectoryWatcher.h"

#include "snapshots/support/SnapshotTestSupport.h"
#include "support/Pump.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sys/stat.h>

using namespace selvane;

namespace
{
const juce::StringArray sections{"input", "output", "venue", "immersive"};

/** The name and time of each entry of a list, in list order. */
std::vector<std::pair<juce::String, float>> entriesOf(const vt::SnapshotsReader& list)
{
    std::vector<std::pair<juce::String, float>> entries;
    for (int i = 0; i < list.size(); ++i)
        entries.emplace_back(list[i].getName(), list[i].getTransitionTime());
    return entries;
}

using Entries = std::vector<std::pair<juce::String, float>>;

/** A watcher over a snapshot folder in a temporary folder, with helpers to write files. */
class Watcher : public ::testing::Test
{
protected:
    Watcher() { watcher.setDirectory(folder); }

    juce::File fileOf(const juce::String& section, const juce::String& name) const
    {
        return folder.getChildFile(section).getChildFile(name + ".xml");
    }

    /** A snapshot file whose root carries the time (none when empty). */
    juce::File write(const juce::String& section, const juce::String& name,
                     std::optional<juce::String> time = std::nullopt) const
    {
        juce::String text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<snapshotFile type=\"selvane-snapshot\" "
            "version=\"1\" name=\"" +
            section + "\"";
        if (time.has_value())
            text << " transitionTime_s=\"" << *time << "\"";
        text << "><data>AAAA</data></snapshotFile>\r\n";
        const auto file = fileOf(section, name);
        EXPECT_TRUE(file.replaceWithText(text, false, false, nullptr));
        return file;
    }

    /** The "transitionTime_s" of the file's root, or nothing. */
    std::optional<double> timeInFile(const juce::String& section, const juce::String& name) const
    {
        const auto xml = juce::parseXML(fileOf(section, name));
        if (xml == nullptr || !xml->hasAttribute("transitionTime_s"))
            return std::nullopt;
        return xml->getDoubleAttribute("transitionTime_s");
    }

    vt::SnapshotsReader input() const { return list.getInputSnapshots(); }

    test::TempFolder temp;
    juce::File folder = temp.getChildFile("show/snapshots");
    vt::SnapshotsListReader list;
    SnapshotDirectoryWatcher watcher{list};
};

} // namespace

TEST(SnapshotDirectoryWatcherFolders, MakesTheFourSectionFoldersAndKeepsWhatIsThere)
{
    test::TempFolder temp;
    const auto folder = temp.getChildFile("show/snapshots");
    const auto kept = folder.getChildFile("venue/Stage.xml");
    kept.create();

    SnapshotDirectoryWatcher watcher;
    watcher.setDirectory(folder);

    EXPECT_EQ(watcher.getDirectory(), folder);
    EXPECT_FALSE(watcher.isTemporary());
    for (const auto& section : sections)
    {
        EXPECT_EQ(watcher.getSectionDirectory(section), folder.getChildFile(section));
        EXPECT_TRUE(folder.getChildFile(section).isDirectory()) << section;
    }
    EXPECT_TRUE(kept.existsAsFile());
}

TEST(SnapshotDirectoryWatcherFolders, ATemporaryFolderLivesUntilTheWatcherLetsItGoARealOneIsNeverDeleted)
{
    test::TempFolder temp;
    juce::File firstTemporary;
    {
        SnapshotDirectoryWatcher first;
        SnapshotDirectoryWatcher second;
        first.setDirectory({});
        second.setDirectory({});

        for (const auto* watcher : {&first, &second})
        {
            const auto& folder = watcher->getDirectory();
            EXPECT_TRUE(watcher->isTemporary());
            EXPECT_EQ(folder.getParentDirectory(), juce::File::getSpecialLocation(juce::File::tempDirectory));
            EXPECT_TRUE(folder.getFileName().startsWith("temp_")) << folder.getFullPathName();
            for (const auto& section : sections)
                EXPECT_TRUE(watcher->getSectionDirectory(section).isDirectory()) << section;
        }
        EXPECT_NE(first.getDirectory(), second.getDirectory());

        // Pointed elsewhere: the temporary folder goes with its content.
        firstTemporary = first.getDirectory();
        firstTemporary.getChildFile("input/Intro.xml").create();
        first.setDirectory(temp.getChildFile("real"));
        EXPECT_FALSE(firstTemporary.exists());
        EXPECT_FALSE(first.isTemporary());

        // Destroyed: the second one's folder goes too; the real folder stays.
        firstTemporary = second.getDirectory();
    }
    EXPECT_FALSE(firstTemporary.exists());
    EXPECT_TRUE(temp.getChildFile("real/input").isDirectory());
}

TEST(SnapshotDirectoryWatcherFolders, NamesNoFolderWithoutASnapshotFolderOrForOtherText)
{
    SnapshotDirectoryWatcher watcher;
    // Before any folder: never "/input", which juce::File().getChildFile would give.
    EXPECT_EQ(watcher.getSectionDirectory("input"), juce::File());

    test::TempFolder temp;
    watcher.setDirectory(temp.getFile());
    for (const auto* text : {"Input", "..", "../input", "/input", "~", "", "snapshots"})
        EXPECT_EQ(watcher.getSectionDirectory(text), juce::File()) << text;
}

TEST(SnapshotDirectoryWatcherFolders, AFolderThatCannotBeMadeIsLoggedAndListsNothing)
{
    test::TempFolder temp;
    const auto file = temp.getChildFile("taken");
    file.create();

    const test::LogSince log;
    vt::SnapshotsListReader list;
    SnapshotDirectoryWatcher watcher{list};
    watcher.setDirectory(file);
    EXPECT_TRUE(log.contains("Failed to create snapshot folder " + file.getFullPathName().toStdString()))
        << log.text();
    EXPECT_FALSE(watcher.getSectionDirectory("input").exists());
    watcher.scanNow();
    EXPECT_EQ(list.getInputSnapshots().size(), 0);
}

TEST_F(Watcher, TheTimerFillsTheListsFromTheFolderAndFollowsFilesAddedAndRemoved)
{
    write("input", "Intro", "2.5");
    write("output", "Loud");
    write("venue", "Stage", "1");
    write("immersive", "Fly", "0.25");
    // Right after setDirectory the lists are empty until the first scan.
    watcher.setDirectory(folder);
    EXPECT_EQ(input().size(), 0);

    ASSERT_TRUE(test::pumpUntil([&] { return list.getImmersiveSnapshots().size() == 1; }));
    EXPECT_EQ(entriesOf(input()), (Entries{{"Intro", 2.5f}}));
    EXPECT_EQ(entriesOf(list.getOutputSnapshots()), (Entries{{"Loud", 0.0f}}));
    EXPECT_EQ(entriesOf(list.getVenueSnapshots()), (Entries{{"Stage", 1.0f}}));
    EXPECT_EQ(entriesOf(list.getImmersiveSnapshots()), (Entries{{"Fly", 0.25f}}));
    const auto introUuid = input()[0].getUuid();
    EXPECT_FALSE(introUuid.isNull());

    write("input", "Verse", "3");
    ASSERT_TRUE(test::pumpUntil([&] { return input().size() == 2; }));
    EXPECT_EQ(entriesOf(input()), (Entries{{"Intro", 2.5f}, {"Verse", 3.0f}}));
    EXPECT_EQ(input()[0].getUuid(), introUuid);

    ASSERT_TRUE(fileOf("input", "Intro").deleteFile());
    ASSERT_TRUE(test::pumpUntil([&] { return input().size() == 1; }));
    EXPECT_EQ(entriesOf(input()), (Entries{{"Verse", 3.0f}}));

    // Changed on disk: the list takes the file's time.
    write("input", "Verse", "6");
    ASSERT_TRUE(test::pumpUntil([&] { return input()[0].getTransitionTime() == 6.0f; }));
}

TEST_F(Watcher, ListsOnlyReadableXmlFiles)
{
    write("input", "Good", "1");
    fileOf("input", "NoXml").replaceWithText("not xml at all");
    folder.getChildFile("input/Notes.txt").replaceWithText("<snapshotFile/>");
    folder.getChildFile("input/Upper.XML").replaceWithText("<snapshotFile/>");
    folder.getChildFile("input/Folder.xml").createDirectory();
    // Hidden names are names too: the hub may store a snapshot called ".hidden".
    folder.getChildFile("input/.hidden.xml").replaceWithText("<snapshotFile/>");
    // A pipe would block the reader for ever.
    ASSERT_EQ(::mkfifo(fileOf("input", "Pipe").getFullPathName().toRawUTF8(), 0600), 0);
    // Hostile times never reach the list.
    write("input", "NotANumber", "nan");
    write("input", "Huge", "1e300");
    write("input", "Text", "soon");

    watcher.scanNow();
    EXPECT_EQ(
        entriesOf(input()),
        (Entries{{".hidden", 0.0f}, {"Good", 1.0f}, {"Huge", 0.0f}, {"NotANumber", 0.0f}, {"Text", 0.0f}}));
}

TEST_F(Watcher, AChangedTimeInTheListIsWrittenIntoTheFileOtherwiseTheFileWins)
{
    write("input", "Intro", "2.5");
    write("input", "Verse");
    watcher.scanNow();
    ASSERT_EQ(input().size(), 2);
    auto intro = input()[0];
    auto verse = input()[1];

    // The list changed: the file is rewritten, the rest of it kept.
    intro.setTransitionTime(4.0f, nullptr);
    watcher.scanNow();
    EXPECT_EQ(timeInFile("input", "Intro"), 4.0);
    EXPECT_TRUE(test::readText(fileOf("input", "Intro")).contains("<data>AAAA</data>"));
    EXPECT_EQ(intro.getTransitionTime(), 4.0f);

    // The file changed and the list did not: the list follows.
    write("input", "Intro", "6");
    watcher.scanNow();
    EXPECT_EQ(intro.getTransitionTime(), 6.0f);
    EXPECT_EQ(timeInFile("input", "Intro"), 6.0);

    // Both changed: the list wins. A file without the attribute gets it.
    write("input", "Intro", "7");
    intro.setTransitionTime(8.0f, nullptr);
    verse.setTransitionTime(1.5f, nullptr);
    watcher.scanNow();
    EXPECT_EQ(timeInFile("input", "Intro"), 8.0);
    EXPECT_EQ(timeInFile("input", "Verse"), 1.5);

    // Once written, the change is no longer pending: a later edit of the file wins again.
    write("input", "Verse", "9");
    watcher.scanNow();
    EXPECT_EQ(verse.getTransitionTime(), 9.0f);
}

TEST_F(Watcher, AFileThatCannotTakeTheListsTimeGivesItsOwn)
{
    // The outer element parses, the whole document does not.
    fileOf("input", "Broken").replaceWithText("<snapshotFile transitionTime_s=\"3\"><data>AAAA</data>");
    watcher.scanNow();
    ASSERT_EQ(entriesOf(input()), (Entries{{"Broken", 3.0f}}));

    const auto before = test::readText(fileOf("input", "Broken"));
    input()[0].setTransitionTime(5.0f, nullptr);
    watcher.scanNow();
    EXPECT_EQ(input()[0].getTransitionTime(), 3.0f);
    EXPECT_EQ(test::readText(fileOf("input", "Broken")), before);
}

TEST_F(Watcher, NamesMatchWithLetterCaseSoNoEntryGoesStale)
{
    write("input", "Intro", "2");
    watcher.scanNow();
    ASSERT_EQ(entriesOf(input()), (Entries{{"Intro", 2.0f}}));

    // Renamed on disk, only the letter case changes: one entry, under the new name.
    ASSERT_TRUE(fileOf("input", "Intro").moveFileTo(fileOf("input", "intro")));
    watcher.scanNow();
    EXPECT_EQ(entriesOf(input()), (Entries{{"intro", 2.0f}}));

    // Two files that differ only in letter case are two snapshots.
    write("input", "INTRO", "3");
    watcher.scanNow();
    EXPECT_EQ(entriesOf(input()), (Entries{{"intro", 2.0f}, {"INTRO", 3.0f}}));
}

TEST_F(Watcher, TheListCannotClaimSnapshotsTheFolderDoesNotHold)
{
    write("input", "Intro", "2");
    watcher.scanNow();
    auto snapshots = input();

    // Added without a file, added twice, renamed: undone at the next scan.
    snapshots.add({juce::Uuid(), "Ghost", 1.0f});
    snapshots.add({juce::Uuid(), "Intro", 5.0f});
    snapshots.add({juce::Uuid(), "intro", 5.0f});
    watcher.scanNow();
    EXPECT_EQ(entriesOf(input()), (Entries{{"Intro", 2.0f}}));

    snapshots[0].getValueTree().setProperty(ids::SNAPSHOT::name, "Renamed", nullptr);
    watcher.scanNow();
    EXPECT_EQ(entriesOf(input()), (Entries{{"Intro", 2.0f}}));
    EXPECT_FALSE(fileOf("input", "Renamed").exists());
}

TEST_F(Watcher, ASectionFolderThatGoesEmptiesItsListUntilTheFolderIsSetAgain)
{
    write("venue", "Stage", "1");
    write("input", "Intro", "1");
    watcher.scanNow();
    ASSERT_EQ(list.getVenueSnapshots().size(), 1);

    ASSERT_TRUE(folder.getChildFile("venue").deleteRecursively());
    watcher.scanNow();
    EXPECT_EQ(list.getVenueSnapshots().size(), 0);
    EXPECT_EQ(input().size(), 1);
    watcher.scanNow();
    EXPECT_FALSE(folder.getChildFile("venue").exists());

    list.setLastLoadedInputSnapshot("Intro", nullptr);
    const auto uuid = input()[0].getUuid();
    watcher.setDirectory(folder);
    EXPECT_TRUE(folder.getChildFile("venue").isDirectory());
    EXPECT_EQ(input().size(), 0);
    watcher.scanNow();
    ASSERT_EQ(input().size(), 1);
    EXPECT_NE(input()[0].getUuid(), uuid);
    EXPECT_EQ(list.getLastLoadedInputSnapshot(), "Intro");
}
