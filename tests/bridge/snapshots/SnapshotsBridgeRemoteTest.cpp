// The snapshots bridge on a show that lives on the Core simulator: the page's calls become the
// Core's "manageSnapshots" requests, the Core's answers come back unchanged as text, a Core that
// does not answer gives the time-out reply, and the Core's snapshot list is the document's.

#include "bridge/kit/Json.h"
#include "bridge/snapshots/SnapshotsInterface.h"
#include "bridge/support/BridgeHarness.h"
#include "bridge/support/BridgeRig.h"
#include "corelink/sync/SyncTreeIds.h"
#include "coresim/RequestHandler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace selvane;
using namespace selvane::test;

namespace
{

// Fixture with a remote show on the Core simulator. A call goes from `calls` through the bridge to
// the simulator's request handler and back, and the tests hold its outcome against the requests
// and answers that the handler has recorded.
class SnapshotsBridgeRemote : public ::testing::Test
{
protected:
    SnapshotsBridgeRemote()
        : bridge(rig.manager(), [this](const juce::File& folder) { revealed.push_back(folder); })
        , calls(bridge)
    {
    }

    // When this assertion fails, googletest skips the test body, so no test goes on with a show
    // that did not open.
    void SetUp() override { ASSERT_TRUE(rig.openRemote()); }

    coresim::RequestHandler& core() { return rig.core->getRequestHandler(); }

    /** The call, once the Core has answered it. */
    CallOutcome ask(const juce::String& name, const juce::String& arguments)
    {
        const auto call = calls.start(name, arguments);
        // The answer arrives through the message loop, so the loop has to be pumped here. A wait
        // that runs out is recorded as a failure, but the outcome is returned all the same,
        // because a function with a return value cannot use ASSERT.
        EXPECT_TRUE(pumpUntil([&] { return call.done(); }));
        return call.outcome();
    }

    juce::String document() const { return web::toJsonText(bridge.getSnapshotsState()); }

    // The order of the members counts: `bridge` takes the rig's manager and appends to `revealed`,
    // and `calls` takes `bridge`. So each is built after what it uses and destroyed before it.
    BridgeRig rig;
    std::vector<juce::File> revealed;
    SnapshotsInterface bridge;
    BridgeHarness calls;
};

} // namespace

