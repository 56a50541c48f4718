// Requests over a real connection to the Core simulator: the form that reaches it, its answers
// from its store of shows and snapshots, and its faults (late, twice, foreign id, none, loss).

#include "../connection/ConnectionTestSupport.h"

#include "support/Pump.h"

#include "corelink/requests/PendingRequests.h"
#include "corelink/requests/RequestCatalogue.h"
#include "corelink/requests/ResponseListener.h"
#include "coresim/RequestHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace selvane::v2::CoreConnection;
namespace catalogue = selvane::v2::CoreConnection::RequestCatalogue;
using selvane::coresim::RequestHandler;
using selvane::coresim::ShowStore;
using selvane::test::pumpUntil;
using selvane::test::SimulatorLink;

namespace
{

// Filled by the callbacks of one request. Answers are collected and time-outs counted, rather than
// a flag set, so that a request completed twice shows up.
struct Outcome
{
    juce::String id;
    std::vector<juce::String> answers;
    int timeouts = 0;
    bool ended() const { return !answers.empty() || timeouts > 0; }
};

/** The program's side of requests, as the remote show holds it: the table and the response
    listener on the connection. */
class Requester
{
public:
    explicit Requester(ClientToCoreConnection& connection_)
        : connection(connection_)
    {
        // The callback is set before the listener joins the connection, so no response can arrive
        // while it is empty. It captures this, so a Requester must stay at its address.
        responses.onResponseReceived = [this](const Response& response) { table.handleResponse(response); };
        connection.addListener(&responses);
    }
    // Takes the listener off while it still exists. The connection must outlive the Requester for
    // this, which is why both owners below declare it first.
    ~Requester() { connection.removeListener(&responses); }

    std::shared_ptr<Outcome> send(const catalogue::Entry& entry,
                                  std::optional<juce::RelativeTime> timeout = std::nullopt)
    {
        // Shared by the two callbacks and the test, so it stays valid whichever of them is dropped
        // first.
        auto outcome = std::make_shared<Outcome>();
        auto request = catalogue::makeRequest(
            entry, [outcome](const juce::String& json) { outcome->answers.push_back(json); },
            [outcome] { ++outcome->timeouts; });
        if (timeout)
            request.timeout = *timeout;
        outcome->id = request.id;
        // The entry goes into the table before the request is sent, so that the answer finds it.
        // The result of sendRequest is not looked at: a request that could not leave still has its
        // entry and ends with its time-out.
        table.add(request);
        sendRequest(connection, request);
        return outcome;
    }

    /** Sends and waits for the answer; its "status" and "message". */
    juce::var ask(const catalogue::Entry& entry)
    {
        const auto outcome = send(entry);
        // No end in time, a time-out and more than one answer all give a void var, which callers
        // notice because it is not an object.
        if (!pumpUntil([&] { return outcome->ended(); }) || outcome->answers.size() != 1)
            return {};
        return juce::JSON::parse(outcome->answers[0]);
    }

    ClientToCoreConnection& connection;
    // Declared before the response listener, so it is destroyed after it: the listener's callback
    // uses the table.
    PendingRequests table;
    ResponseListener<ClientToCoreConnection> responses;
};

class RequestsWithSimulator : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a connection.
    void SetUp() override { ASSERT_TRUE(link.connectAndHandshake()); }

    RequestHandler& core() { return link.simulator.getRequestHandler(); }
    ShowStore& store() { return core().getStore(); }

    // Must stay above the requester, which is built on its connection and leaves that connection
    // again in its destructor.
    SimulatorLink link;
    Requester requester{link.connection};
};

// Replaces the time-outs of 5 to 15 seconds from the catalogue where a test waits for a request to
// run out.
const juce::RelativeTime shortTimeout = juce::RelativeTime::milliseconds(300);

} // namespace

TEST_F(RequestsWithSimulator, ARequestArrivesInItsFormAndItsCallbackRunsOnceWithTheAnswer)
{
    // Never sent; it only supplies the expected size. Its id is not the one that travels, but ids
    // have the same length, so the sizes must agree.
    auto request = catalogue::makeRequest(catalogue::closeShow());
    const auto expected = encodeRequest(request);
    const auto outcome = requester.send(catalogue::closeShow());

    ASSERT_TRUE(pumpUntil([&] { return outcome->ended(); }));
    ASSERT_EQ(core().getRequests().size(), 1u);
    const auto& received = core().getRequests()[0];
    EXPECT_EQ(received.id(), outcome->id);
    EXPECT_EQ(received.name(), "manageShows");
    EXPECT_EQ(received.payload(), "{\"action\":\"close\"}");
    // Byte for byte: id, NUL, name, NUL, payload, NUL.
    const std::string raw(static_cast<const char*>(received.raw.getData()), received.raw.getSize());
    EXPECT_EQ(raw, outcome->id.toStdString() + '\0' + "manageShows" + '\0' + "{\"action\":\"close\"}" + '\0');
    EXPECT_EQ(received.raw.getSize(), expected.getSize());

    ASSERT_EQ(outcome->answers.size(), 1u);
    EXPECT_TRUE(catalogue::isSuccessAnswer(outcome->answers[0])) << outcome->answers[0];
    EXPECT_EQ(outcome->timeouts, 0);
    // The answer has taken the request out of the table, so no time-out can follow.
    EXPECT_EQ(requester.table.size(), 0u);
}

