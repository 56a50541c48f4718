// The remote show's requests against the in-process Core simulator: the form in which each
// reaches the Core, what its callback receives, what the Core's trees then show, and the Core's
// faulty answers and lost link.

#include "RemoteShowTestSupport.h"

#include "support/Pump.h"
#include "support/TempFolder.h"

#include "coresim/ShowStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace selvane;
using namespace selvane::test;
using coresim::RequestHandler;
using coresim::ShowStore;

namespace
{

// Drives each request of a RemoteShow against the simulated Core and checks three things: the JSON
// that reached the Core, what the callback received, and the state of the synchronised trees. The
// fixture's helpers turn the asynchronous calls into blocking ones by pumping messages until an
// outcome is recorded. Later tests change how the Core answers, or close its link, and move a test
// clock to make requests expire. Pass-through operations then receive this timeout text, while
// save and close reduce any answer to a result value.
const juce::String timeoutAnswer{"{\"status\" : \"timeout\"}"};

class RemoteShowRequests : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(link.open()); }

    RemoteShow& show() { return *link.show; }
    ShowStore& store() { return link.core().getStore(); }

    /** Runs one pass-through operation and returns what its callback received (once). */
    juce::String ask(const std::function<void(Show::ReplyCallback)>& operation)
    {
        TextOutcome outcome;
        operation(outcome.callback());
        // The placeholder matches no expected answer, so a request that never ends fails its test
        // instead of hanging it.
        if (!pumpUntil([&] { return outcome.ended(); }))
            return "(no answer)";
        // Lets queued messages run before the count below, so a second call of the callback would
        // be seen.
        EXPECT_TRUE(drainPostedMessages());
        EXPECT_EQ(outcome.values.size(), 1u);
        return outcome.values.front();
    }

    SaveResult save()
    {
        Outcome<SaveResult> outcome;
        static_cast<Show&>(show()).save(outcome.callback());
        EXPECT_TRUE(pumpUntil([&] { return outcome.ended(); }));
        // The missing outcome has already been recorded as a failure; the fallback only avoids
        // calling front() on an empty vector.
        return outcome.values.empty() ? SaveResult::success : outcome.values.front();
    }

    CloseResult closeShow()
    {
        Outcome<CloseResult> outcome;
        RemoteShowTestAccess::closeShow(show(), outcome.callback());
        EXPECT_TRUE(pumpUntil([&] { return outcome.ended(); }));
        return outcome.values.empty() ? CloseResult::closed : outcome.values.front();
    }

    juce::StringArray snapshots(const juce::String& section)
    {
        juce::StringArray names;
        // A section that does not exist and one without snapshots both give an empty list.
        show().forEachSnapshotSection(
            [&](const juce::String& s, vt::SnapshotsReader list)
            {
                if (s == section)
                    for (const auto& snapshot : list)
                        names.add(snapshot.getName());
            });
        return names;
    }

    RemoteLink link;
};

} // namespace

