// The show manager's life cycle with offline shows: new, open, save, save as and close, with the
// save question and the file dialogs answered by the test, and the order in which followers
// hear of it.

#include "show/manager/ShowManager.h"
#include "show/local/OfflineShow.h"
#include "show/support/ManagerTestSupport.h"
#include "show/support/ShowTestSupport.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace selvane;
using namespace selvane::test;

namespace
{

// Drives a ShowManager through new, open, save, save as and close, and checks the result in its
// followers, the save question, the file dialogs, the recent shows and the files on disk. An
// operation that needs an answer stops at a question or dialog that the rig records without
// answering. The test can look at the state in between, then answers through rig.prompt or
// rig.dialogs, and the operation goes on inside that call. Followers made with rig.follow write
// into one shared journal, so their order can be compared as a list. Whether a question comes
// depends on unsaved changes, which rig.touch() makes. GoogleTest builds a new fixture, and so a
// new manager and temporary folder, for each test.
class ShowManagerTest : public ::testing::Test
{
protected:
    // Not to be called after rig.manager.reset(): the reference would come from a null pointer.
    ShowManager& manager() { return *rig.manager; }

    // Returns the result if the manager gives it during the call, and an empty optional if a
    // question is left waiting. The callback refers to the local result, so a question raised
    // through here must not be answered after this returns; tests that answer use Captured
    // instead.
    std::optional<SavePopupResult> ask(SavePopupReason reason = SavePopupReason::closingApplication)
    {
        std::optional<SavePopupResult> result;
        manager().askToSaveIfNeeded(
            reason, [&](SavePopupResult r) { result = r; }, true);
        return result;
    }

    ManagerRig rig;
};

} // namespace

TEST_F(ShowManagerTest, WithNoShowANewShowOpensAtOnceAndFollowersHearOnlyThatItOpened)
{
    rig.follow("A");
    EXPECT_FALSE(manager().hasShow());
    EXPECT_EQ(manager().getCurrentShow(), nullptr);

    manager().openNewShow();

    // With no show there is nothing to save or close, so neither a question nor "A closing" and "A
    // closed" may appear.
    EXPECT_EQ(rig.prompt.count(), 0u);
    EXPECT_EQ(rig.journal, (Journal{"A opened"}));
    ASSERT_TRUE(manager().hasShow());
    auto* show = dynamic_cast<OfflineShow*>(&manager().getShow());
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->getType(), ShowType::local);
    EXPECT_FALSE(show->hasFile());
    EXPECT_FALSE(show->isDirty());
    EXPECT_TRUE(show->getSnapshotDirectoryWatcher().isTemporary());
    EXPECT_TRUE(rig.manager->getRecentlyOpenedShows().getEntries().empty());
}

// The null follower must be ignored, and adding A a second time must neither repeat its lines nor
// move it behind C in the journal.
TEST_F(ShowManagerTest, FollowersAreToldInRegistrationOrderAndTheOldShowGoesBeforeTheNewOneIsMade)
{
    auto& a = rig.follow("A");
    rig.follow("B");
    auto& c = rig.follow("C");
    manager().addListener(nullptr);
    manager().addListener(&a); // already there

    manager().openNewShow();
    auto* first = &manager().getShow();
    // Taken as a value, because the show it came from is destroyed before the path is looked at
    // again.
    const auto firstFolder = rig.currentLocal()->getSnapshotDirectory();

    // The old show is gone before the new one exists: its folder is deleted by then.
    c.onClosing = [&](Show& closing) { EXPECT_EQ(&closing, first); };
    // A is the first of the three to hear of the new show, so the check runs at the start of the
    // opening round.
    a.onOpened = [&](Show&) { EXPECT_FALSE(firstFolder.exists()); };
    rig.journal.clear();
    manager().openNewShow();

    // Both hooks speak of the first show. Left in place, the one on C would compare the second
    // show with the first when closeShow runs below.
    c.onClosing = nullptr;
    a.onOpened = nullptr;
    EXPECT_EQ(rig.prompt.count(), 0u);
    EXPECT_EQ(rig.journal, (Journal{"A closing", "B closing", "C closing", "A closed", "B closed", "C closed",
                                    "A opened", "B opened", "C opened"}));
    EXPECT_EQ(a.lastOpened, &manager().getShow());
    EXPECT_FALSE(manager().getShow().isDirty());

    rig.journal.clear();
    // The second show has no changes, so closing goes through within the call and the journal is
    // full right after it.
    manager().closeShow();
    EXPECT_EQ(rig.journal,
              (Journal{"A closing", "B closing", "C closing", "A closed", "B closed", "C closed"}));
    EXPECT_FALSE(manager().hasShow());

    // Closing with no show tells nobody.
    rig.journal.clear();
    manager().closeShow();
    EXPECT_TRUE(rig.journal.empty());
}

