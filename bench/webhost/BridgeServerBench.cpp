// The bridge server's cost as a page sees it: round trips of a trivial native call (POST, then
// the result on the event stream) and GETs of a 100 KB document over one kept-alive connection.
// A client thread plays the browser; this thread is the message thread and runs a real,
// blocking dispatch loop, as the program does.

#include "webhost/support/HttpTestClient.h"

#include "webhost/BridgeServer.h"

#include "bridge/kit/Arguments.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace juce
{
// JUCE's own dispatch step (juce_events): blocks until the next message and dispatches it.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{

using namespace selvane;

constexpr int roundTripsPerBatch = 200;
constexpr int getsPerBatch = 200;
const std::size_t documentSize = 100 * 1024;

struct BenchServer
{
    BenchServer()
    {
        const std::string document(documentSize, 'd');
        server = std::make_unique<web::BridgeServer>(
            web::Options{}
                .withResourceProvider(
                    [document](const juce::String&)
                    {
                        web::Resource resource;
                        resource.data.resize(document.size());
                        std::memcpy(resource.data.data(), document.data(), document.size());
                        resource.mimeType = "application/json";
                        return std::optional<web::Resource>(std::move(resource));
                    })
                .withNativeFunction(
                    "echo", [](const juce::Array<juce::var>& arguments, web::NativeFunctionCompletion done)
                    { done(web::argument(arguments, 0)); }));
        server->start();
        port = server->getPort();
        cookie = test::cookieFromBoot(port, server->makeBootAddress().toStdString());
    }

    /** Runs `client` on its own thread while this thread dispatches messages. */
    template <typename Client>
    void runWithMessageLoop(Client client)
    {
        std::atomic<bool> done{false};
        std::thread worker(
            [&]
            {
                client();
                done = true;
                juce::MessageManager::callAsync([] {}); // wakes the loop below
            });
        while (!done)
            juce::dispatchNextMessageOnSystemQueue(false);
        worker.join();
    }

    std::unique_ptr<web::BridgeServer> server;
    int port = 0;
    std::string cookie;
};

void BM_NativeCallRoundTrip(benchmark::State& state)
{
    BenchServer bench;
    test::EventStreamReader stream(bench.port, bench.cookie);
    stream.waitForCount(1, std::chrono::seconds(5));
    const auto streamId = stream.getStreamId();
    test::HttpTestClient client(bench.port, bench.cookie);
    std::int64_t callId = 0;
    for (auto _ : state)
        bench.runWithMessageLoop(
            [&]
            {
                for (int i = 0; i < roundTripsPerBatch; ++i)
                {
                    client.call(streamId, ++callId, "echo", "[1]");
                    stream.waitForCount(static_cast<std::size_t>(callId) + 1, std::chrono::seconds(5));
                }
            });
    state.SetItemsProcessed(state.iterations() * roundTripsPerBatch);
    state.counters["round_trips_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * roundTripsPerBatch), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NativeCallRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Get100KDocumentKeepAlive(benchmark::State& state)
{
    BenchServer bench;
    test::HttpTestClient client(bench.port, bench.cookie);
    for (auto _ : state)
        bench.runWithMessageLoop(
            [&]
            {
                for (int i = 0; i < getsPerBatch; ++i)
                    benchmark::DoNotOptimize(client.get("/document.json"));
            });
    state.SetItemsProcessed(state.iterations() * getsPerBatch);
    state.SetBytesProcessed(state.iterations() * getsPerBatch * static_cast<std::int64_t>(documentSize));
    state.counters["gets_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * getsPerBatch),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Get100KDocumentKeepAlive)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