TEST_F(SnapshotsBridgeRemote, StoreLoadAndDeleteBecomeTheCoresRequestsAndItsAnswersComeBackAsText)
{
    struct Step
    {
        const char* function;
        const char* arguments;
        // Compared as text, so the order of the keys and the spelling "0.0" count too.
        const char* payload;
        const char* status;
    };
    // The steps build on one another: the first stores the "Verse" that the next two load and the
    // fourth deletes, which is why the same load then ends in "error". The flag true adds an
    // override of 0.0 to the request, and false leaves the key out.
    const Step steps[]{
        {"storeSnapshot", R"(["input", "Verse"])",
         R"({"action":"createAndStore","type":"input","name":"Verse"})", "success"},
        {"loadSnapshot", R"(["input", "Verse", false])", R"({"action":"load","type":"input","name":"Verse"})",
         "success"},
        {"loadSnapshot", R"(["input", "Verse", true])",
         R"({"action":"load","type":"input","name":"Verse","transitionTimeOverride":0.0})", "success"},
        {"deleteSnapshot", R"(["input", "Verse"])", R"({"action":"delete","type":"input","name":"Verse"})",
         "success"},
        {"loadSnapshot", R"(["input", "Verse", true])",
         R"({"action":"load","type":"input","name":"Verse","transitionTimeOverride":0.0})", "error"},
        // A section the Core does not know is the Core's to refuse.
        {"storeSnapshot", R"(["lights", "Verse"])",
         R"({"action":"createAndStore","type":"lights","name":"Verse"})", "error"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(juce::String(step.function) + " " + step.arguments);
        // Counted anew for each step, so that a call sending two requests or none fails.
        const auto sent = core().getRequests().size();
        const auto outcome = ask(step.function, step.arguments);

        ASSERT_EQ(core().getRequests().size(), sent + 1);
        const auto& request = core().getRequests().back();
        EXPECT_EQ(request.name(), "manageSnapshots");
        EXPECT_EQ(request.payload(), step.payload);

        ASSERT_FALSE(core().getAnswers().empty());
        // Held against the simulator's own text, so a reply that the bridge had parsed and written
        // again with other spacing would not match.
        EXPECT_EQ(outcome, CallOutcome::answered(core().getAnswers().back().json));
        EXPECT_TRUE(outcome.value.isString());
        EXPECT_EQ(outcome.json()["status"].toString(), step.status);
    }
}

TEST_F(SnapshotsBridgeRemote, ACoreThatDoesNotAnswerGivesTheTimeoutReply)
{
    // Set before the calls, so that none of the three gets an answer.
    core().setAnswerMode(coresim::RequestHandler::AnswerMode::none);
    const auto store = calls.start("storeSnapshot", R"(["venue", "Hall"])");
    const auto load = calls.start("loadSnapshot", R"(["venue", "Hall", true])");
    const auto remove = calls.start("deleteSnapshot", R"(["venue", "Hall"])");
    EXPECT_FALSE(store.done());

    // The show gives a request five seconds.
    const auto timeout = CallOutcome::answered(R"({"status" : "timeout"})");
    // The three calls wait side by side, so all are due after about 5 s and the limit of 8 s
    // leaves some 3 s to spare. One after the other they would need 15 s.
    EXPECT_TRUE(pumpUntil([&] { return store.done() && load.done() && remove.done(); }, 8000ms));
    EXPECT_EQ(store.outcome(), timeout);
    EXPECT_EQ(load.outcome(), timeout);
    EXPECT_EQ(remove.outcome(), timeout);
}

TEST_F(SnapshotsBridgeRemote, UnsafeNamesNeverReachTheCore)
{
    const auto sent = core().getRequests().size();
    EXPECT_EQ(calls.call("storeSnapshot", R"(["input", "../Escape"])"),
              CallOutcome::answered(R"({"status" : "error"})"));
    EXPECT_EQ(calls.call("loadSnapshot", R"(["input", "~root", true])"),
              CallOutcome::answered(R"({"status" : "error"})"));
    // Here the section holds the path step while the name is a plain one, so both arguments have
    // to be checked.
    EXPECT_EQ(calls.call("deleteSnapshot", R"(["../input", "Verse"])"),
              CallOutcome::answered(R"({"status" : "error"})"));
    // Gives a request that was sent with a delay the time to show up in the count.
    pumpFor(50ms);
    EXPECT_EQ(core().getRequests().size(), sent);
}

TEST_F(SnapshotsBridgeRemote, TheDocumentIsTheCoresListAndTransitionTimesGoBackToTheCore)
{
    ASSERT_EQ(ask("storeSnapshot", R"(["immersive", "Intro"])").json()["status"].toString(), "success");
    ASSERT_EQ(ask("loadSnapshot", R"(["immersive", "Intro", true])").json()["status"].toString(), "success");

    // The Core's show comes with snapshots in every section; ours are its copies.
    const auto ours = rig.remote()->getSnapshotsListReader();
    // The answers do not tell whether our copy of the list has caught up, so wait for the last
    // change to arrive in it.
    ASSERT_TRUE(pumpUntil([&] { return ours.getLastLoadedImmersiveSnapshot() == "Intro"; }));
    // The expected JSON of one snapshot. Its uuid is read from the list, since it is not known
    // beforehand; a name that is missing fails the expectation and gives an empty uuid instead of
    // reading an empty optional.
    const auto item = [&](vt::SnapshotsReader snapshots, const juce::String& name)
    {
        const auto snapshot = snapshots.findFirst(ids::SNAPSHOT::name, name);
        EXPECT_TRUE(snapshot.has_value()) << name;
        return R"({"uuid":")" + (snapshot ? snapshot->getUuid().toString() : juce::String()) +
               R"(","name":")" + name + R"(","transitionTime_s":0.0})";
    };
    // The new "Intro" is expected after the "Opening" that the Core's show came with.
    EXPECT_EQ(document(), R"({"input":[)" + item(ours.getInputSnapshots(), "Soundcheck") + "," +
                              item(ours.getInputSnapshots(), "Show") + R"(],"output":[)" +
                              item(ours.getOutputSnapshots(), "Main") + R"(],"venue":[)" +
                              item(ours.getVenueSnapshots(), "Default") + R"(],"immersive":[)" +
                              item(ours.getImmersiveSnapshots(), "Opening") + "," +
                              item(ours.getImmersiveSnapshots(), "Intro") + "]," +
                              R"("lastLoaded":{"input":"","output":"","venue":"","immersive":"Intro"}})");

    const auto uuid =
        ours.getImmersiveSnapshots().findFirst(ids::SNAPSHOT::name, "Intro")->getUuid().toString();
    EXPECT_EQ(calls.call("setSnapshotTransitionTime", "[\"immersive\", \"" + uuid + "\", 2.5]"),
              CallOutcome::noAnswer());
    // Reads the Core's own tree, not our copy, so the time must really have travelled there.
    const auto coreList = vt::SnapshotsListReader(rig.coreTree(syncTreeIds::snapshotsList));
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            const auto snapshot = coreList.getImmersiveSnapshots().get(juce::Uuid(uuid));
            // A float holds 2.5 exactly, so comparing with == is enough.
            return snapshot && snapshot->getTransitionTime() == 2.5f;
        }));

    // The folder of a show on the Core is not ours to open.
    EXPECT_EQ(calls.call("openLocalSnapshotFolder"), CallOutcome::noAnswer());
    EXPECT_TRUE(revealed.empty());
}
