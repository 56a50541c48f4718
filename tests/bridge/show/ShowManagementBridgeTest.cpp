// The page's show life cycle: the functions it registers, "show.json" for each kind of show
// against checked-in texts, and every step the page drives, through scripted dialogs and save
// questions. SELVANE_WRITE_GOLDEN=1 writes the texts anew (review the difference before
// committing it).

#include "bridge/notifiers/DataChangedListener.h"
#include "bridge/show/ShowBridgeTestSupport.h"
#include "bridge/support/Golden.h"
#include "corelink/sync/SyncTreeIds.h"
#include "support/Pump.h"

#include <cstdlib>

using namespace selvane;
using namespace selvane::test;

namespace
{

// Walks through a show's life as the page drives it: bridge functions are called with JSON text,
// and the results are read from the state document, the show manager, the scripted dialogs and the
// simulated Core. A step that needs a decision stays open until the test answers the dialog or the
// save question, so the order is call, answer, check. State is compared either field by field or
// as a whole with stored texts. Steps that reach the Core finish later and are waited for by
// pumping.
class ShowManagementBridge : public ShowBridgeFixture
{
protected:
    // Setting the variable to any value, even 0, turns writing on, because only its presence is
    // tested. The file is then written before the comparison reads it. The temporary folder
    // appears as "<temp>" in the text, so the stored file does not depend on the machine.
    void expectGolden(const juce::String& name)
    {
        const auto file = "show/" + name + ".json";
        if (std::getenv("SELVANE_WRITE_GOLDEN") != nullptr)
            juce::File(SELVANE_TEST_DATA_DIR).getChildFile(file).replaceWithText(showJson() + "\n");
        EXPECT_EQ(showJson(), goldenText(file)) << file;
    }

    // Null both when no show is open and when the open show is a remote one, so tests check it
    // before following it.
    OfflineShow* offline() { return dynamic_cast<OfflineShow*>(manager().getCurrentShow()); }
};

// Keeps each notice in the order it came and never empties the list, so counts add up over a whole
// test.
struct RecordingListener : DataChangedListener
{
    void dataChanged(const juce::Identifier& identifier) override { heard.add(identifier.toString()); }
    juce::StringArray heard;
};

} // namespace

TEST_F(ShowManagementBridge, RegistersItsFifteenFunctionsInOrder)
{
    EXPECT_EQ(calls.names(),
              juce::StringArray({"createLocalShow", "openLocalShow", "saveShow", "saveShowAs", "closeShow",
                                 "revealShowFile", "openRemoteShowConnection", "openRemoteShow",
                                 "downloadRemoteShow", "closeRemoteShow", "uploadShow", "openExampleShow",
                                 "setShowName", "setNumInputChannelstrips", "setNumOutputChannelstrips"}));
}

TEST_F(ShowManagementBridge, ShowJsonForEachKindOfShow)
{
    expectGolden("no-show");

    calls.call("createLocalShow");
    expectGolden("new-offline-show");

    const auto file = managerRig().writeShow("shows/Gala/Gala.orvikshow", "Gala");
    calls.call("openLocalShow", "[" + quoted(file.getFullPathName()) + "]");
    expectGolden("opened-show");

    // Two edits make the show dirty: a name with quotes, which must come out escaped, and an
    // output count that leaves the input count alone.
    calls.call("setShowName", R"(["Gala \"Night\""])");
    calls.call("setNumOutputChannelstrips", "[16]");
    expectGolden("dirty-show");

    // Closed through the rig because the show has unsaved edits, for which the page's closeShow
    // would first ask a question.
    rig.closeShow();
    ASSERT_TRUE(rig.openRemote());
    // The Core's full tree may arrive after the connection is up. Without this wait the text could
    // still describe the tree from before it.
    ASSERT_TRUE(waitForCoresShowTree(*rig.core));
    expectGolden("remote-show");

    rig.closeShow();
    rig.openRemoteWithoutCore();
    expectGolden("remote-show-without-core");
}