// A is told first, so what it does to the list happens while B's turn is still to come. The two
// changes differ in effect: a removed follower is skipped at once, an added one waits for the next
// notification.
TEST_F(ShowManagerTest, FollowersAddedOrRemovedDuringANotificationWaitForTheNextOne)
{
    auto& a = rig.follow("A");
    auto& b = rig.follow("B");
    Journal lateJournal;
    // Lives in the test body, while the manager belongs to the fixture and outlives it. It has to
    // be removed before the test ends, or the manager would tell a destroyed follower about the
    // final close.
    JournalListener late("L", lateJournal);

    // A removes B and adds L while it is told a show opened.
    a.onOpened = [&](Show&)
    {
        manager().removeListener(&b);
        manager().addListener(&late);
    };
    manager().openNewShow();
    // "B opened" is missing although B was registered when the round began: the removal counted
    // immediately.
    EXPECT_EQ(rig.journal, (Journal{"A opened"}));
    EXPECT_TRUE(lateJournal.empty());

    // A follower that registers while a show is current hears nothing until the next show.
    a.onOpened = nullptr;
    rig.journal.clear();
    manager().openNewShow();
    EXPECT_EQ(rig.journal, (Journal{"A closing", "A closed", "A opened"}));
    // L hears the close of a show whose opening it was never told of, so a follower can't count on
    // closing being preceded by opened.
    EXPECT_EQ(lateJournal, (Journal{"L closing", "L closed", "L opened"}));
    manager().removeListener(&late);
    manager().removeListener(&late); // absent: ignored
}

// The show is made dirty once and the questions are left open, so the same unsaved show serves
// every case in the table.
TEST_F(ShowManagerTest, TheQuestionNamesItsReasonAndIsAskedOnlyForUnsavedChanges)
{
    EXPECT_EQ(ask(), SavePopupResult::proceed) << "no show";

    manager().openNewShow();
    EXPECT_EQ(ask(), SavePopupResult::proceed) << "a show without changes";
    EXPECT_EQ(rig.prompt.count(), 0u);

    rig.touch();
    // A real show file is needed here: a missing or unsound one is turned down before the question
    // is reached.
    const auto other = rig.writeShow("other/Other.orvikshow", "Other");

    struct Case
    {
        const char* what;
        std::function<void()> operation;
        const char* message;
    };
    const std::vector<Case> cases{
        {"new show", [&] { manager().openNewShow(); },
         "Would you like to save your changes before creating a new show?"},
        {"open a file", [&] { manager().openLocalShow(other); },
         "Would you like to save your changes before opening another show?"},
        {"open an example", [&] { manager().loadExampleShow("VantaLab"); },
         "Would you like to save your changes before opening another show?"},
        {"close", [&] { manager().closeShow(); },
         "Would you like to save your changes before closing the current show?"},
        {"quit", [&] { ask(SavePopupReason::closingApplication); },
         "Would you like to save your changes before closing the application?"},
    };
    for (const auto& c : cases)
    {
        const auto before = rig.prompt.count();
        c.operation();
        // Stops the test on failure, because last() below reads the newest question and there may
        // be none.
        ASSERT_EQ(rig.prompt.count(), before + 1) << c.what;
        EXPECT_EQ(rig.prompt.last().title, "Save changes?") << c.what;
        EXPECT_EQ(rig.prompt.last().message, c.message) << c.what;
        EXPECT_EQ(rig.prompt.last().buttons, (juce::StringArray{"Yes", "Discard changes", "Cancel"}))
            << c.what;
    }
    // A reason with no wording of its own still gets a usable question, with a general ending.
    EXPECT_EQ(ShowManager::getSaveQuestion(static_cast<SavePopupReason>(9)).message,
              "Would you like to save your changes before proceeding?");

    // Nothing went on while the questions were open.
    EXPECT_TRUE(manager().getShow().isDirty());
}

