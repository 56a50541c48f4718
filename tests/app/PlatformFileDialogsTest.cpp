// The file dialogs as the program launches them, on an X display. The tests ask for JUCE's own
// dialog box: a zenity or kdialog window is another process that a test cannot drive, and which
// of the two JUCE picks depends on what the machine has installed.

#include "app/dialogs/PlatformFileDialogs.h"
#include "app/support/Gui.h"

#include "support/Pump.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

using namespace selvane;
using namespace selvane::test;

namespace
{

using Mode = FileDialogOptions::Mode;

// Drives the real dialog through its own components: launch opens it, typeName and click act as
// the user, and waitForAnswer collects the outcome. answers gets one entry per callback, so a
// missing or a second answer shows in its size, and a cancelled dialog is an entry without a
// value.
class PlatformFileDialogsTest : public ::testing::Test
{
protected:
    PlatformFileDialogsTest()
    {
        // Two files match the *.orvikshow pattern and one does not, which is what the filter test
        // counts.
        show.replaceWithText("<SelvaneOrvikShow/>");
        secondShow.replaceWithText("<SelvaneOrvikShow/>");
        notes.replaceWithText("notes");
    }

    void TearDown() override
    {
        // The window goes with its handle, but perhaps some messages later. Pumping until it is
        // gone keeps the next test from finding this one's dialog.
        dialog.reset();
        pumpUntil([] { return findOnDesktop<juce::FileChooserDialogBox>() == nullptr; });
    }

    /** Launches a dialog in the temporary folder and waits for its window. */
    juce::FileChooserDialogBox& launch(Mode mode)
    {
        dialog = dialogs.launch({"Choose a show", temp.getFile(), "*.orvikshow", mode},
                                [this](std::optional<juce::File> chosen)
                                { answers.push_back(std::move(chosen)); });
        EXPECT_TRUE(pumpUntil([] { return findOnDesktop<juce::FileChooserDialogBox>() != nullptr; }));
        auto* box = findOnDesktop<juce::FileChooserDialogBox>();
        // An ASSERT cannot be used in a function that returns a value; the exception stops the
        // test instead, and GoogleTest reports it as a failure.
        if (box == nullptr)
            throw std::runtime_error("no file dialog appeared");
        return *box;
    }

    static juce::FileBrowserComponent& browserOf(juce::FileChooserDialogBox& box)
    {
        const auto browsers = findInside<juce::FileBrowserComponent>(box);
        if (browsers.size() != 1)
            throw std::runtime_error("the dialog holds no file browser");
        return *browsers.front();
    }

    /** Types a name into the dialog's file name box. */
    static void typeName(juce::FileChooserDialogBox& box, const juce::String& name)
    {
        const auto editors = findInside<juce::TextEditor>(browserOf(box));
        if (editors.size() != 1)
            throw std::runtime_error("the dialog has no single file name box");
        // The second argument sends the change notification, without which the dialog would not
        // learn of the new name.
        editors.front()->setText(name, true);
    }

    static void click(juce::FileChooserDialogBox& box, const juce::String& buttonText)
    {
        auto* button = findButton(box, buttonText);
        if (button == nullptr)
            throw std::runtime_error("no button " + buttonText.toStdString());
        // The box enables its buttons when the name box reports its change, a message later.
        EXPECT_TRUE(pumpUntil([button] { return button->isEnabled(); })) << buttonText;
        // triggerClick only posts the click. Nothing has happened yet on return; the caller must
        // pump messages to see the effect.
        button->triggerClick();
    }

    /** Waits for the answer and the dialog to go; checks that no second answer follows. */
    std::optional<juce::File> waitForAnswer()
    {
        EXPECT_TRUE(pumpUntil(
            [this] { return !answers.empty() && findOnDesktop<juce::FileChooserDialogBox>() == nullptr; }));
        // Gives a wrong second answer time to arrive before the count is checked.
        pumpFor(50ms);
        EXPECT_EQ(answers.size(), 1u);
        // A failed EXPECT does not stop the test, so the list can be empty here. That result looks
        // like a cancelled dialog, but the count above has already failed.
        return answers.empty() ? std::nullopt : answers.front();
    }