TEST_F(ShowManagementBridge, FollowsTheShowAndAnnouncesEachChange)
{
    RecordingListener listener;
    bridge.addListener(&listener);
    calls.call("createLocalShow");
    calls.call("createLocalShow");
    // Two calls give three notices: the first opens a show, the second closes that show and opens
    // another.
    EXPECT_EQ(listener.heard, juce::StringArray({"Show", "Show", "Show"}));
    // The listener is a local and dies before the fixture's bridge, so it has to be taken off. It
    // also keeps the rename below out of the count.
    bridge.removeListener(&listener);

    // Built while a show is open, a bridge describes it at once; going away, it says nothing.
    calls.call("setShowName", R"(["Early"])");
    {
        // The inner block ends this bridge while the listener is still attached to it. The count
        // of three afterwards shows that its destruction sent no notice.
        ShowManagementInterface late(manager(), dialogs());
        EXPECT_EQ(juce::JSON::parse(web::toJsonText(late.getShowState()))["name"].toString(), "Early");
        late.addListener(&listener);
    }
    EXPECT_EQ(listener.heard.size(), 3);
}

TEST_F(ShowManagementBridge, CreatesOpensSavesAndSavesAs)
{
    calls.call("createLocalShow");
    ASSERT_NE(offline(), nullptr);

    // A new show has no file: saving asks where, and a cancelled dialog is a failure.
    auto saving = calls.start("saveShow");
    ASSERT_EQ(dialogs().last().title, "Save Show");
    // The call was begun with start() because its answer does not exist until the dialog is
    // closed; cancelling is what completes it, with an error status.
    dialogs().cancel();
    EXPECT_EQ(saving.outcome(), CallOutcome::answered(R"({"status" : "error"})"));

    const auto folder = managerRig().temp.getChildFile("saved");
    ASSERT_TRUE(folder.createDirectory());
    saving = calls.start("saveShow");
    // The chosen name ends in .txt, but the show is saved as First.orvikshow: the extension is
    // replaced, not added to.
    dialogs().choose(folder.getChildFile("First.txt"));
    EXPECT_EQ(saving.outcome(), CallOutcome::answered(R"({"status" : "success"})"));
    const auto first = folder.getChildFile("First.orvikshow");
    EXPECT_TRUE(first.existsAsFile());
    EXPECT_EQ(offline()->getFile(), first);

    // With a file, saving writes it without a dialog.
    const auto launched = dialogs().count();
    calls.call("setShowName", R"(["Renamed"])");
    EXPECT_EQ(calls.call("saveShow"), CallOutcome::answered(R"({"status" : "success"})"));
    EXPECT_EQ(dialogs().count(), launched);
    EXPECT_FALSE(showState()["dirty"]);

    saving = calls.start("saveShowAs");
    ASSERT_EQ(dialogs().last().title, "Save Show As");
    dialogs().choose(folder.getChildFile("Second.orvikshow"));
    EXPECT_EQ(saving.outcome(), CallOutcome::answered(R"({"status" : "success"})"));
    // A new name in a folder that holds something gets a folder of its own.
    const auto second = folder.getChildFile("Second/Second.orvikshow");
    EXPECT_EQ(showState()["projectPath"].toString(), second.getFullPathName());
    // The newest entry comes first, so the show just saved under a new name stands before the one
    // it came from.
    EXPECT_EQ(recentPaths(), juce::StringArray(second.getFullPathName(), first.getFullPathName()));

    // Opening through the page's own dialog, and by path; an empty text asks as well.
    calls.call("createLocalShow");
    calls.call("openLocalShow");
    ASSERT_EQ(dialogs().last().title, "Open Show");
    // "Renamed" was written to this file by the second save, so reading that name back shows that
    // the file's content was loaded.
    dialogs().choose(first);
    EXPECT_EQ(showState()["name"].toString(), "Renamed");
    EXPECT_EQ(recentPaths()[0], first.getFullPathName());

    calls.call("openLocalShow", R"([""])");
    ASSERT_EQ(dialogs().last().title, "Open Show");
    dialogs().cancel();
    EXPECT_EQ(offline()->getFile(), first);

    // The recent list's second entry, as the page opens it.
    calls.call("openLocalShow", "[" + quoted(recentPaths()[1]) + "]");
    // Before this call the list read first, second, so entry 1 was the second show. Opening it
    // moves it to the front and adds no duplicate, which leaves two entries.
    EXPECT_EQ(offline()->getFile(), second);
    EXPECT_EQ(recentPaths(), juce::StringArray(second.getFullPathName(), first.getFullPathName()));
}