TEST_F(RemoteShowRequests, EachOperationReachesTheCoreInItsFormAndComesBack)
{
    // Requests and answers alike: the Core's trees have changed by the time an answer arrives.
    EXPECT_EQ(save(), SaveResult::success);
    EXPECT_EQ(link.lastRequest().name(), "manageShows");
    EXPECT_EQ(link.lastRequest().payload(), R"({"action":"save"})");
    EXPECT_EQ(store().getNumSaves(), 1);

    auto answer = parsed(ask([&](auto cb) { show().openShow("show-2", cb); }));
    EXPECT_EQ(link.lastRequest().payload(), R"({"action":"open","id":"show-2"})");
    EXPECT_EQ(answer["status"].toString(), "success");
    // The reader already shows the new show without further pumping, which holds because the tree
    // change arrives ahead of the answer.
    EXPECT_EQ(show().getShowReader().getName(), "Rehearsal");
    EXPECT_EQ(snapshots("immersive"), juce::StringArray("Scene 1", "Scene 2"));
    EXPECT_TRUE(snapshots("input").isEmpty());

    answer = parsed(ask([&](auto cb) { show().loadSnapshot("immersive", "Scene 2", 2.5, cb); }));
    EXPECT_EQ(link.lastRequest().name(), "manageSnapshots");
    EXPECT_EQ(link.lastRequest().payload(),
              R"({"action":"load","type":"immersive","name":"Scene 2","transitionTimeOverride":2.5})");
    EXPECT_EQ(answer["status"].toString(), "success");
    EXPECT_EQ(show().getSnapshotsListReader().getLastLoadedImmersiveSnapshot(), "Scene 2");

    // Without an override the transitionTimeOverride key is left out of the request altogether,
    // not sent as zero or null.
    answer = parsed(ask([&](auto cb) { show().loadSnapshot("immersive", "Scene 1", std::nullopt, cb); }));
    EXPECT_EQ(link.lastRequest().payload(), R"({"action":"load","type":"immersive","name":"Scene 1"})");
    EXPECT_FALSE(store().getLastLoadedSnapshot("immersive")->transitionTime.has_value());

    answer = parsed(ask([&](auto cb) { show().saveSnapshot("venue", "Wide", cb); }));
    EXPECT_EQ(link.lastRequest().payload(), R"({"action":"createAndStore","type":"venue","name":"Wide"})");
    EXPECT_EQ(answer["status"].toString(), "success");
    EXPECT_EQ(snapshots("venue"), juce::StringArray("Wide"));

    // Scene 1 was the last one loaded, so deleting it also clears the name of the last loaded
    // snapshot, checked below.
    answer = parsed(ask([&](auto cb) { show().deleteSnapshot("immersive", "Scene 1", cb); }));
    EXPECT_EQ(link.lastRequest().payload(), R"({"action":"delete","type":"immersive","name":"Scene 1"})");
    EXPECT_EQ(snapshots("immersive"), juce::StringArray("Scene 2"));
    EXPECT_TRUE(show().getSnapshotsListReader().getLastLoadedImmersiveSnapshot().isEmpty());

    // The Core's errors come back as it wrote them.
    const auto missing = ask([&](auto cb) { show().deleteSnapshot("immersive", "Scene 1", cb); });
    // Compares the raw text, so even a change in spacing or key order on the way to the callback
    // would fail.
    EXPECT_EQ(missing, link.core().getAnswers().back().json);
    EXPECT_EQ(parsed(missing)["message"].toString(), "Snapshot not found: Scene 1");

    answer = parsed(ask([&](auto cb) { show().downloadShow("show-1", cb); }));
    EXPECT_EQ(link.lastRequest().payload(), R"({"action":"download","id":"show-1"})");
    juce::MemoryOutputStream archive;
    // The archive travels as Base64 text inside the JSON answer and has to be decoded before it
    // can be read.
    ASSERT_TRUE(juce::Base64::convertFromBase64(archive, answer["data"].toString()));
    EXPECT_EQ(ShowStore::readShowArchive(archive.getMemoryBlock())->name, "Demo Show");

    TempFolder folder;
    const auto showFile = folder.getChildFile("Tour.orvikshow");
    ASSERT_TRUE(showFile.replaceWithText("<SelvaneOrvikShow name=\"Tour\"/>"));
    // create() also makes the parent folders. The file stays empty; its folder and name alone
    // yield the snapshot Loud in the section input.
    ASSERT_TRUE(folder.getChildFile("snapshots/input/Loud.xml").create());
    answer = parsed(ask([&](auto cb) { show().uploadShow(showFile, cb); }));
    EXPECT_EQ(answer["status"].toString(), "success");
    EXPECT_EQ(answer["id"].toString(), "show-3");
    EXPECT_EQ(store().getShows().back().snapshots.at("input"), juce::StringArray("Loud"));
    // Two shows existed before, so the uploaded one is the third, in keeping with its id show-3.
    EXPECT_EQ(parsed(show().getCoreShowManagerInfo().getAvailableProjectsListJson()).size(), 3);

    EXPECT_EQ(closeShow(), CloseResult::closed);
    EXPECT_EQ(link.lastRequest().payload(), R"({"action":"close"})");
    EXPECT_FALSE(show().getCoreShowManagerInfo().getIsShowLoaded());
    EXPECT_TRUE(snapshots("immersive").isEmpty());

    // Nothing is loaded now: the Core refuses, and save and close report failure.
    EXPECT_EQ(closeShow(), CloseResult::cancelled);
    EXPECT_EQ(save(), SaveResult::failure);
    // Still the one save from the start of the test: the refused save left the counter alone.
    EXPECT_EQ(store().getNumSaves(), 1);

    // The show stays connected throughout.
    EXPECT_EQ(show().getConnection().getState(), v2::CoreConnection::ConnectionState::connected);
}