// Runs a table of answers, each against a manager of its own, and compares the reported result,
// the dirty flag and the file on disk. The result and the saving are separate columns because they
// can differ: "Discard changes" gives proceed with nothing saved.
TEST_F(ShowManagerTest, EachAnswerGivesItsResult)
{
    struct Case
    {
        const char* what;
        bool withFile;
        int code;
        std::function<void(ScriptedFileDialogs&, const juce::File&)> dialog; ///< answers the save dialog
        SavePopupResult expected;
        bool saved;
    };
    const auto noDialog = [](ScriptedFileDialogs&, const juce::File&) {};
    // The codes follow the answers in the labels: 1 is Yes, 2 is Discard changes and 0 is Cancel.
    // Code 7 belongs to no button and must count as a cancel, so an unexpected code never lets the
    // operation go on.
    const std::vector<Case> cases{
        {"Yes, saved to the show's file", true, 1, noDialog, SavePopupResult::proceed, true},
        {"Discard changes", true, 2, noDialog, SavePopupResult::proceed, false},
        {"Cancel", true, 0, noDialog, SavePopupResult::cancelled, false},
        {"a code no button has", true, 7, noDialog, SavePopupResult::cancelled, false},
        {"Yes without a file, a location chosen", false, 1,
         [](ScriptedFileDialogs& d, const juce::File& where) { d.choose(where); }, SavePopupResult::proceed,
         true},
        {"Yes without a file, the dialog cancelled", false, 1,
         [](ScriptedFileDialogs& d, const juce::File&) { d.cancel(); }, SavePopupResult::saveFailed, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A second rig beside the fixture's own. Its ScopedHome remembers the HOME that the
        // fixture's rig set and puts it back at the end of the pass, so the two lifetimes must
        // stay nested.
        ManagerRig fresh;
        auto& m = *fresh.manager;
        const auto file = fresh.writeShow("shows/Gala.orvikshow", "Gala");
        if (c.withFile)
            m.openLocalShow(file);
        else
            m.openNewShow();
        fresh.touch();
        // The folder is made beforehand and is empty, so a file found at this path later can only
        // come from the save.
        const auto chosen = fresh.temp.getChildFile("empty/Chosen.orvikshow");
        chosen.getParentDirectory().createDirectory();
        const auto before = file.loadFileAsString();

        Captured<SavePopupResult> result;
        m.askToSaveIfNeeded(SavePopupReason::closingApplication, result.callback(), true);
        ASSERT_EQ(fresh.prompt.count(), 1u);
        // The callback must wait for the answer; a value here would mean the manager had decided
        // without the user.
        EXPECT_TRUE(result.values.empty());
        fresh.prompt.answer(c.code);
        // Yes on a show without a file needs a second answer, the location. Until the dialog is
        // answered too, the result stays open.
        if (!c.withFile && c.code == 1)
        {
            ASSERT_EQ(fresh.dialogs.count(), 1u);
            EXPECT_EQ(fresh.dialogs.last().title, "Save Show");
            c.dialog(fresh.dialogs, chosen);
        }
        EXPECT_EQ(result.values, (std::vector<SavePopupResult>{c.expected}));
        // Discarding does not clear the flag: in that case saved is false and the show must still
        // be dirty, although the result is proceed. Dropping the changes is left to whatever
        // replaces or closes the show.
        EXPECT_EQ(m.getShow().isDirty(), !c.saved);
        // The touched show has a new name, so a save is bound to alter the text; an unchanged text
        // means nothing was written.
        if (c.withFile)
            EXPECT_EQ(file.loadFileAsString() != before, c.saved);
        else
            EXPECT_EQ(chosen.existsAsFile(), c.saved);

        // The same answer is not taken twice.
        fresh.prompt.answer(c.code);
        EXPECT_EQ(result.values.size(), 1u);
    }
}

TEST_F(ShowManagerTest, AFailedSaveInsideTheQuestionCancelsAndTheShowStaysDirty)
{
    rig.follow("A");
    const auto file = rig.writeShow("shows/Gala.orvikshow", "Gala");
    manager().openLocalShow(file);
    rig.touch();

    // The show file's place is taken by a folder: writing it fails.
    ASSERT_TRUE(file.deleteFile());
    ASSERT_TRUE(file.createDirectory());

    rig.journal.clear();
    // closeShow reports no result, so the failed save shows in what does not happen: no "A
    // closing", and the show is still there.
    manager().closeShow();
    rig.prompt.answer(SaveAnswer::yes);
    EXPECT_TRUE(rig.journal.empty());
    ASSERT_TRUE(manager().hasShow());
    EXPECT_TRUE(manager().getShow().isDirty());

    Captured<SavePopupResult> result;
    // The show is still dirty, so the question comes again. Asked directly, it hands out the
    // result that closeShow kept to itself.
    manager().askToSaveIfNeeded(SavePopupReason::closingApplication, result.callback(), true);
    rig.prompt.answer(SaveAnswer::yes);
    EXPECT_EQ(result.values, (std::vector<SavePopupResult>{SavePopupResult::saveFailed}));
}

TEST_F(ShowManagerTest, ClosingAsksFirstAndCancelKeepsTheShow)
{
    rig.follow("A");
    manager().openNewShow();
    rig.touch();
    // Kept to show that cancelling leaves the very same object in place, not a reopened copy.
    auto* show = &manager().getShow();

    rig.journal.clear();
    manager().closeShow();
    EXPECT_TRUE(rig.journal.empty()) << "nothing before the answer";
    rig.prompt.answer(SaveAnswer::cancel);
    EXPECT_TRUE(rig.journal.empty());
    EXPECT_EQ(&manager().getShow(), show);
    EXPECT_TRUE(show->isDirty());

    // A cancelled question does not block the next operation: this asks anew, and the discard
    // closes the old show and opens a clean one.
    manager().openNewShow();
    rig.prompt.answer(SaveAnswer::discard);
    EXPECT_EQ(rig.journal, (Journal{"A closing", "A closed", "A opened"}));
    EXPECT_FALSE(manager().getShow().isDirty());
}

// The scripted prompt keeps each callback and can call it late, by index. Discard is used
// throughout because it would close the current show if an outdated answer were taken.
TEST_F(ShowManagerTest, AnAnswerToAReplacedQuestionIsIgnored)
{
    rig.follow("A");
    manager().openNewShow();
    rig.touch();

    manager().closeShow();   // question 0
    manager().openNewShow(); // question 1 replaces it
    ASSERT_EQ(rig.prompt.count(), 2u);

    rig.journal.clear();
    // Answers the close that the new show request replaced. If it counted, the journal would hold
    // "A closing".
    rig.prompt.answer(SaveAnswer::discard, 0);
    EXPECT_TRUE(rig.journal.empty());
    EXPECT_TRUE(manager().hasShow());

    rig.prompt.answer(SaveAnswer::discard, 1);
    EXPECT_EQ(rig.journal, (Journal{"A closing", "A closed", "A opened"}));

    // A question about a show that has gone meanwhile is not answered either.
    rig.touch();
    manager().closeShow(); // question 2
    manager().getShow().clearDirtyFlag();
    manager().openNewShow(); // no question: the show has no changes now
    ASSERT_EQ(rig.prompt.count(), 3u);
    rig.journal.clear();
    // Question 2 was about the show before this one. Taking its answer would close a show the user
    // was never asked about.
    rig.prompt.answer(SaveAnswer::discard, 2);
    EXPECT_TRUE(rig.journal.empty());
    EXPECT_TRUE(manager().hasShow());

    // Nor one whose manager is gone.
    rig.touch();
    manager().closeShow(); // question 3
    // The prompt belongs to the rig, so the callback outlives the manager. The check is that
    // calling it does nothing and does not touch the destroyed manager.
    rig.manager.reset();
    rig.prompt.answer(SaveAnswer::discard, 3);
}

// The file is read and checked once, before the question: what was checked is what opens, even
// when the file changes while the question waits.
TEST_F(ShowManagerTest, TheShowCheckedBeforeTheQuestionIsTheOneThatOpens)
{
    const auto file = rig.writeShow("shows/Gala.orvikshow", "Gala night");
    manager().openNewShow();
    rig.touch();

    manager().openLocalShow(file);
    ASSERT_EQ(rig.prompt.count(), 1u);
    // The new text has another name, so reading the file again after the answer could not give
    // "Gala night" below.
    file.replaceWithText("<SelvaneOrvikShow name=\"Changed meanwhile\" numInputChannels=\"-1\"/>");
    rig.prompt.answer(SaveAnswer::discard);

    auto* show = rig.currentLocal();
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->getFile(), file);
    EXPECT_EQ(show->getShowReader().getName(), "Gala night");
}