TEST_F(ShowManagementBridge, PathsThatNameNoShowFileChangeNothing)
{
    calls.call("createLocalShow");
    // Comparing the pointer proves more than comparing the name: the same object is still open, so
    // nothing was closed and opened again.
    auto* before = manager().getCurrentShow();
    const auto launched = dialogs().count();
    for (const auto* arguments :
         {R"(["/no/such/file.orvikshow"])", R"(["relative/Gala.orvikshow"])", "[42]", "[{}]"})
    {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(calls.call("openLocalShow", arguments), CallOutcome::noAnswer());
        EXPECT_EQ(manager().getCurrentShow(), before);
    }
    // A missing argument or an empty text brings up the dialog, but a wrong path, a number or an
    // object does not: the count of dialogs has not moved.
    EXPECT_EQ(dialogs().count(), launched);
}

TEST_F(ShowManagementBridge, ClosingAsksAboutUnsavedChanges)
{
    const auto file = managerRig().writeShow("shows/Gala/Gala.orvikshow", "Gala");
    calls.call("openLocalShow", "[" + quoted(file.getFullPathName()) + "]");

    // Not dirty: closed at once.
    calls.call("closeShow");
    EXPECT_FALSE(manager().hasShow());
    EXPECT_EQ(prompt().count(), 0u);

    calls.call("openLocalShow", "[" + quoted(file.getFullPathName()) + "]");
    calls.call("setShowName", R"(["Gala 2"])");

    calls.call("closeShow");
    ASSERT_EQ(prompt().count(), 1u);
    // Cancelling keeps the show open with its edit, so the next closeShow asks again.
    prompt().answer(SaveAnswer::cancel);
    EXPECT_EQ(showState()["name"].toString(), "Gala 2");

    calls.call("closeShow");
    prompt().answer(SaveAnswer::yes);
    EXPECT_FALSE(manager().hasShow());
    calls.call("openLocalShow", "[" + quoted(file.getFullPathName()) + "]");
    EXPECT_EQ(showState()["name"].toString(), "Gala 2"); // saved before it closed

    calls.call("setShowName", R"(["Gala 3"])");
    calls.call("closeShow");
    // "Gala 3" is thrown away here, so opening the file again gives "Gala 2", the name last saved.
    prompt().answer(SaveAnswer::discard);
    EXPECT_FALSE(manager().hasShow());
    calls.call("openLocalShow", "[" + quoted(file.getFullPathName()) + "]");
    EXPECT_EQ(showState()["name"].toString(), "Gala 2");
    // One question for each close with unsaved changes: cancelled, answered yes and discarded. The
    // close without edits added none.
    EXPECT_EQ(prompt().count(), 3u);
}

