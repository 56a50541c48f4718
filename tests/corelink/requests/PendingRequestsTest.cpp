// The table of waiting requests, driven by a clock of the test's own (the check is called by
// hand), and once with the real timer.

#include "support/Pump.h"

#include "corelink/requests/PendingRequests.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace selvane::v2::CoreConnection;
using selvane::test::pumpUntil;

namespace
{

/** What became of the requests, in order: "answer:<id>:<json>" or "timeout:<id>". */
struct Outcomes
{
    std::vector<std::string> events;

    // Makes a request whose callbacks record what happened to it. They hold a pointer to this
    // object, so it must exist whenever the table calls them.
    Request make(double timeoutSeconds)
    {
        auto request = Request("manageShows", "{}", juce::RelativeTime::seconds(timeoutSeconds), {}, {});
        // The id exists only once the request is constructed, which is why the callbacks are set
        // afterwards.
        const auto id = request.id.toStdString();
        request.onResponse = [this, id](const juce::String& json)
        { events.push_back("answer:" + id + ":" + json.toStdString()); };
        request.onTimeout = [this, id] { events.push_back("timeout:" + id); };
        return request;
    }
};

class PendingRequestsTest : public ::testing::Test
{
protected:
    double now = 1000.0;
    // The clock reads the fixture's own time in milliseconds, so a test moves time by changing
    // that number. It stands still otherwise, which makes exact limits testable.
    std::unique_ptr<PendingRequests> table = std::make_unique<PendingRequests>([this] { return now; });
    Outcomes outcomes;
};

} // namespace

TEST_F(PendingRequestsTest, AnAnswerCompletesItsRequestOnceAndLaterAnswersAreIgnored)
{
    const auto request = outcomes.make(5);
    const auto id = request.id.toStdString();
    ASSERT_TRUE(table->add(request));

    table->handleResponse({request.id, "{\"status\":\"success\"}"});
    table->handleResponse({request.id, "{\"status\":\"again\"}"});
    // Moves well past the 5 s, to show that an answered request does not time out as well.
    now += 10000;
    table->timerCallback();

    EXPECT_EQ(outcomes.events, (std::vector<std::string>{"answer:" + id + ":{\"status\":\"success\"}"}));
    EXPECT_EQ(table->size(), 0u);
}

TEST_F(PendingRequestsTest, ARequestTimesOutOnceStrictlyAfterItsTimeOutAndItsLateAnswerIsIgnored)
{
    const auto request = outcomes.make(5);
    ASSERT_TRUE(table->add(request));

    now += 5000; // exactly the time-out: not yet
    table->timerCallback();
    EXPECT_TRUE(outcomes.events.empty());

    // The request was added at 1000, so its limit is 6000. The check at 6000 left it waiting; at
    // 6001 it ends.
    now += 1;
    table->timerCallback();
    // The second check finds nothing left to end, so the time-out is reported once.
    table->timerCallback();
    table->handleResponse({request.id, "{}"});
    EXPECT_EQ(outcomes.events, (std::vector<std::string>{"timeout:" + request.id.toStdString()}));
    EXPECT_FALSE(table->contains(request.id));
}

// Only an exact match of the id completes a request, and a second request under a waiting id is
// turned away.
TEST_F(PendingRequestsTest, ForeignIdsAndRepeatedIdsChangeNothing)
{
    const auto request = outcomes.make(5);
    ASSERT_TRUE(table->add(request));

    table->handleResponse({"0123456789abcdef0123456789abcdef", "{}"});
    table->handleResponse({request.id.toUpperCase(), "{}"}); // ids are compared exactly
    EXPECT_TRUE(outcomes.events.empty());

    // An entry under a taken id stays as it was.
    auto impostor = outcomes.make(1);
    // Has the shorter time-out and its own callback, so any part of it that replaced the original
    // entry would show.
    impostor.id = request.id;
    impostor.onResponse = [this](const juce::String&) { outcomes.events.push_back("impostor"); };
    EXPECT_FALSE(table->add(impostor));
    // The answer still reaches the original request, not the refused one.
    table->handleResponse({request.id, "first"});
    EXPECT_EQ(outcomes.events, (std::vector<std::string>{"answer:" + request.id.toStdString() + ":first"}));
}

TEST_F(PendingRequestsTest, ARequestWithoutAPositiveTimeOutWaitsForItsAnswer)
{
    const auto zero = outcomes.make(0);
    const auto negative = outcomes.make(-1);
    table->add(zero);
    table->add(negative);
    // A billion milliseconds is more than eleven days, far past any limit that zero or a negative
    // number could be taken for.
    now += 1e9;
    table->timerCallback();
    EXPECT_EQ(table->size(), 2u);
    EXPECT_TRUE(outcomes.events.empty());
    table->handleResponse({zero.id, "late but welcome"});
    EXPECT_EQ(outcomes.events.size(), 1u);
}