TEST_F(RequestsWithSimulator, FaultyAnswersAreIgnoredAndTheRequestEndsOnce)
{
    struct Case
    {
        RequestHandler::AnswerMode mode;
        int answersSent;
        bool answered;
    };
    // Only the first row completes by an answer: its second copy finds no entry any more. A
    // foreign id matches no entry, and the late answer comes after the 300 ms have ended the
    // request, so both are received and dropped.
    const Case cases[] = {
        {RequestHandler::AnswerMode::twice, 2, true},
        {RequestHandler::AnswerMode::foreignId, 1, false},
        {RequestHandler::AnswerMode::late, 1, false},
        {RequestHandler::AnswerMode::none, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The rows share one connection and the counts keep growing, so each row compares with the
        // numbers at its start. After the four rows 2 + 1 + 1 + 0 = 4 answers have been sent.
        const auto answersBefore = core().getAnswers().size();
        const auto group3Before = link.listener.messages(3).size();
        core().setAnswerMode(c.mode, 900);

        const auto outcome = requester.send(catalogue::saveShow(), shortTimeout);
        ASSERT_TRUE(pumpUntil([&] { return outcome->ended(); }));
        // Every answer the simulator sends has reached the program before the outcome is judged.
        ASSERT_TRUE(pumpUntil([&] { return core().getAnswers().size() == answersBefore + c.answersSent; }));
        // The listener on the connection sees answers that the table ignores, so its count proves
        // that a dropped answer really arrived.
        ASSERT_TRUE(
            pumpUntil([&] { return link.listener.messages(3).size() == group3Before + c.answersSent; }));
        // Lets posted work run first; a second completion still in the queue would otherwise be
        // missed by the checks below.
        ASSERT_TRUE(selvane::test::drainPostedMessages());

        EXPECT_EQ(outcome->answers.size(), c.answered ? 1u : 0u);
        EXPECT_EQ(outcome->timeouts, c.answered ? 0 : 1);
        EXPECT_EQ(requester.table.size(), 0u);
    }
}

TEST_F(RequestsWithSimulator, TheCoreClosingTheLinkWhileARequestWaitsEndsItAndReportsTheLossOnce)
{
    core().setAnswerMode(RequestHandler::AnswerMode::none);
    const auto waiting = requester.send(catalogue::saveShow(), shortTimeout);
    // The request must have reached the Core before the link is closed, or this would test a
    // request that was never delivered.
    ASSERT_TRUE(pumpUntil([&] { return core().getRequests().size() == 1; }));

    link.client().close();
    // The loss itself does not complete the request. It stays in the table until its time-out, so
    // both events are awaited.
    ASSERT_TRUE(pumpUntil([&] { return link.listener.losses() == 1 && waiting->ended(); }));
    EXPECT_EQ(link.connection.getState(), ConnectionState::disconnected);

    // A request made after the loss goes nowhere and ends with its time-out too.
    const auto afterLoss = requester.send(catalogue::closeShow(), shortTimeout);
    ASSERT_TRUE(pumpUntil([&] { return afterLoss->ended(); }));
    ASSERT_TRUE(selvane::test::drainPostedMessages());

    for (const auto& outcome : {waiting, afterLoss})
    {
        EXPECT_EQ(outcome->timeouts, 1);
        EXPECT_TRUE(outcome->answers.empty());
    }
    // Counted again at the end: sending on the closed connection must not report a second loss.
    EXPECT_EQ(link.listener.losses(), 1);
    EXPECT_EQ(requester.table.size(), 0u);
}

TEST_F(RequestsWithSimulator, ShowAndSnapshotRequestsActOnTheSimulatorsStore)
{
    const auto uploaded = ShowStore::makeShowArchive("Upload", {{"input", {"A", "B"}}});
    struct Step
    {
        catalogue::Entry request;
        const char* status;
        // An expected "" also fits an answer without a message, because a missing property reads
        // as an empty string.
        const char* message;
    };
    // The order matters, as each step works on the store the earlier ones left. The second delete
    // of "Scene 1" fails because the first succeeded, and the last three steps fail because the
    // show has just been closed. The refused uploads differ: one is not Base64, the other decodes
    // to four bytes that are no archive.
    const Step steps[] = {
        {catalogue::openShow("nope"), "error", "Unknown show id: nope"},
        {catalogue::openShow("show-2"), "success", ""},
        {catalogue::loadSnapshot("immersive", "Scene 2", 2.5), "success", ""},
        {catalogue::loadSnapshot("input", "Scene 2"), "error", "Snapshot not found: Scene 2"},
        {catalogue::loadSnapshot("lights", "x", std::nullopt), "error", "Unknown snapshot type: lights"},
        {catalogue::createAndStoreSnapshot("venue", "New"), "success", ""},
        {catalogue::deleteSnapshot("immersive", "Scene 1"), "success", ""},
        {catalogue::deleteSnapshot("immersive", "Scene 1"), "error", "Snapshot not found: Scene 1"},
        {catalogue::saveShow(), "success", ""},
        {catalogue::uploadShow(juce::Base64::toBase64(uploaded.getData(), uploaded.getSize())), "success",
         ""},
        {catalogue::uploadShow("not base64 at all"), "error", "The upload is not Base64."},
        {catalogue::uploadShow(juce::Base64::toBase64("text", 4)), "error",
         "The upload is not a show archive."},
        {catalogue::closeShow(), "success", ""},
        {catalogue::closeShow(), "error", "No show is loaded."},
        {catalogue::saveShow(), "error", "No show is loaded."},
        {catalogue::createAndStoreSnapshot("venue", "Orphan"), "error", "No show is loaded."},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.request.payload.substring(0, 80));
        const auto answer = requester.ask(step.request);
        ASSERT_TRUE(answer.isObject());
        EXPECT_EQ(answer["status"].toString(), step.status);
        EXPECT_EQ(answer["message"].toString(), step.message);

        // What the store holds after the steps that change it.
        const auto& payload = step.request.payload;
        // The whole payload is compared, so the step with the unknown id, which loads nothing,
        // does not come in here.
        if (payload == R"({"action":"open","id":"show-2"})")
        {
            EXPECT_EQ(store().getLoadedShow()->name, "Rehearsal");
        }
        if (payload.contains("transitionTimeOverride"))
        {
            EXPECT_EQ(store().getLastLoadedSnapshot("immersive")->transitionTime, 2.5);
        }
        // Two steps create a snapshot; the one after the show was closed fails, and no show is
        // left to look into.
        if (payload.contains("createAndStore") && step.status == juce::String("success"))
        {
            EXPECT_TRUE(store().hasSnapshot("venue", "New"));
        }
        // Holds after both deletes: the first removes "Scene 1" and the failed second leaves the
        // list as it was.
        if (payload.contains("delete"))
        {
            EXPECT_EQ(store().getSnapshots("immersive"), juce::StringArray("Scene 2"));
        }
    }

    // Two saves were asked for, but only the one made with a show loaded counts.
    EXPECT_EQ(store().getNumSaves(), 1);
    // Only the accepted one of the three uploads adds a show, which therefore stands last, at
    // index 2.
    ASSERT_EQ(store().getShows().size(), 3u);
    const auto& upload = store().getShows()[2];
    EXPECT_EQ(upload.id, "show-3");
    EXPECT_EQ(upload.name, "Upload");
    EXPECT_EQ(upload.snapshots.at("input"), juce::StringArray("A", "B"));
    EXPECT_EQ(store().getLoadedShow(), nullptr);
}