TEST_F(ShowManagementBridge, OpensExampleShowsByTheirExactName)
{
    calls.call("openExampleShow", R"(["GrandTheatre"])");
    ASSERT_NE(offline(), nullptr);
    auto* example = manager().getCurrentShow();
    // An example has no file of its own: its path is empty, it is not listed among the recent
    // shows, and there is nothing to reveal.
    EXPECT_EQ(showState()["projectPath"].toString(), "");
    EXPECT_TRUE(recentPaths().isEmpty());

    calls.call("revealShowFile");
    EXPECT_TRUE(revealed.empty());

    // Names must match in letter case too. A wrong case, a missing name and a number all leave the
    // same show object open.
    for (const auto* arguments : {R"(["grandtheatre"])", "[]", "[7]"})
    {
        SCOPED_TRACE(arguments);
        calls.call("openExampleShow", arguments);
        EXPECT_EQ(manager().getCurrentShow(), example);
    }
}

TEST_F(ShowManagementBridge, RevealsOnlyAShowFileThatExists)
{
    // Called with no show open. The size of 1 checked further down shows that this call revealed
    // nothing.
    calls.call("revealShowFile");
    const auto file = managerRig().writeShow("shows/Gala/Gala.orvikshow", "Gala");
    calls.call("openLocalShow", "[" + quoted(file.getFullPathName()) + "]");
    calls.call("revealShowFile");
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0], file);

    // The show stays open while its file disappears, so the next call shows that the file's
    // existence is tested when revealing and not just when opening.
    ASSERT_TRUE(file.deleteFile());
    calls.call("revealShowFile");
    EXPECT_EQ(revealed.size(), 1u);
}

TEST_F(ShowManagementBridge, ChannelCountsFromThePageAreCheckedBeforeTheyReachTheShow)
{
    // Without a show nothing happens.
    EXPECT_EQ(calls.call("setNumInputChannelstrips", "[4]"), CallOutcome::noAnswer());

    // Starts from 8, a count that no case expects, so the first case already has to change
    // something.
    rig.openOffline(8, 8);
    struct Case
    {
        const char* arguments;
        int expected;
    };
    // The cases share one show and are not reset, so their order matters: a refused count leaves
    // the value of the case before it. 2.7 is cut to 2, "12abc" gives 12 and true gives 1; from
    // there -1, 513 and "abc" are refused and 1 stays. After 512, the upper limit, -2.5 is refused
    // and 512 stays.
    const Case cases[]{
        {"[0]", 0},   {"[2.7]", 2},  {"[\"12abc\"]", 12}, {"[true]", 1},   {"[-1]", 1},
        {"[513]", 1}, {"[1e12]", 1}, {"[\"abc\"]", 1},    {"[\"-5\"]", 1}, {"[null]", 1},
        {"[]", 1},    {"[[3]]", 1},  {"[512]", 512},      {"[-2.5]", 512}, {"[\"9999999999\"]", 512},
    };
    for (const auto& [arguments, expected] : cases)
    {
        SCOPED_TRACE(arguments);
        calls.call("setNumInputChannelstrips", arguments);
        calls.call("setNumOutputChannelstrips", arguments);
        const auto reader = rig.show().getShowReader();
        EXPECT_EQ(reader.getNumInputChannels(), expected);
        EXPECT_EQ(reader.getNumOutputChannels(), expected);
        // The offline show keeps its channel lists in line with the counts.
        EXPECT_EQ(rig.show().getChannelsReader().getInputChannels().size(), expected);
        EXPECT_EQ(rig.show().getChannelsReader().getOutputChannels().size(), expected);
    }
    EXPECT_EQ(showState()["numInputChannelstrips"], juce::var(512));
}

