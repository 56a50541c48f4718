// Where show files go: the default shows folder, the save rule that gives a new show a folder of
// its own, and the save and open dialogs with what they pass on. The dialog holder answers only
// for its latest dialog.

#include "show/dialogs/ShowHelpers.h"
#include "show/support/ManagerTestSupport.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace
{

class ShowHelpersTest : public ::testing::Test
{
protected:
    // The folder holds nothing but a dot file, so the cases built on it also show that a hidden
    // file is enough to make a folder count as occupied.
    juce::File folderWithFile(const juce::String& name)
    {
        const auto folder = temp.getChildFile(name);
        folder.createDirectory();
        folder.getChildFile(".hidden").replaceWithText("x");
        return folder;
    }
    juce::File emptyFolder(const juce::String& name)
    {
        const auto folder = temp.getChildFile(name);
        folder.createDirectory();
        return folder;
    }

    // The order matters: home and defaultFolder are both built from temp, and home is destroyed
    // before the folder it lies in.
    TempFolder temp;
    ScopedHome home{temp.getChildFile("home")};
    juce::File defaultFolder = temp.getChildFile("home/Documents/Selvane Orvik Shows");
};

} // namespace

TEST_F(ShowHelpersTest, NamesAndTheDefaultFolder)
{
    EXPECT_EQ(ShowHelpers::getShowFileExtension(), ".orvikshow");
    EXPECT_EQ(ShowHelpers::getShowFileWildcard(), "*.orvikshow");
    EXPECT_EQ(ShowHelpers::getDefaultShowsFolder(), defaultFolder);
    EXPECT_FALSE(defaultFolder.exists()) << "asking for it does not make it";
}

TEST_F(ShowHelpersTest, ANewShowGetsAFolderOfItsOwnWhereOthersLie)
{
    // Everything on disk is prepared before the table runs, as the expected answers depend on what
    // already lies in each folder.
    defaultFolder.createDirectory();
    const auto busy = folderWithFile("busy");
    // Two cases share this folder. The second still finds it empty only because resolving the
    // first returns a path without writing a file.
    const auto empty = emptyFolder("empty");
    const auto existing = folderWithFile("existing").getChildFile("Show.orvikshow");
    existing.replaceWithText("old");
    const auto withSubFolder = folderWithFile("withSub");
    withSubFolder.getChildFile("Gala").createDirectory();
    // Holds a plain file called Gala. Choosing Gala.orvikshow needs a folder of that name and is
    // refused, while choosing Gala itself gives Gala.orvikshow beside it.
    const auto blocked = folderWithFile("blocked");
    blocked.getChildFile("Gala").replaceWithText("a file in the way");
    // Here the rule would lead to Gala/Gala.orvikshow, which exists. The user chose only "Gala",
    // so the answer is a refusal and not the path of another show.
    const auto taken = folderWithFile("taken");
    const auto keptShow = taken.getChildFile("Gala/Gala.orvikshow");
    taken.getChildFile("Gala").createDirectory();
    keptShow.replaceWithText("another show");
    const auto defaultShow = defaultFolder.getChildFile("Encore/Encore.orvikshow");
    defaultShow.getParentDirectory().createDirectory();
    defaultShow.replaceWithText("another show");

    struct Case
    {
        const char* what;
        juce::File chosen;
        // An empty optional means that the choice is refused.
        std::optional<juce::File> expected;
    };
    // The "~Gala" path is joined as text because getChildFile takes a leading ~ as the start of an
    // absolute path on platforms other than Windows.
    const std::vector<Case> cases{
        {"Gala in the default folder", defaultFolder.getChildFile("Gala"),
         defaultFolder.getChildFile("Gala/Gala.orvikshow")},
        {"Gala.orvikshow in a folder with files", busy.getChildFile("Gala.orvikshow"),
         busy.getChildFile("Gala/Gala.orvikshow")},
        {"Gala in an empty folder", empty.getChildFile("Gala"), empty.getChildFile("Gala.orvikshow")},
        {"Gala.txt in an empty folder", empty.getChildFile("Gala.txt"), empty.getChildFile("Gala.orvikshow")},
        {"an existing show file", existing, existing},
        {"a folder of that name exists", withSubFolder.getChildFile("Gala"),
         withSubFolder.getChildFile("Gala/Gala.orvikshow")},
        {"a file is in the way of the folder", blocked.getChildFile("Gala.orvikshow"), std::nullopt},
        {"a show lies in the folder of that name", taken.getChildFile("Gala"), std::nullopt},
        {"a show lies in the default folder's folder of that name", defaultFolder.getChildFile("Encore"),
         std::nullopt},
        {"an existing file without the extension", blocked.getChildFile("Gala"),
         blocked.getChildFile("Gala.orvikshow")},
        {"a name beginning with ~", juce::File(busy.getFullPathName() + "/~Gala"), std::nullopt},
        {"no file", juce::File(), std::nullopt},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ShowHelpers::resolveSaveLocation(c.chosen, defaultFolder), c.expected) << c.what;
        if (c.expected.has_value())
        {
            // An accepted location must have its folder on disk by the time the call returns, so
            // busy/Gala is made during resolving although the show file is not.
            EXPECT_TRUE(c.expected->getParentDirectory().isDirectory()) << c.what;
        }
    }
    EXPECT_EQ(existing.loadFileAsString(), "old") << "choosing a file does not write it";
    EXPECT_EQ(keptShow.loadFileAsString(), "another show");
    EXPECT_EQ(defaultShow.loadFileAsString(), "another show");
}