TEST_F(RequestsWithSimulator, ADownloadCarriesTheShowArchive)
{
    const auto answer = requester.ask(catalogue::downloadShow("show-1"));
    ASSERT_EQ(answer["status"].toString(), "success");
    EXPECT_EQ(answer["id"].toString(), "show-1");
    EXPECT_EQ(answer["name"].toString(), "Demo Show");

    juce::MemoryOutputStream archive;
    // The archive travels as Base64 inside the JSON answer, so it is decoded before it is
    // unpacked.
    ASSERT_TRUE(juce::Base64::convertFromBase64(archive, answer["data"].toString()));
    const auto contents = ShowStore::readShowArchive(archive.getMemoryBlock());
    ASSERT_TRUE(contents.has_value());
    EXPECT_EQ(contents->name, "Demo Show");
    EXPECT_EQ(contents->snapshots.at("input"), juce::StringArray("Soundcheck", "Show"));

    EXPECT_EQ(requester.ask(catalogue::downloadShow("show-9"))["message"].toString(),
              "Unknown show id: show-9");
}

TEST_F(RequestsWithSimulator, OscRequestsGoWithoutATableEntryAndTheirAnswersChangeNothing)
{
    core().setAnswerMode(RequestHandler::AnswerMode::none);
    // Keeps the catalogue's 15 seconds instead of the short time-out, so that the entry is still
    // waiting when the test ends.
    const auto waiting = requester.send(catalogue::saveShow()); // stays in the table
    ASSERT_TRUE(pumpUntil([&] { return core().getRequests().size() == 1; }));
    core().setAnswerMode(RequestHandler::AnswerMode::normal);

    const auto index = link.client().getIndex();
    // Sent directly rather than through the requester, so these ids are in no table. Two addresses
    // are subscribed and the first is taken back, which leaves "/selvane/b".
    for (const auto& entry : {catalogue::oscSubscribe("/selvane/a"), catalogue::oscSubscribe("/selvane/b"),
                              catalogue::oscUnsubscribe("/selvane/a")})
        ASSERT_TRUE(sendRequest(link.connection, catalogue::makeRequest(entry)));
    ASSERT_TRUE(pumpUntil([&] { return link.listener.messages(3).size() == 3; }));
    EXPECT_EQ(core().getOscSubscriptions(index), juce::StringArray("/selvane/b"));

    ASSERT_TRUE(sendRequest(link.connection, catalogue::makeRequest(catalogue::oscUnsubscribeAll())));
    ASSERT_TRUE(pumpUntil([&] { return link.listener.messages(3).size() == 4; }));
    EXPECT_TRUE(core().getOscSubscriptions(index).isEmpty());

    // The one-string message: no id, no answer.
    ASSERT_TRUE(link.connection.sendMessage(2, catalogue::oscForwardingStopAllPayload()));
    ASSERT_TRUE(pumpUntil([&] { return core().getStopAllForwardingCount(index) == 1; }));
    EXPECT_EQ(core().getRequests().back().strings, juce::StringArray("osc/forwarding/stopall"));
    // Three answers for the loop and one for unsubscribing all; the waiting save and the
    // one-string message got none.
    EXPECT_EQ(core().getAnswers().size(), 4u);

    // The four answers carried ids the table does not know, and the waiting request was left
    // alone.
    EXPECT_EQ(requester.table.size(), 1u);
    EXPECT_TRUE(requester.table.contains(waiting->id));
    EXPECT_FALSE(waiting->ended());
}

