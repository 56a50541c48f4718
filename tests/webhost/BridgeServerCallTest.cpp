#include "support/LogSince.h"
#include "support/Pump.h"
#include "webhost/support/ServerFixture.h"

#include <future>

namespace selvane::test
{
namespace
{

using CallTest = ServerFixture;

/** The messages of a stream as vars, without its "ready". */
std::vector<juce::var> endsOf(const EventStreamReader& stream)
{
    std::vector<juce::var> ends;
    for (const auto& text : stream.getMessages())
        if (const auto message = parseMessage(text); message.getProperty("kind", {}).toString() != "ready")
            ends.push_back(message);
    return ends;
}

bool waitForMessages(const EventStreamReader& stream, std::size_t count)
{
    return pumpUntil([&] { return stream.count() >= count; }, 10000ms);
}

TEST_F(CallTest, ACallIsAnsweredAtOnceAndRunsOnTheMessageThreadWithItsResultOnTheStream)
{
    const auto stream = openStream();
    HttpTestClient client(port, cookie);
    // The message thread is busy here: the answer cannot wait for the handler.
    const auto reply = client.call(stream->getStreamId(), 7, "echo", "[{\"gain\":-3.5,\"name\":\"Kick\"}]");
    EXPECT_EQ(reply.result_int(), 202);
    EXPECT_EQ(handlerRuns, 0);

    ASSERT_TRUE(waitForMessages(*stream, 2));
    EXPECT_EQ(handlerRuns, 1);
    EXPECT_TRUE(ranOnMessageThread);
    EXPECT_EQ(stream->getMessages()[1],
              "{\"kind\":\"result\",\"callId\":7,\"result\":{\"gain\":-3.5,\"name\":\"Kick\"}}");
}

struct EndCase
{
    const char* function;
    const char* expected;
};

TEST_F(CallTest, EveryCallEndsWithAResultOrNoResult)
{
    const std::vector<EndCase> cases{
        {"echo", "{\"kind\":\"result\",\"callId\":1,\"result\":null}"}, // answered with void
        {"drop", "{\"kind\":\"noResult\",\"callId\":1}"},               // completion dropped uncalled
        {"throws", "{\"kind\":\"noResult\",\"callId\":1}"},             // contained and logged
        {"infinity", "{\"kind\":\"result\",\"callId\":1,\"result\":null}"},
    };
    for (const auto& end : cases)
    {
        SCOPED_TRACE(end.function);
        const LogSince log;
        const auto stream = openStream();
        HttpTestClient client(port, cookie);
        EXPECT_EQ(client.call(stream->getStreamId(), 1, end.function).result_int(), 202);
        ASSERT_TRUE(waitForMessages(*stream, 2));
        EXPECT_EQ(stream->getMessages()[1], end.expected);
        if (std::string(end.function) == "throws")
        {
            EXPECT_TRUE(log.contains("no such enum text")) << log.text();
        }
        if (std::string(end.function) == "infinity")
        {
            EXPECT_TRUE(log.contains("without a JSON form")) << log.text();
        }
    }
    // The server goes on after a throwing handler.
    const auto stream = openStream();
    HttpTestClient client(port, cookie);
    EXPECT_EQ(client.call(stream->getStreamId(), 2, "echo", "[5]").result_int(), 202);
    ASSERT_TRUE(waitForMessages(*stream, 2));
    EXPECT_EQ(stream->getMessages()[1], "{\"kind\":\"result\",\"callId\":2,\"result\":5}");
}

TEST_F(CallTest, AHeldCompletionAnswersLaterAndOnlyOnce)
{
    const auto stream = openStream();
    HttpTestClient client(port, cookie);
    EXPECT_EQ(client.call(stream->getStreamId(), 3, "hold").result_int(), 202);
    ASSERT_TRUE(pumpUntil([&] { return held.size() == 1; }));
    EXPECT_EQ(client.call(stream->getStreamId(), 4, "echo", "[\"next\"]").result_int(), 202);
    ASSERT_TRUE(waitForMessages(*stream, 2));
    held.front()("late");
    held.front()("twice");
    ASSERT_TRUE(waitForMessages(*stream, 3));
    pumpFor(50ms);
    const auto messages = stream->getMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], "{\"kind\":\"result\",\"callId\":4,\"result\":\"next\"}");
    EXPECT_EQ(messages[2], "{\"kind\":\"result\",\"callId\":3,\"result\":\"late\"}");
}