TEST_F(ShowManagerTest, OpeningAFileGoesDialogThenQuestionThenCloseThenOpenThenRecentShows)
{
    auto& a = rig.follow("A");
    // Writes into the same journal as the followers, which makes the place of the recent shows
    // update visible among their lines.
    struct RecentJournal : RecentlyOpenedShows::Listener
    {
        explicit RecentJournal(Journal& j)
            : journal(j)
        {
        }
        void recentlyOpenedShowsChanged() override { journal.push_back("recent"); }
        Journal& journal;
    } recent(rig.journal);
    manager().getRecentlyOpenedShows().addListener(&recent);

    const auto file = rig.writeShow("shows/Gala.orvikshow", "Gala night");
    manager().openNewShow();
    rig.touch();
    rig.journal.clear();

    // An empty file means that the user is to choose, so the dialog comes first.
    manager().openLocalShow(juce::File());
    ASSERT_EQ(rig.dialogs.count(), 1u);
    // Refers into the rig's list of launched dialogs, so it may be used only until another dialog
    // is launched.
    const auto& options = rig.dialogs.last();
    EXPECT_EQ(options.title, "Open Show");
    EXPECT_EQ(options.initialLocation, rig.defaultShowsFolder());
    EXPECT_FALSE(rig.defaultShowsFolder().exists()) << "the open dialog does not make the folder";
    EXPECT_EQ(options.filePatterns, "*.orvikshow");
    EXPECT_EQ(options.mode, FileDialogOptions::Mode::open);
    EXPECT_EQ(rig.prompt.count(), 0u) << "the question comes after the file is chosen";

    rig.dialogs.choose(file);
    ASSERT_EQ(rig.prompt.count(), 1u);
    EXPECT_TRUE(rig.journal.empty());
    rig.prompt.answer(SaveAnswer::discard);

    EXPECT_EQ(rig.journal, (Journal{"A closing", "A closed", "A opened", "recent"}));
    auto* show = rig.currentLocal();
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(a.lastOpened, show);
    EXPECT_EQ(show->getFile(), file);
    EXPECT_EQ(show->getShowReader().getName(), "Gala night");
    EXPECT_FALSE(show->isDirty());
    EXPECT_EQ(manager().getRecentlyOpenedShows().getEntries(),
              (std::vector<RecentlyOpenedShows::Entry>{{file.getFullPathName(), "Gala night"}}));
    // The listener is local to the test and the list lives on with the manager, so it must be
    // taken out here.
    manager().getRecentlyOpenedShows().removeListener(&recent);
}