TEST_F(ShowHelpersTest, TheSaveDialogMakesTheDefaultFolderAndAppliesTheRule)
{
    ScriptedFileDialogs dialogs;
    FileDialogHolder holder(dialogs);
    std::vector<std::optional<juce::File>> answers;
    // Keeps refusals and cancels too, so the final comparison checks both the number of answers
    // and their order.
    const auto keep = [&](std::optional<juce::File> file) { answers.push_back(file); };

    ShowHelpers::promptUserToChooseSaveLocation(holder, keep, "Save Show");
    // The folder did not exist before this call; the save prompt creates it so that the dialog can
    // start there.
    EXPECT_TRUE(defaultFolder.isDirectory());
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last().title, "Save Show");
    EXPECT_EQ(dialogs.last().initialLocation, defaultFolder);
    EXPECT_EQ(dialogs.last().filePatterns, "*.orvikshow");
    EXPECT_EQ(dialogs.last().mode, FileDialogOptions::Mode::save);
    // The default folder is still empty at this point, yet Gala gets a subfolder. In any other
    // empty folder the file would lie directly inside, as in "Gala in an empty folder" above.
    dialogs.choose(defaultFolder.getChildFile("Gala"));

    // Cancelling the save dialog still calls back, with an empty optional, so a waiting caller
    // learns that nothing was chosen.
    ShowHelpers::promptUserToChooseSaveLocation(holder, keep, "Save Show As");
    dialogs.cancel();

    EXPECT_EQ(answers, (std::vector<std::optional<juce::File>>{
                           defaultFolder.getChildFile("Gala/Gala.orvikshow"), std::nullopt}));
}

TEST_F(ShowHelpersTest, TheOpenDialogPassesOnlyExistingFiles)
{
    ScriptedFileDialogs dialogs;
    FileDialogHolder holder(dialogs);
    std::vector<juce::File> chosen;
    const auto existing = emptyFolder("shows").getChildFile("Gala.orvikshow");
    existing.replaceWithText("<SelvaneOrvikShow/>");

    // Four answers in turn: a cancel, a folder, a missing file and an existing show. The callback
    // takes a plain File and must run for the last one only, so a cancel is silent here, unlike in
    // the save dialog.
    for (const auto& answer :
         std::vector<std::optional<juce::File>>{std::nullopt, temp.getChildFile("shows"),
                                                temp.getChildFile("shows/Missing.orvikshow"), existing})
    {
        ShowHelpers::promptUserToChooseOpenLocation(
            holder, [&](juce::File f) { chosen.push_back(f); }, "Open Show");
        EXPECT_EQ(dialogs.last().mode, FileDialogOptions::Mode::open);
        EXPECT_EQ(dialogs.last().initialLocation, defaultFolder);
        if (answer.has_value())
            dialogs.choose(*answer);
        else
            dialogs.cancel();
    }
    EXPECT_EQ(chosen, (std::vector<juce::File>{existing}));
    // Unlike saving, opening leaves the default folder unmade even though the dialog is pointed at
    // it.
    EXPECT_FALSE(defaultFolder.exists());
}

TEST_F(ShowHelpersTest, AHolderAnswersOnlyForItsLatestDialog)
{
    ScriptedFileDialogs dialogs;
    std::vector<std::string> answers;
    {
        // The inner scope destroys the holder while dialogs and answers live on, which the last
        // step needs.
        FileDialogHolder holder(dialogs);
        holder.launch({}, [&](std::optional<juce::File>) { answers.push_back("first"); });
        // A second launch closes the first dialog and takes its place, and the holder goes on
        // waiting.
        holder.launch({}, [&](std::optional<juce::File>) { answers.push_back("second"); });
        EXPECT_FALSE(dialogs.isOpen(0));
        EXPECT_TRUE(dialogs.isOpen(1));
        EXPECT_TRUE(holder.isWaiting());

        // A late answer from the replaced dialog must reach neither callback.
        dialogs.cancel(0);
        EXPECT_TRUE(answers.empty());
        dialogs.cancel(1);
        dialogs.cancel(1); // a platform that answers twice
        EXPECT_EQ(answers, (std::vector<std::string>{"second"}));
        EXPECT_FALSE(holder.isWaiting());

        holder.launch({}, [&](std::optional<juce::File>) { answers.push_back("third"); });
        // Closing drops the pending callback, so the cancel that follows adds no "third".
        holder.close();
        EXPECT_FALSE(dialogs.isOpen(2));
        dialogs.cancel(2);

        // Left open on purpose, so that the holder is destroyed while it is still waiting.
        holder.launch({}, [&](std::optional<juce::File>) { answers.push_back("fourth"); });
    }
    // The holder is gone when the dialog answers.
    dialogs.cancel(3);
    EXPECT_EQ(answers, (std::vector<std::string>{"second"}));
}