struct RefusedCall
{
    const char* what;
    std::string body;
    unsigned status;
};

TEST_F(CallTest, MalformedCallsAreRefusedWithoutRunningAnything)
{
    const auto stream = openStream();
    const auto id = stream->getStreamId();
    const std::vector<RefusedCall> cases{
        {"not JSON", "{\"stream\":", 400},
        {"not an object", "[1,2]", 400},
        {"no stream", "{\"callId\":1,\"name\":\"echo\",\"params\":[]}", 400},
        {"a number as stream", "{\"stream\":1,\"callId\":1,\"name\":\"echo\",\"params\":[]}", 400},
        {"no call id", "{\"stream\":\"" + id + "\",\"name\":\"echo\",\"params\":[]}", 400},
        {"a negative call id", HttpTestClient::callBody(id, -1, "echo", "[]"), 400},
        {"no name", "{\"stream\":\"" + id + "\",\"callId\":1,\"params\":[]}", 400},
        {"params not an array", HttpTestClient::callBody(id, 1, "echo", "{\"a\":1}"), 400},
        {"an infinite number", HttpTestClient::callBody(id, 1, "echo", "[1e999]"), 400},
        {"nested too deep",
         HttpTestClient::callBody(id, 1, "echo", std::string(200, '[') + std::string(200, ']')), 400},
        {"nested a million deep", HttpTestClient::callBody(id, 1, "echo", std::string(1000000, '[')), 400},
        {"not UTF-8", HttpTestClient::callBody(id, 1, "echo", "[\"\xC3\x28\"]"), 400},
        {"an unknown function", HttpTestClient::callBody(id, 1, "nothing", "[]"), 404},
        {"an unknown stream", HttpTestClient::callBody("999", 1, "echo", "[]"), 409},
    };
    HttpTestClient client(port, cookie);
    for (const auto& refused : cases)
    {
        SCOPED_TRACE(refused.what);
        const LogSince log;
        RequestSpec spec;
        spec.method = http::verb::post;
        spec.target = "/__selvane__/invoke";
        spec.body = refused.body;
        EXPECT_EQ(client.request(spec).result_int(), refused.status);
        if (refused.status == 400)
        {
            EXPECT_TRUE(log.contains("ERROR")) << log.text();
        }
    }
    pumpFor(50ms);
    EXPECT_EQ(handlerRuns, 0);
    EXPECT_EQ(stream->count(), 1u);
}

TEST_F(CallTest, TwoHundredCallsFromEightConnectionsAllEndInOrderPerConnection)
{
    constexpr int connections = 8;
    constexpr int callsEach = 200;
    std::vector<std::unique_ptr<EventStreamReader>> streams;
    for (int i = 0; i < connections; ++i)
        streams.push_back(openStream());

    std::vector<std::future<int>> senders;
    for (int i = 0; i < connections; ++i)
        senders.push_back(std::async(
            std::launch::async,
            [&, i]
            {
                HttpTestClient client(port, cookie);
                int accepted = 0;
                for (int call = 1; call <= callsEach; ++call)
                    accepted += client
                                    .call(streams[static_cast<std::size_t>(i)]->getStreamId(), call, "echo",
                                          "[" + std::to_string(i * 1000 + call) + "]")
                                    .result_int() == 202;
                return accepted;
            }));
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            for (const auto& stream : streams)
                if (stream->count() < callsEach + 1)
                    return false;
            return true;
        },
        30000ms));
    for (int i = 0; i < connections; ++i)
    {
        EXPECT_EQ(senders[static_cast<std::size_t>(i)].get(), callsEach);
        const auto ends = endsOf(*streams[static_cast<std::size_t>(i)]);
        ASSERT_EQ(ends.size(), static_cast<std::size_t>(callsEach));
        for (int call = 1; call <= callsEach; ++call)
        {
            const auto& end = ends[static_cast<std::size_t>(call - 1)];
            EXPECT_EQ(static_cast<int>(end.getProperty("callId", {})), call);
            EXPECT_EQ(static_cast<int>(end.getProperty("result", {})), i * 1000 + call);
        }
    }
    EXPECT_EQ(handlerRuns, connections * callsEach);
}