// The same unusable paths are tried through the dialog and as direct arguments. The current show
// has no changes, so a successful open would go through without a question; the empty journal and
// the unchanged pointer are what prove that nothing opened.
TEST_F(ShowManagerTest, OpeningNothingUsableChangesNothing)
{
    rig.follow("A");
    manager().openNewShow();
    auto* show = &manager().getShow();
    rig.journal.clear();

    // The open dialog cancelled, pointed at a folder or at a missing path.
    for (const auto& answer : std::vector<std::optional<juce::File>>{
             std::nullopt, rig.temp.getFile(), rig.temp.getChildFile("missing.orvikshow")})
    {
        manager().openLocalShow(juce::File());
        if (answer.has_value())
            rig.dialogs.choose(*answer);
        else
            rig.dialogs.cancel();
    }
    manager().openLocalShow(rig.temp.getChildFile("missing.orvikshow"));
    manager().openLocalShow(rig.temp.getFile());

    EXPECT_EQ(rig.prompt.count(), 0u);
    EXPECT_TRUE(rig.journal.empty());
    EXPECT_EQ(&manager().getShow(), show);
}

TEST_F(ShowManagerTest, AFileThatIsNoSoundShowIsRefusedBeforeAnythingChanges)
{
    rig.follow("A");
    const auto good = rig.writeShow("shows/Good.orvikshow", "Good");
    manager().openLocalShow(good);
    // Makes a question due for any open that gets far enough. A prompt count of zero then proves
    // that the files were refused before it.
    rig.touch();
    rig.journal.clear();

    // Three stages of refusal: text that is not XML, XML with another root element, and the right
    // root with a channel count that is not accepted.
    const std::vector<std::pair<const char*, juce::String>> files{
        {"text.orvikshow", "just some notes"},
        {"wrong-root.orvikshow", "<?xml version=\"1.0\"?><Notes name=\"x\"/>"},
        {"bad-count.orvikshow", "<SelvaneOrvikShow name=\"x\" numInputChannels=\"9000\"/>"},
    };
    for (const auto& [name, text] : files)
    {
        const auto file = rig.temp.getChildFile(name);
        file.replaceWithText(text);
        const LogSince log;
        manager().openLocalShow(file);
        EXPECT_TRUE(hasErrorLineWith(log.text(), "is not opened")) << name;
        EXPECT_EQ(file.loadFileAsString(), text) << name;
    }
    EXPECT_EQ(rig.prompt.count(), 0u);
    EXPECT_TRUE(rig.journal.empty());
    EXPECT_EQ(rig.currentLocal()->getFile(), good);
    // The one entry is the good show; a refused file must not get into the list.
    EXPECT_EQ(manager().getRecentlyOpenedShows().getEntries().size(), 1u);
}