TEST_F(ShowManagementBridge, ConnectsToACoreOnlyWithAHostTextAndAnIntegerPort)
{
    coresim::CoreSimulator::Settings settings;
    settings.synchroniseTrees = true;
    coresim::CoreSimulator core(settings);
    ASSERT_TRUE(core.start());
    const auto port = juce::String(core.getPort());

    calls.call("createLocalShow");
    auto* before = manager().getCurrentShow();
    // Refused are a port given as text, a third argument, a missing port, a host that is a number,
    // a port with a fraction, and ports outside the range. The call takes exactly two arguments,
    // each of the right type.
    for (const auto& arguments :
         {R"(["127.0.0.1", ")" + port + "\"]", "[\"127.0.0.1\", " + port + ", 3]",
          juce::String(R"(["127.0.0.1"])"), "[127, " + port + "]", "[\"127.0.0.1\", " + port + ".5]",
          juce::String(R"(["127.0.0.1", 70000])"), juce::String(R"(["127.0.0.1", -1])"), juce::String("[]")})
    {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(calls.call("openRemoteShowConnection", arguments), CallOutcome::noAnswer());
        EXPECT_EQ(manager().getCurrentShow(), before);
    }
    // The refusals came before any connection was tried: the Core, which has been running all
    // along, has seen no client.
    EXPECT_EQ(core.getNumClients(), 0);

    calls.call("openRemoteShowConnection", "[\"127.0.0.1\", " + port + "]");
    ASSERT_NE(rig.remote(), nullptr);
    EXPECT_EQ(showState()["showType"].toString(), "live");
    ASSERT_TRUE(pumpUntil([&] { return static_cast<bool>(showState()["isRemoteShowLoaded"]); }));
    // The rename below must act on the Core's own tree, not on one that the Core's full copy has
    // still to replace.
    ASSERT_TRUE(waitForCoresShowTree(core));

    // A name given on a remote show goes to the Core.
    calls.call("setShowName", R"(["On the Core"])");
    ASSERT_TRUE(pumpUntil(
        [&] {
            return core.getTreeSync()->getTree(syncTreeIds::show).getProperty("name").toString() ==
                   "On the Core";
        }))
        << "the Core's SHOW tree";
    EXPECT_EQ(showState()["name"].toString(), "On the Core");

    // Saving under a new name is no remote show's business.
    EXPECT_EQ(calls.call("saveShowAs"), CallOutcome::answered(R"({"status" : "error"})"));
}

TEST_F(ShowManagementBridge, OpensAndClosesTheCoresShows)
{
    ASSERT_TRUE(rig.openRemote());
    auto& store = rig.core->getRequestHandler().getStore();
    ASSERT_NE(store.getLoadedShow(), nullptr);

    const auto requestsBefore = rig.core->getRequestHandler().getRequests().size();
    calls.call("openRemoteShow", "[5]"); // not an id
    // There is no event to wait for when nothing should happen, so a fixed pause gives a wrong
    // request time to arrive.
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(rig.core->getRequestHandler().getRequests().size(), requestsBefore);

    // The Core closes its show, then opens the other one.
    const auto id = store.getShows().back().id;
    // Opening the show that is already loaded would make the wait below end at once, so the two
    // ids must differ.
    ASSERT_NE(store.getLoadedShow()->id, id);
    calls.call("openRemoteShow", "[" + quoted(id) + "]");
    ASSERT_TRUE(
        pumpUntil([&] { return store.getLoadedShow() != nullptr && store.getLoadedShow()->id == id; }));
    const auto& requests = rig.core->getRequestHandler().getRequests();
    // Guards the index size() - 2, which is unsigned and would wrap round to a huge number with
    // fewer than two requests.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2].payload(), R"({"action":"close"})");
    EXPECT_EQ(requests.back().payload(), R"({"action":"open","id":")" + id + "\"}");

    // A Core that refuses to close keeps its show: nothing is opened.
    rig.core->getRequestHandler().setAnswerText(R"({"status" : "error", "message" : "busy"})");
    const auto answered = rig.core->getRequestHandler().getAnswers().size();
    calls.call("openRemoteShow", R"(["show-1"])");
    // Waits for the Core's refusal, then a little longer. Just one new answer, with "close" as the
    // last request, shows that no "open" followed.
    ASSERT_TRUE(pumpUntil([&] { return rig.core->getRequestHandler().getAnswers().size() > answered; }));
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(rig.core->getRequestHandler().getAnswers().size(), answered + 1);
    EXPECT_EQ(rig.core->getRequestHandler().getRequests().back().payload(), R"({"action":"close"})");

    // Takes back the fixed refusal, so that the Core really closes its show in the next step.
    rig.core->getRequestHandler().setAnswerText(std::nullopt);
    calls.call("closeRemoteShow");
    // Two waits, because the Core's store empties first and the page's state follows once the
    // change has been passed on.
    ASSERT_TRUE(pumpUntil([&] { return store.getLoadedShow() == nullptr; }));
    ASSERT_TRUE(pumpUntil([&] { return !static_cast<bool>(showState()["isRemoteShowLoaded"]); }));
    EXPECT_NE(rig.remote(), nullptr); // the link stays

    // On an offline show both do nothing; closing a remote show needs no question.
    calls.call("createLocalShow");
    EXPECT_EQ(prompt().count(), 0u);
    const auto count = rig.core->getRequestHandler().getRequests().size();
    calls.call("closeRemoteShow");
    calls.call("openRemoteShow", R"(["show-1"])");
    EXPECT_EQ(rig.core->getRequestHandler().getRequests().size(), count);
}