    // Declared first because the files below are made from it in their own initializers.
    TempFolder temp;
    juce::File show = temp.getChildFile("Gala.orvikshow");
    juce::File secondShow = temp.getChildFile("Matinee.orvikshow");
    juce::File notes = temp.getChildFile("notes.txt");
    PlatformFileDialogs dialogs{PlatformFileDialogs::Kind::juce};
    std::unique_ptr<FileDialogs::Dialog> dialog;
    std::vector<std::optional<juce::File>> answers;
};

} // namespace

TEST_F(PlatformFileDialogsTest, OpenShowsTheFolderFilteredByThePatternAndAnswersTheFilePicked)
{
    auto& box = launch(Mode::open);
    EXPECT_EQ(box.getName(), "Choose a show");
    // No parent means that the dialog is a window of its own on the desktop.
    EXPECT_EQ(box.getParentComponent(), nullptr);
    auto& browser = browserOf(box);
    EXPECT_EQ(browser.getRoot(), temp.getFile());
    EXPECT_FALSE(browser.isSaveMode());

    const auto lists = findInside<juce::FileListComponent>(browser);
    ASSERT_EQ(lists.size(), 1u);
    auto& list = *lists.front();
    // The folder is read on a thread: wait until both shows are listed.
    ASSERT_TRUE(pumpUntil([&list] { return list.getModel()->getNumRows() >= 2; }));
    // The wait accepts two rows or more, so an unwanted third row fails here with its message
    // instead of as a timeout.
    EXPECT_EQ(list.getModel()->getNumRows(), 2) << "notes.txt does not match the pattern";

    // Picks the second show, so a dialog that merely answered its first row would fail. The
    // browser must have taken over the selection before the click.
    list.setSelectedFile(secondShow);
    ASSERT_EQ(browser.getSelectedFile(0), secondShow);
    click(box, "Open");
    EXPECT_EQ(waitForAnswer(), secondShow);
}

TEST_F(PlatformFileDialogsTest, SaveAnswersTheNameTypedWithoutAnOverwriteQuestion)
{
    struct Case
    {
        const char* typed;
        const char* why;
    };
    // "Gala" does not exist and must come back without an added extension. "Gala.orvikshow" was
    // made by the fixture, so choosing it is where an overwrite question would appear.
    for (const auto& [typed, why] : {Case{"Gala", "a new name, as typed"},
                                     Case{"Gala.orvikshow", "an existing file: no question, that file"}})
    {
        SCOPED_TRACE(why);
        // waitForAnswer expects exactly one entry, so the previous round's answer has to go first.
        answers.clear();
        auto& box = launch(Mode::save);
        EXPECT_TRUE(browserOf(box).isSaveMode());
        typeName(box, typed);
        click(box, "Save");
        EXPECT_EQ(waitForAnswer(), temp.getChildFile(typed));
        // JUCE asks its overwrite question in an AlertWindow, so none may be open.
        EXPECT_EQ(findOnDesktop<juce::AlertWindow>(), nullptr);
    }
}

TEST_F(PlatformFileDialogsTest, CancellingAnswersNoValue)
{
    for (const auto mode : {Mode::open, Mode::save})
    {
        SCOPED_TRACE(mode == Mode::save ? "save" : "open");
        answers.clear();
        auto& box = launch(mode);
        typeName(box, "Gala.orvikshow"); // a valid choice, which the user then abandons
        click(box, "Cancel");
        // The callback does run on Cancel, with an empty optional; destroying the handle, tested
        // below, must not run it at all.
        EXPECT_EQ(waitForAnswer(), std::nullopt);
    }
}