TEST_F(ShowManagerTest, SavingWritesTheFileOrAsksWhere)
{
    Captured<SaveResult> noShow;
    manager().saveShow(noShow.callback());
    manager().saveShowAs(noShow.callback());
    // Without a show both calls answer at once with a failure, and no dialog is launched.
    EXPECT_EQ(noShow.values, (std::vector<SaveResult>{SaveResult::failure, SaveResult::failure}));
    EXPECT_EQ(rig.dialogs.count(), 0u);

    // A new show asks for a location in "Save Show"; the default shows folder is made for it.
    manager().openNewShow();
    // The name is emptied so that the "Gala" read back after the save can only have come from the
    // chosen file name.
    manager().getShow().getShowReader().setName("", nullptr);
    Captured<SaveResult> first;
    manager().saveShow(first.callback());
    ASSERT_EQ(rig.dialogs.count(), 1u);
    EXPECT_EQ(rig.dialogs.last().title, "Save Show");
    EXPECT_EQ(rig.dialogs.last().mode, FileDialogOptions::Mode::save);
    EXPECT_EQ(rig.dialogs.last().filePatterns, "*.orvikshow");
    EXPECT_EQ(rig.dialogs.last().initialLocation, rig.defaultShowsFolder());
    EXPECT_TRUE(rig.defaultShowsFolder().isDirectory());
    EXPECT_TRUE(first.values.empty());
    // Chosen without an extension: "Gala" becomes the folder Gala with Gala.orvikshow in it, not a
    // file directly in the default shows folder.
    rig.dialogs.choose(rig.defaultShowsFolder().getChildFile("Gala"));

    const auto gala = rig.defaultShowsFolder().getChildFile("Gala/Gala.orvikshow");
    EXPECT_EQ(first.values, (std::vector<SaveResult>{SaveResult::success}));
    EXPECT_TRUE(gala.existsAsFile());
    EXPECT_EQ(rig.currentLocal()->getFile(), gala);
    EXPECT_EQ(manager().getShow().getShowReader().getName(), "Gala");
    EXPECT_EQ(manager().getRecentlyOpenedShows().getEntries().front().path, gala.getFullPathName());

    // With a file, saveShow writes it without a dialog.
    rig.touch();
    Captured<SaveResult> second;
    manager().saveShow(second.callback());
    EXPECT_EQ(second.values, (std::vector<SaveResult>{SaveResult::success}));
    EXPECT_EQ(rig.dialogs.count(), 1u);
    EXPECT_FALSE(manager().getShow().isDirty());
    // touch() names the show "Changed " and a number, so finding that text proves that this save
    // wrote the file again.
    EXPECT_TRUE(gala.loadFileAsString().contains("name=\"Changed "));

    // Save as always asks; cancelling is a failure and changes nothing.
    rig.touch();
    Captured<SaveResult> third;
    manager().saveShowAs(third.callback());
    EXPECT_EQ(rig.dialogs.last().title, "Save Show As");
    rig.dialogs.cancel();
    EXPECT_EQ(third.values, (std::vector<SaveResult>{SaveResult::failure}));
    EXPECT_EQ(rig.currentLocal()->getFile(), gala);
    EXPECT_TRUE(manager().getShow().isDirty());

    Captured<SaveResult> fourth;
    manager().saveShowAs(fourth.callback());
    // A full file name in an empty folder is used as it stands, unlike "Gala" above, which got a
    // folder of its own.
    const auto copy = rig.temp.getChildFile("elsewhere/Copy.orvikshow");
    copy.getParentDirectory().createDirectory();
    rig.dialogs.choose(copy);
    EXPECT_EQ(fourth.values, (std::vector<SaveResult>{SaveResult::success}));
    EXPECT_EQ(rig.currentLocal()->getFile(), copy);
    const auto& recent = manager().getRecentlyOpenedShows().getEntries();
    // Gala was saved twice but is listed once, and the latest save comes first.
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].path, copy.getFullPathName());
    EXPECT_EQ(recent[1].path, gala.getFullPathName());

    // A show with a file saved as a new name where other shows lie gets a folder of its own,
    // with its snapshots beside it.
    Captured<SaveResult> fifth;
    manager().saveShowAs(fifth.callback());
    rig.dialogs.choose(rig.defaultShowsFolder().getChildFile("Encore"));
    const auto encore = rig.defaultShowsFolder().getChildFile("Encore/Encore.orvikshow");
    EXPECT_EQ(fifth.values, (std::vector<SaveResult>{SaveResult::success}));
    EXPECT_EQ(rig.currentLocal()->getFile(), encore);
    EXPECT_TRUE(encore.getSiblingFile("snapshots").isDirectory());
    EXPECT_EQ(manager().getRecentlyOpenedShows().getEntries().front().path, encore.getFullPathName());

    // Empty callbacks are fine.
    manager().saveShow({});
}