TEST_F(ShowManagementBridge, WithoutAShowTheStepsDoNothingOrFail)
{
    EXPECT_EQ(calls.call("saveShow"), CallOutcome::answered(R"({"status" : "error"})"));
    EXPECT_EQ(calls.call("saveShowAs"), CallOutcome::answered(R"({"status" : "error"})"));
    for (const auto* name : {"closeShow", "closeRemoteShow", "revealShowFile"})
        EXPECT_EQ(calls.call(name), CallOutcome::noAnswer()) << name;
    EXPECT_EQ(calls.call("setShowName", R"(["Nobody"])"), CallOutcome::noAnswer());
    // Compared with the same stored text as a fresh start, so the name sent without a show has
    // left no trace.
    EXPECT_EQ(showJson(), goldenText("show/no-show.json"));
}

TEST_F(ShowManagementBridge, OpeningAnotherCoreShowAsksAboutTheCoresUnsavedChanges)
{
    ASSERT_TRUE(rig.openRemote());
    ASSERT_TRUE(waitForCoresShowTree(*rig.core));
    // Set on the Core's side, so the flag has to travel to the page first. Asking to open before
    // it arrives would bring up no question.
    rig.coreTree(syncTreeIds::show).setProperty("isDirty", true, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return static_cast<bool>(showState()["dirty"]); }));
    auto& handler = rig.core->getRequestHandler();
    const auto sent = handler.getRequests().size();

    calls.call("openRemoteShow", R"(["show-2"])");
    ASSERT_EQ(prompt().count(), 1u);
    prompt().answer(SaveAnswer::cancel);
    pumpFor(std::chrono::milliseconds(100));
    // Cancelling stops the whole step: not even the "close" request has been sent.
    EXPECT_EQ(handler.getRequests().size(), sent);

    // "Yes": the Core saves, closes and opens the other show.
    calls.call("openRemoteShow", R"(["show-2"])");
    prompt().answer(SaveAnswer::yes);
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            // The Core has no loaded show between closing one and opening the next, so null is
            // expected here for a while.
            const auto* loaded = handler.getStore().getLoadedShow();
            return loaded != nullptr && loaded->id == "show-2";
        }));
    juce::StringArray payloads;
    // Only requests made since the count was taken are collected. The cancelled attempt added
    // none, so exactly three remain, and saving must come before closing or the edits would be
    // lost.
    for (auto i = sent; i < handler.getRequests().size(); ++i)
        payloads.add(handler.getRequests()[i].payload());
    EXPECT_EQ(payloads, juce::StringArray(R"({"action":"save"})", R"({"action":"close"})",
                                          R"({"action":"open","id":"show-2"})"));
}