TEST_F(RemoteShowRequests, SaveAndCloseSucceedOnlyOnAnObjectWhoseStatusIsSuccess)
{
    struct Case
    {
        juce::String answer;
        bool success;
    };
    // The near misses matter most: status as an array holding the word, a key with a capital S,
    // and the bare word as a JSON string are all refused. Extra keys and spacing around the colon
    // do no harm.
    const Case cases[] = {
        {"{\"status\" : \"success\"}", true},
        {"{\"message\":\"saved\",\"status\":\"success\"}", true},
        {"{\"status\":\"error\",\"message\":\"disk full\"}", false},
        {"{\"status\":[\"success\"]}", false},
        {"{\"Status\":\"success\"}", false},
        {"[\"success\"]", false},
        {"\"success\"", false},
        {"", false},
        {"status: success", false},
        {juce::String::repeatedString("[", 100000), false}, // deep nesting exhausts no stack
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer.substring(0, 60));
        // This text now answers whatever is asked, so save, close and open below receive the same
        // reply.
        link.core().setAnswerText(c.answer);
        EXPECT_EQ(save(), c.success ? SaveResult::success : SaveResult::failure);
        EXPECT_EQ(closeShow(), c.success ? CloseResult::closed : CloseResult::cancelled);
        // The pass-through operations hand the text on as it came.
        EXPECT_EQ(ask([&](auto cb) { show().openShow("x", cb); }), c.answer);
    }
}