TEST_F(PlatformFileDialogsTest, DestroyingTheHandleClosesTheDialogWithoutAnAnswer)
{
    for (const auto mode : {Mode::open, Mode::save})
    {
        SCOPED_TRACE(mode == Mode::save ? "save" : "open");
        answers.clear();
        auto& box = launch(mode);
        typeName(box, "Gala.orvikshow");
        // Drops the handle while a valid name stands in the box, so an answer given on closing
        // would show up in the list.
        dialog.reset();
        EXPECT_TRUE(pumpUntil([] { return findOnDesktop<juce::FileChooserDialogBox>() == nullptr; }));
        pumpFor(50ms);
        EXPECT_TRUE(answers.empty());
    }
}

TEST_F(PlatformFileDialogsTest, AnAnswerMayReplaceItsOwnDialog)
{
    // What a holder does when a user picks a file and the next step opens another dialog.
    dialog = dialogs.launch({"First", temp.getFile(), "*.orvikshow", Mode::save},
                            [this](std::optional<juce::File> chosen)
                            {
                                answers.push_back(std::move(chosen));
                                // The assignment destroys the handle of the dialog whose callback
                                // is still running, so it is the last thing the callback does.
                                dialog = dialogs.launch({"Second", temp.getFile(), "*.orvikshow", Mode::open},
                                                        [this](std::optional<juce::File> again)
                                                        { answers.push_back(std::move(again)); });
                            });
    ASSERT_TRUE(pumpUntil([] { return findOnDesktop<juce::FileChooserDialogBox>() != nullptr; }));
    auto* box = findOnDesktop<juce::FileChooserDialogBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getName(), "First");
    typeName(*box, "Gala");
    click(*box, "Save");

    ASSERT_TRUE(pumpUntil(
        [this]
        {
            auto* next = findOnDesktop<juce::FileChooserDialogBox>();
            // The name is part of the condition because the first box may still be on the desktop
            // when the second one is launched.
            return answers.size() == 1 && next != nullptr && next->getName() == "Second";
        }));
    // The first window must be gone, not just hidden behind the second.
    EXPECT_EQ(countOnDesktop<juce::FileChooserDialogBox>(), 1);
    EXPECT_EQ(answers.front(), temp.getChildFile("Gala"));
    pumpFor(50ms);
    EXPECT_EQ(answers.size(), 1u) << "the second dialog answered by itself";
}

TEST(PlatformFileDialogsDefault, WithoutZenityOrKdialogTheDefaultIsJucesOwnBox)
{
    // "which" exits with 0 when it finds the tool. If it cannot be started or does not finish
    // within 10 seconds, the tool counts as not installed and the test goes on.
    for (const auto* tool : {"zenity", "kdialog"})
        if (juce::ChildProcess which; which.start(juce::String("which ") + tool) &&
                                      which.waitForProcessToFinish(10000) && which.getExitCode() == 0)
            GTEST_SKIP() << tool << " is installed: JUCE shows it instead";

    PlatformFileDialogs dialogs;
    // Declared before the dialog, so it is destroyed after it: the callback holds a reference to
    // this list.
    std::vector<std::optional<juce::File>> answers;
    auto dialog = dialogs.launch({"Open Show", juce::File::getSpecialLocation(juce::File::tempDirectory),
                                  "*.orvikshow", FileDialogOptions::Mode::open},
                                 [&answers](std::optional<juce::File> chosen)
                                 { answers.push_back(std::move(chosen)); });
    ASSERT_TRUE(pumpUntil([] { return findOnDesktop<juce::FileChooserDialogBox>() != nullptr; }));
    auto* box = findOnDesktop<juce::FileChooserDialogBox>();
    ASSERT_NE(findButton(*box, "Cancel"), nullptr);
    findButton(*box, "Cancel")->triggerClick();
    ASSERT_TRUE(pumpUntil([&answers] { return !answers.empty(); }));
    // Exactly one entry, and that one without a value: Cancel was answered once.
    EXPECT_EQ(answers, std::vector<std::optional<juce::File>>{std::nullopt});
}