TEST_F(ShowManagerTest, ANewShowSavedUnderTheNameOfAnotherNeverReplacesIt)
{
    // The first show named Gala in the default shows folder lands in Gala/Gala.orvikshow.
    manager().openNewShow();
    manager().saveShow({});
    rig.dialogs.choose(rig.defaultShowsFolder().getChildFile("Gala"));
    const auto gala = rig.defaultShowsFolder().getChildFile("Gala/Gala.orvikshow");
    ASSERT_TRUE(gala.existsAsFile());
    const auto before = gala.loadFileAsString();

    // A second new show given the same name: the dialog showed only the folder Gala, so the
    // show in it is kept and the save fails.
    manager().openNewShow();
    // Gives the second show a name of its own, so a replaced file would differ from the text kept
    // in before, and makes it dirty, so the flag can show that the failed save did not clear it.
    rig.touch();
    Captured<SaveResult> result;
    const LogSince log;
    manager().saveShow(result.callback());
    // The same choice as before leads to the same path, Gala/Gala.orvikshow, which now exists.
    rig.dialogs.choose(rig.defaultShowsFolder().getChildFile("Gala"));
    EXPECT_EQ(result.values, (std::vector<SaveResult>{SaveResult::failure}));
    EXPECT_TRUE(hasErrorLineWith(log.text(), "exists already and is not replaced")) << log.text();
    EXPECT_EQ(gala.loadFileAsString(), before);
    EXPECT_FALSE(rig.currentLocal()->hasFile());
    EXPECT_TRUE(manager().getShow().isDirty());
}