TEST_F(RemoteShowRequests, FaultyAnswersAreIgnoredAndEachCallbackRunsOnce)
{
    struct Case
    {
        RequestHandler::AnswerMode mode;
        // Whether a usable answer comes before the timeout; a foreign id, a late answer and
        // silence all count as no answer.
        bool answered;
    };
    const Case cases[] = {
        {RequestHandler::AnswerMode::twice, true},
        {RequestHandler::AnswerMode::foreignId, false},
        {RequestHandler::AnswerMode::late, false},
        {RequestHandler::AnswerMode::none, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        link.core().setAnswerMode(c.mode, 1000);
        // The simulator's list of answers grows from case to case, so the wait below counts from
        // here.
        const auto answersBefore = link.core().getAnswers().size();

        TextOutcome loaded;
        Outcome<SaveResult> saved;
        // Two requests wait together, one handing on text and one giving a result, so a mix-up
        // between them would show.
        show().loadSnapshot("input", "Soundcheck", std::nullopt, loaded.callback());
        static_cast<Show&>(show()).save(saved.callback());
        ASSERT_TRUE(link.showToCoreDelivered());
        if (!c.answered)
            link.clock.passAllTimeouts(); // a late answer comes after its request has timed out
        ASSERT_TRUE(pumpUntil([&] { return loaded.ended() && saved.ended(); }));

        // Every answer the Core sends has arrived before the outcome is judged.
        const auto answersSent = c.mode == RequestHandler::AnswerMode::none    ? 0u
                                 : c.mode == RequestHandler::AnswerMode::twice ? 4u
                                                                               : 2u;
        // Two requests are waiting: with twice they draw 2 * 2 = 4 answers, with a foreign id or
        // late one each, and with none 0.
        ASSERT_TRUE(
            pumpUntil([&] { return link.core().getAnswers().size() == answersBefore + answersSent; }));
        ASSERT_TRUE(link.coreToShowDelivered());
        // A second pass over the timeouts: a request that was still registered after its answer
        // would call back again here.
        link.clock.passAllTimeouts();
        ASSERT_TRUE(link.coreToShowDelivered());
        ASSERT_TRUE(drainPostedMessages());

        ASSERT_EQ(loaded.values.size(), 1u);
        ASSERT_EQ(saved.values.size(), 1u);
        if (c.answered)
        {
            EXPECT_EQ(parsed(loaded.values[0])["status"].toString(), "success");
            EXPECT_EQ(saved.values[0], SaveResult::success);
        }
        else
        {
            EXPECT_EQ(loaded.values[0], timeoutAnswer);
            // The timeout text has the status timeout, not success, and so a save reports failure.
            EXPECT_EQ(saved.values[0], SaveResult::failure);
        }
    }
}

TEST_F(RemoteShowRequests, TheCoreClosingTheLinkWhileARequestWaitsEndsItAndReportsTheLossOnce)
{
    link.core().setAnswerMode(RequestHandler::AnswerMode::none);
    Outcome<SaveResult> saved;
    static_cast<Show&>(show()).save(saved.callback());
    // The request has to reach the Core before the link closes; otherwise this would test an
    // unsent request.
    ASSERT_TRUE(link.showToCoreDelivered());

    link.coreClient().close();
    ASSERT_TRUE(pumpUntil([&] { return link.listener.losses() == 1; }));
    EXPECT_EQ(show().getConnection().getState(), v2::CoreConnection::ConnectionState::disconnected);

    // A request made after the loss goes nowhere and ends the same way.
    TextOutcome opened;
    show().openShow("show-2", opened.callback());

    // The trees keep what the Core last sent.
    EXPECT_TRUE(show().getCoreShowManagerInfo().getIsShowLoaded());

    // Both requests end by their timeouts: the one that was waiting when the link closed and the
    // one made afterwards.
    link.clock.passAllTimeouts();
    ASSERT_TRUE(pumpUntil([&] { return saved.ended() && opened.ended(); }));
    ASSERT_TRUE(drainPostedMessages());
    EXPECT_EQ(saved.values, std::vector<SaveResult>{SaveResult::failure});
    EXPECT_EQ(opened.values, std::vector<juce::String>{timeoutAnswer});
    // Checked again at the end, since neither the later request nor the timeouts may report the
    // loss a second time.
    EXPECT_EQ(link.listener.losses(), 1);
}

TEST_F(RemoteShowRequests, EmptyCallbacksAreNeverCalledAndTheRequestsStillGo)
{
    const auto before = link.core().getRequests().size();
    // Empty braces make an empty std::function, and calling one throws std::bad_function_call, so
    // a missing check in the answer or timeout path would come to light.
    static_cast<Show&>(show()).save({});
    RemoteShowTestAccess::closeShow(show(), {});
    show().openShow("show-1", {});
    show().saveSnapshot("input", "X", {});
    show().uploadShow(juce::File(), {}); // no archive: nothing sent, nothing called
    ASSERT_TRUE(link.showToCoreDelivered());
    // Save, close, open and saveSnapshot make four; the upload without an archive adds none.
    EXPECT_EQ(link.core().getRequests().size(), before + 4);
    // Reuses the request count as the base for answers, which fits because the Core answers each
    // request once in its normal mode.
    ASSERT_TRUE(pumpUntil([&] { return link.core().getAnswers().size() == before + 4; }));
    ASSERT_TRUE(link.coreToShowDelivered());
    // With the answers already in, this would expose a timeout that still tried to call an empty
    // callback.
    link.clock.passAllTimeouts();
    ASSERT_TRUE(link.coreToShowDelivered());
}
