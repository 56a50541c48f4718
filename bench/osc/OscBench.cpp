// End-to-end throughput of one OSC module: a sender thread on 127.0.0.1 sends fader messages
// to the module's UDP port; the receiver thread parses and queues them; the channel handler's
// 20 ms timer applies them to the CHANNELS tree on the message thread (this program's main
// thread). A message counts once its value is in the tree.

#include "common/log/LoggerSingleton.h"
#include "model/show/ChannelsReader.h"
#include "osc/handlers/channels/ChannelsHandler.h"
#include "osc/module/OSCModule.h"
#include "osc/support/OscWire.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace selvane;
using namespace selvane::test::oscwire;

namespace
{

constexpr int numChannels = 64;
/** Messages on their way at most; a bounded window keeps the socket's receive buffer from
    overflowing, which would lose datagrams. */
constexpr int window = 32;

/** Counts the messages the receiver thread has dispatched; consumes nothing. */
class Counter : public osc::Handler
{
public:
    bool handle(std::string_view, const juce::OSCMessage&) override
    {
        received.fetch_add(1, std::memory_order_release);
        return false;
    }
    std::atomic<long> received{0};
};

/** Counts the gain changes of the channels. */
class AppliedCounter : public juce::ValueTree::Listener
{
public:
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        if (property == ids::INPUT_CHANNEL::gain_dB)
            ++applied;
    }
    long applied = 0;
};

bool pumpUntil(const std::function<bool()>& condition, std::chrono::seconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return true;
}

bool openOnLoopback(OSCModule& module, int& port)
{
    module.setBindAddress("127.0.0.1");
    port = freePort();
    module.setPort(port);
    return pumpUntil([&] { return std::holds_alternative<OSCModule::Idle>(module.getStatus()); },
                     std::chrono::seconds(5));
}

void BM_FaderMessagesAppliedEndToEnd(benchmark::State& state)
{
    const auto messagesPerRun = state.range(0);
    vt::ChannelsReader channels(vt::createDefaultChannelsTree(numChannels, 0));
    AppliedCounter applied;
    auto channelsTree = channels.getValueTree();
    channelsTree.addListener(&applied);

    OSCModule module;
    auto counter = std::make_unique<Counter>();
    auto& received = counter->received;
    auto router = std::make_unique<PrefixRouter>();
    router->route("/selvane/input/channel",
                  std::make_unique<osc::ChannelsHandler<osc::ChannelType::Input>>(channels));
    module.addHandler(std::move(counter));
    module.addHandler(std::move(router));
    module.setEnabled(true);
    int port = -1;
    if (!openOnLoopback(module, port))
    {
        state.SkipWithError("the module did not open its port");
        return;
    }

    // Every message carries a new value, so that every one changes the tree.
    std::vector<Bytes> packets;
    long nextValue = 1;
    for (auto _ : state)
    {
        state.PauseTiming();
        packets.clear();
        for (long i = 0; i < messagesPerRun; ++i)
            packets.push_back(
                message("/selvane/input/channel/" + std::to_string(i % numChannels + 1) + "/fader",
                        {f32(static_cast<float>(nextValue++ % 16'000'000))}));
        const auto receivedBefore = received.load();
        const auto appliedBefore = applied.applied;
        state.ResumeTiming();

        std::thread sender(
            [&]
            {
                Sender socket;
                for (long sent = 0; sent < messagesPerRun;)
                {
                    if (sent - (received.load(std::memory_order_acquire) - receivedBefore) >= window)
                    {
                        std::this_thread::yield();
                        continue;
                    }
                    socket.send(port, packets[static_cast<std::size_t>(sent)]);
                    ++sent;
                }
            });
        const bool done = pumpUntil([&] { return applied.applied - appliedBefore == messagesPerRun; },
                                    std::chrono::seconds(60));
        sender.join();
        if (!done)
        {
            state.SkipWithError("datagrams were lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * messagesPerRun);
    channelsTree.removeListener(&applied);
}
BENCHMARK(BM_FaderMessagesAppliedEndToEnd)
    ->Arg(50'000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/** The deepest bundle nesting one datagram can carry, handled by JUCE's parser, whose cost
    grows with the square of the depth. */
void BM_DeepestNestedBundle(benchmark::State& state)
{
    OSCModule module;
    auto counter = std::make_unique<Counter>();
    auto& received = counter->received;
    module.addHandler(std::move(counter));
    module.setEnabled(true);
    int port = -1;
    if (!openOnLoopback(module, port))
    {
        state.SkipWithError("the module did not open its port");
        return;
    }

    auto packet = message("/deep");
    while (packet.size() + 20 <= 65'507) // the largest UDP payload over IPv4
        packet = bundle({packet});
    Sender sender;
    for (auto _ : state)
    {
        const auto before = received.load();
        sender.send(port, packet);
        if (!pumpUntil([&] { return received.load() > before; }, std::chrono::seconds(120)))
        {
            state.SkipWithError("the nested bundle did not arrive");
            break;
        }
    }
    state.counters["depth"] = static_cast<double>((packet.size() - message("/deep").size()) / 20);
}
BENCHMARK(BM_DeepestNestedBundle)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
