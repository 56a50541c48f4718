// Saving a show whose snapshot folder holds files and folders named so that JUCE would read
// them as paths elsewhere ("~" is a home folder): they are left out, never written elsewhere.

#include "show/local/LocalShow.h"
#include "show/support/ShowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace selvane;

namespace
{

/** Every file and folder below `root`, as paths relative to it. */
juce::StringArray everythingBelow(const juce::File& root)
{
    // Used for lists before and after a save. Sorting makes them comparable, since the order in
    // which a folder is read is not fixed.
    juce::StringArray paths;
    for (const auto& entry :
         juce::RangedDirectoryIterator(root, true, "*", juce::File::findFilesAndDirectories))
        paths.add(entry.getFile().getRelativePathFrom(root));
    paths.sort(false);
    return paths;
}

/** Sets an environment variable for the scope and puts the old value back. */
class ScopedEnvironment
{
public:
    // Only the pointer to the name is kept, so it should be a string literal or something that
    // outlives the object.
    ScopedEnvironment(const char* nameToUse, const juce::String& value)
        : name(nameToUse)
    {
        // The old value is copied into a string at once, because setenv may invalidate what getenv
        // returned.
        if (const char* old = std::getenv(name))
            previous = old;
        setenv(name, value.toRawUTF8(), 1);
    }
    // A variable that was not set before is removed again; setting it to an empty text would not
    // be the same state.
    ~ScopedEnvironment()
    {
        if (previous.has_value())
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }
    // A copy would put the old value back a second time, perhaps in the middle of another scope.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

/** Makes `folder` the working folder for the scope. */
class ScopedWorkingFolder
{
public:
    // `previous` is initialised before the body changes the folder, so it holds the old one. The
    // working folder belongs to the whole process, so such scopes have to nest.
    explicit ScopedWorkingFolder(const juce::File& folder)
        : previous(juce::File::getCurrentWorkingDirectory())
    {
        EXPECT_TRUE(folder.setAsCurrentWorkingDirectory());
    }
    ~ScopedWorkingFolder() { previous.setAsCurrentWorkingDirectory(); }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    juce::File previous;
};

} // namespace

// Plants files with such names in the folder of a saved show, saves the show elsewhere and
// compares the whole tree before and after.
TEST(LocalShowSave, SnapshotNamesThatWouldLeaveTheFolderAreLeftOutOfSaveAs)
{
    const test::TempFolder root;
    const auto home = root.getChildFile("home");
    const auto work = root.getChildFile("work");
    ASSERT_TRUE(home.createDirectory());
    ASSERT_TRUE(work.createDirectory());
    ASSERT_TRUE(home.getChildFile("mine.txt").replaceWithText("the user's own"));
    const ScopedEnvironment homeVariable("HOME", home.getFullPathName());
    // Declared after `root`, so it is destroyed first and the process has left the folder by the
    // time the temporary tree goes. A name wrongly resolved against the working folder would land
    // in `work`.
    const ScopedWorkingFolder workingFolder(work);

    const auto oldFile = root.getChildFile("old/Gala.orvikshow");
    ASSERT_TRUE(oldFile.getParentDirectory().createDirectory());
    {
        test::TestShow show;
        ASSERT_TRUE(show.saveAs(oldFile));
    }
    const auto oldSnapshots = oldFile.getSiblingFile("snapshots");
    const juce::StringArray good{"input/Intro.xml", "venue/Hall.xml", "immersive/deep/Nested.xml"};
    // Three forms: a file whose name begins with "~", a folder named just "~", and a second such
    // file in another section.
    const juce::StringArray hostile{"input/~evil.xml", "output/~/inside.xml", "immersive/~root.xml"};
    for (const auto& names : {good, hostile})
        for (const auto& name : names)
        {
            // Written through std::filesystem-like raw paths: JUCE would read "~" as a home.
            const auto path = oldSnapshots.getFullPathName() + "/" + name;
            // The path starts at the root, so the "~" in its middle is not expanded; getChildFile
            // would take a name beginning with "~" as a path of its own.
            const juce::File file(path);
            ASSERT_TRUE(file.getParentDirectory().createDirectory()) << name;
            ASSERT_TRUE(file.replaceWithText("<snapshotFile/>")) << name;
            ASSERT_TRUE(file.getFullPathName().startsWith(oldSnapshots.getFullPathName())) << name;
        }

    test::TestShow show(oldFile);
    const auto newFile = root.getChildFile("new/Gala.orvikshow");
    ASSERT_TRUE(newFile.getParentDirectory().createDirectory());
    // Taken after the parent of the new file is made, so "new" itself is in the earlier list and
    // only what lies below it may be added.
    const auto homeBefore = everythingBelow(home);
    const auto rootBefore = everythingBelow(root.getFile());

    const test::LogSince log;
    const auto result = show.saveAs(newFile);

    ASSERT_TRUE(result);
    // The save succeeds, but its result tells the caller that not everything went along.
    EXPECT_EQ(result.toSaveResult(), SaveResult::savedWithoutSomeSnapshots);
    juce::StringArray expectedLeftOut;
    // "output/~" is expected as one entry, without inside.xml: a folder that is left out is
    // reported itself, not file by file.
    for (const auto& name : juce::StringArray{"input/~evil.xml", "output/~", "immersive/~root.xml"})
        expectedLeftOut.add(oldSnapshots.getFullPathName() + "/" + name);
    // Sorted as a copy, since the test does not depend on the order in which names were left out.
    auto leftOut = result.leftOut;
    leftOut.sort(false);
    expectedLeftOut.sort(false);
    EXPECT_EQ(leftOut, expectedLeftOut);
    EXPECT_TRUE(test::hasLineWith(log.text(), "WARNING", "is not copied")) << log.text();

    // Nothing new outside the new show's folder; home and the working folder as they were.
    EXPECT_EQ(everythingBelow(home), homeBefore);
    EXPECT_TRUE(everythingBelow(work).isEmpty());
    for (const auto& path : everythingBelow(root.getFile()))
    {
        EXPECT_TRUE(rootBefore.contains(path) || path.startsWith("new/")) << path;
    }

    const auto newSnapshots = newFile.getSiblingFile("snapshots");
    for (const auto& name : good)
        EXPECT_TRUE(newSnapshots.getChildFile(name).existsAsFile()) << name;
    // The path is joined as text again; getChildFile would look for the "~" names somewhere else
    // and the check would prove nothing.
    for (const auto& name : hostile)
        EXPECT_FALSE(juce::File(newSnapshots.getFullPathName() + "/" + name).exists()) << name;
    // Leaving files out does not undo the move: the show belongs to the new file and counts as
    // saved.
    EXPECT_EQ(show.getFile(), newFile);
    EXPECT_FALSE(show.isDirty());
}