TEST_F(ShowManagerTest, OnlyTheLatestDialogAnswersAndItSavesTheShowCurrentThen)
{
    manager().openNewShow();
    Captured<SaveResult> first;
    Captured<SaveResult> second;
    manager().saveShow(first.callback());
    manager().saveShowAs(second.callback());
    ASSERT_EQ(rig.dialogs.count(), 2u);
    // The scripted handle marks its dialog closed when it is destroyed, so this shows that the
    // manager let go of the first one.
    EXPECT_FALSE(rig.dialogs.isOpen(0)) << "the first dialog is closed when the second opens";

    const auto folder = rig.temp.getChildFile("empty");
    folder.createDirectory();
    rig.dialogs.choose(folder.getChildFile("A.orvikshow"), 0);
    // The replaced request gets no callback at all, not even a failure.
    EXPECT_TRUE(first.values.empty());
    EXPECT_FALSE(folder.getChildFile("A.orvikshow").exists());

    // The dialog answers after the show has been closed: there is nothing to save.
    manager().closeShow();
    rig.dialogs.choose(folder.getChildFile("B.orvikshow"), 1);
    // Unlike the replaced dialog, the latest one still reports back: its caller learns of the
    // failure, and no file is made.
    EXPECT_EQ(second.values, (std::vector<SaveResult>{SaveResult::failure}));
    EXPECT_FALSE(folder.getChildFile("B.orvikshow").exists());
}

TEST_F(ShowManagerTest, DestroyingTheManagerClosesTheShowWithoutAsking)
{
    rig.follow("A");
    manager().openNewShow();
    rig.touch();
    const auto folder = rig.currentLocal()->getSnapshotDirectory();
    rig.journal.clear();

    // The followers are declared before the manager in the rig and so still exist here. The show
    // is dirty, yet it closes without a question, since no manager would be left to take the
    // answer.
    rig.manager.reset();
    EXPECT_EQ(rig.journal, (Journal{"A closing", "A closed"}));
    EXPECT_EQ(rig.prompt.count(), 0u);
    // The new show's snapshot folder is temporary and must go with the show, also on this path.
    EXPECT_FALSE(folder.exists());
}
