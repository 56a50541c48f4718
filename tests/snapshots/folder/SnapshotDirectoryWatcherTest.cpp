/*
 * Checks how SnapshotDirectoryWatcher prepares the folder that snapshots live in. setDirectory
 * takes a folder, or an empty file for a new show, and makes one subfolder per section.
 * getSectionDirectory then maps an exact section name to its path and other text to an empty file,
 * which is also its answer before any folder is set.
 */
#include "snapshots/folder/SnapshotDirectoryWatcher.h"

#include "snapshots/support/SnapshotTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace selvane;

namespace
{
const juce::StringArray sections{"input", "output", "venue", "immersive"};
} // namespace

TEST(SnapshotDirectoryWatcher, MakesTheFourSectionFoldersAndKeepsWhatIsThere)
{
    test::TempFolder temp;
    const auto folder = temp.getChildFile("show/snapshots");
    const auto kept = folder.getChildFile("venue/Stage.xml");
    // create also makes the missing parent folders, so venue exists before the watcher runs while
    // the other three do not.
    kept.create();

    SnapshotDirectoryWatcher watcher;
    watcher.setDirectory(folder);

    EXPECT_EQ(watcher.getDirectory(), folder);
    for (const auto& section : sections)
    {
        EXPECT_EQ(watcher.getSectionDirectory(section), folder.getChildFile(section));
        EXPECT_TRUE(folder.getChildFile(section).isDirectory()) << section;
    }
    EXPECT_TRUE(kept.existsAsFile());
}

TEST(SnapshotDirectoryWatcher, ANewShowGetsANewTemporaryFolder)
{
    SnapshotDirectoryWatcher first;
    SnapshotDirectoryWatcher second;
    first.setDirectory({});
    second.setDirectory({});

    for (const auto* watcher : {&first, &second})
    {
        const auto& folder = watcher->getDirectory();
        EXPECT_EQ(folder.getParentDirectory(), juce::File::getSpecialLocation(juce::File::tempDirectory));
        EXPECT_TRUE(folder.getFileName().startsWith("temp_")) << folder.getFullPathName();
        for (const auto& section : sections)
            EXPECT_TRUE(watcher->getSectionDirectory(section).isDirectory()) << section;
    }
    EXPECT_NE(first.getDirectory(), second.getDirectory());

    // No TempFolder owns these two, so the test removes them itself. The checks above are EXPECTs,
    // so a failed one still gets here.
    first.getDirectory().deleteRecursively();
    second.getDirectory().deleteRecursively();
}

TEST(SnapshotDirectoryWatcher, NamesNoFolderWithoutASnapshotFolderOrForOtherText)
{
    SnapshotDirectoryWatcher watcher;
    // Before any folder: never "/input", which juce::File().getChildFile would give.
    EXPECT_EQ(watcher.getSectionDirectory("input"), juce::File());

    test::TempFolder temp;
    watcher.setDirectory(temp.getFile());
    // A folder is set by now, so an empty answer is due to the text: wrong case, steps upwards,
    // absolute and home paths, and the empty name, which could otherwise mean the snapshot folder
    // itself.
    for (const auto* text : {"Input", "..", "../input", "/input", "~", "", "snapshots"})
        EXPECT_EQ(watcher.getSectionDirectory(text), juce::File()) << text;
}

TEST(SnapshotDirectoryWatcher, AFolderThatCannotBeMadeIsLogged)
{
    test::TempFolder temp;
    const auto file = temp.getChildFile("taken");
    // A plain file takes the name, so no folder can be made there.
    file.create();

    const test::LogSince log;
    SnapshotDirectoryWatcher watcher;
    watcher.setDirectory(file);
    EXPECT_TRUE(log.contains("Failed to create snapshot folder " + file.getFullPathName().toStdString()))
        << log.text();
    EXPECT_FALSE(watcher.getSectionDirectory("input").exists());
}