TEST_F(CallTest, EventsReachEveryStreamInOrderWithTheResults)
{
    const auto first = openStream();
    const auto second = openStream();
    HttpTestClient client(port, cookie);
    server->emitEventIfBrowserIsVisible("data-changed", "loudspeakers");
    EXPECT_EQ(client.call(first->getStreamId(), 1, "echo", "[1]").result_int(), 202);
    ASSERT_TRUE(waitForMessages(*first, 3));
    std::thread([this] { server->emitEventIfBrowserIsVisible("osc-data", "main /selvane/x"); }).join();
    server->emitEventIfBrowserIsVisible("prepare-close", {});
    server->emitEventIfBrowserIsVisible("data-changed", std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE(waitForMessages(*first, 6));
    ASSERT_TRUE(waitForMessages(*second, 5));

    const std::vector<std::string> expectedFirst{
        "{\"kind\":\"event\",\"eventId\":\"data-changed\",\"payload\":\"loudspeakers\"}",
        "{\"kind\":\"result\",\"callId\":1,\"result\":1}",
        "{\"kind\":\"event\",\"eventId\":\"osc-data\",\"payload\":\"main /selvane/x\"}",
        "{\"kind\":\"event\",\"eventId\":\"prepare-close\",\"payload\":null}",
        "{\"kind\":\"event\",\"eventId\":\"data-changed\",\"payload\":null}",
    };
    auto messages = first->getMessages();
    EXPECT_EQ(std::vector<std::string>(messages.begin() + 1, messages.end()), expectedFirst);
    messages = second->getMessages();
    auto expectedSecond = expectedFirst;
    expectedSecond.erase(expectedSecond.begin() + 1); // the result went to the caller's stream only
    EXPECT_EQ(std::vector<std::string>(messages.begin() + 1, messages.end()), expectedSecond);
}

TEST_F(CallTest, AStreamThatStopsReadingIsClosedNotGrownWithoutBound)
{
    const auto stream = openStream();
    stream->setPaused(true);
    const LogSince log;
    const juce::var payload(juce::String::repeatedString("x", 200));
    for (int i = 1; i <= 300000; ++i)
    {
        server->emitEventIfBrowserIsVisible("osc-data", payload);
        if (i % 20000 == 0 && log.contains("fell"))
            break;
    }
    EXPECT_TRUE(pumpUntil([&] { return log.contains("fell 65536 messages behind: closed"); }, 10000ms))
        << log.text();
    stream->setPaused(false);
    EXPECT_TRUE(pumpUntil([&] { return stream->hasEnded(); }, 10000ms));
}

TEST_F(CallTest, StoppingWithCallsPendingEndsCleanly)
{
    const auto stream = openStream();
    HttpTestClient client(port, cookie);
    EXPECT_EQ(client.call(stream->getStreamId(), 1, "hold").result_int(), 202);
    ASSERT_TRUE(pumpUntil([&] { return held.size() == 1; }));
    // Handed to the message thread, not yet run.
    for (int call = 2; call <= 50; ++call)
        EXPECT_EQ(client.call(stream->getStreamId(), call, "echo", "[1]").result_int(), 202);

    server->stop();
    pumpFor(100ms);
    EXPECT_EQ(handlerRuns, 1);
    held.front()("after the stop"); // goes nowhere
    held.clear();                   // nor does a dropped one
    EXPECT_TRUE(pumpUntil([&] { return stream->hasEnded(); }));
    server.reset();
    pumpFor(50ms);
}

} // namespace
} // namespace selvane::test