// The clock stands still while the 20 requests are added, so all expire at the same instant and
// the expiry time cannot decide their order. The table has to keep the order of adding.
TEST_F(PendingRequestsTest, RequestsExpiringTogetherTimeOutInTheOrderTheyWereMade)
{
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i)
    {
        const auto request = outcomes.make(1);
        expected.push_back("timeout:" + request.id.toStdString());
        table->add(request);
    }
    now += 2000;
    table->timerCallback();
    EXPECT_EQ(outcomes.events, expected);
}

TEST_F(PendingRequestsTest, CallbacksMayMakeNewRequests)
{
    std::vector<juce::String> followUps;
    auto first = outcomes.make(1);
    // Adds to the table while handleResponse() is still running, so the table must tolerate being
    // changed from inside a callback.
    first.onResponse = [&](const juce::String&)
    {
        const Request next("manageShows", "{}", juce::RelativeTime::seconds(1), {},
                           [&] { followUps.push_back("t"); });
        table->add(next);
    };
    auto second = outcomes.make(1);
    // The same from inside the expiry check. The new request starts at the current time and must
    // survive the check that is under way.
    second.onTimeout = [&] { table->add(outcomes.make(1)); };
    table->add(first);
    table->add(second);

    table->handleResponse({first.id, "{}"});
    // The follow-up was added at 1000 with 1 s to wait, as was the second request, so both have
    // expired at 2500. The request made then expires by the check at 4000.
    now += 1500;
    table->timerCallback(); // `second` and the follow-up of `first` expire; `second` makes a new one
    EXPECT_EQ(followUps.size(), 1u);
    EXPECT_EQ(table->size(), 1u);
    now += 1500;
    table->timerCallback();
    EXPECT_EQ(table->size(), 0u);
    // The one recorded event is the time-out of the request made inside the expiry check; the
    // others had their recording callbacks replaced or never called.
    EXPECT_EQ(outcomes.events.size(), 1u);
}

TEST_F(PendingRequestsTest, ACallbackMayDestroyTheTable)
{
    // An answer whose callback destroys the table (as closing a show after a save does).
    auto answered = outcomes.make(1);
    // The table is gone when this callback returns, so handleResponse() may not touch any of its
    // members afterwards.
    answered.onResponse = [this](const juce::String&) { table.reset(); };
    auto waiting = outcomes.make(1);
    table->add(answered);
    table->add(waiting);
    table->handleResponse({answered.id, "{}"});
    EXPECT_EQ(table, nullptr);
    EXPECT_TRUE(outcomes.events.empty()); // the other request is dropped with the table

    // A time-out whose callback destroys the table: the requests that expired with it are
    // dropped, not called into their destroyed owner.
    table = std::make_unique<PendingRequests>([this] { return now; });
    int calls = 0;
    auto destroyer = outcomes.make(1);
    destroyer.onTimeout = [&]
    {
        ++calls;
        table.reset();
    };
    auto bystander = outcomes.make(1);
    bystander.onTimeout = [&] { ++calls; };
    // Added first so that it is called first, as expired requests end in the order they were made.
    // The bystander has expired too but must not be called.
    table->add(destroyer);
    table->add(bystander);
    now += 2000;
    table->timerCallback();
    EXPECT_EQ(table, nullptr);
    // Both callbacks count, so 1 means that only the destroyer ran.
    EXPECT_EQ(calls, 1);
}

// Covers a request with a time-out and one that would wait forever: neither hears anything when
// the table goes.
TEST_F(PendingRequestsTest, DestroyingTheTableCallsNothing)
{
    table->add(outcomes.make(1));
    table->add(outcomes.make(0));
    table.reset();
    EXPECT_TRUE(outcomes.events.empty());
}

TEST(PendingRequests, TheTimerEndsARequestAfterItsTimeOut)
{
    // Built without a clock, so the table uses its default one, and no check is called by hand.
    PendingRequests table;
    int timeouts = 0;
    juce::Time endedAt;
    const Request request("manageShows", "{}", juce::RelativeTime::milliseconds(300), {},
                          [&]
                          {
                              ++timeouts;
                              endedAt = juce::Time::getCurrentTime();
                          });
    table.add(request);
    // The timer fires only while messages are pumped.
    ASSERT_TRUE(pumpUntil([&] { return timeouts == 1; }));
    // Only the lower limit is checked: the request may end late on a busy machine, but not before
    // its 300 ms are over.
    EXPECT_GE(endedAt.toMilliseconds(), (request.created + request.timeout).toMilliseconds());
    EXPECT_EQ(table.size(), 0u);
}