namespace
{

/** What a remote show holds of the request machinery: its connection, table and listener. */
struct RequestOwner
{
    RequestOwner()
        : requester(connection)
    {
    }
    // Declared first, so it is still alive when the requester's destructor takes its listener off.
    ClientToCoreConnection connection;
    Requester requester;
};

} // namespace

TEST(RequestOwnerDestruction, TheOwnerMayBeDestroyedFromInsideEitherCompletion)
{
    selvane::coresim::CoreSimulator simulator;
    ASSERT_TRUE(simulator.start());

    for (const bool byAnswer : {true, false})
    {
        SCOPED_TRACE(byAnswer ? "answer" : "time-out");
        simulator.getRequestHandler().setAnswerMode(byAnswer ? RequestHandler::AnswerMode::normal
                                                             : RequestHandler::AnswerMode::none);
        auto owner = std::make_unique<RequestOwner>();
        ASSERT_TRUE(owner->connection.connect("127.0.0.1", simulator.getPort(), 5000));
        ASSERT_TRUE(pumpUntil([&] { return owner->connection.getState() == ConnectionState::connected; }));

        // Two requests that end together; the first ends the owner (as closing the show after a
        // save answer does), so the second is dropped with it.
        int completions = 0;
        // Captures the test's own variables by reference, so the count and the pointer do not lie
        // in the owner being destroyed. The count goes up before the table goes with its owner.
        const auto end = [&] { ++completions, owner.reset(); };
        for (int i = 0; i < 2; ++i)
        {
            auto request = catalogue::makeRequest(
                catalogue::saveShow(), [&](const juce::String&) { end(); }, [&] { end(); });
            request.timeout = shortTimeout;
            owner->requester.table.add(request);
            sendRequest(owner->connection, request);
        }
        ASSERT_TRUE(pumpUntil([&] { return owner == nullptr; }));
        // Whatever was still on its way to the destroyed owner is delivered to nobody.
        ASSERT_TRUE(pumpUntil([&] { return simulator.getNumOpenClients() == 0; }));
        ASSERT_TRUE(selvane::test::drainPostedMessages());
        // A count of 2 would mean that the other request was completed after its owner had gone.
        EXPECT_EQ(completions, 1);
    }
}
