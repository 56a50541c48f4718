#pragma once

// What the OSC benchmarks share: pumping the message loop, waiting for a module's port, and
// the end-to-end run of fader messages from a sender thread on 127.0.0.1 into the CHANNELS tree.

#include "model/show/ChannelsReader.h"
#include "osc/module/OSCModule.h"
#include "osc/support/OscWire.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace selvane::bench
{

inline bool pumpUntil(const std::function<bool()>& condition, std::chrono::seconds timeout)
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

inline bool waitUntilOpen(const OSCModule& module)
{
    return pumpUntil([&] { return std::holds_alternative<OSCModule::Idle>(module.getStatus()); },
                     std::chrono::seconds(5));
}

/** The input channels the fader messages go round. */
inline constexpr int numChannels = 64;

/** The built-in fader address of input channel index % numChannels + 1, with the value. */
inline test::oscwire::Bytes builtInFaderMessage(long index, float value)
{
    return test::oscwire::message("/selvane/input/channel/" + std::to_string(index % numChannels + 1) +
                                      "/fader",
                                  {test::oscwire::f32(value)});
}

/** Counts the gain changes of the input channels. */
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

/** Sends `state.range(0)` messages per iteration from a sender thread to the port, at most a
    window ahead of what the receiving module has dispatched (so that the socket's receive
    buffer never overflows and loses datagrams), and waits until every one has changed an
    input channel's gain. Every message must carry a new value, so that each changes the tree;
    the values given to `makeMessage` are new for the whole run. */
inline void
runFaderThroughput(benchmark::State& state, const vt::ChannelsReader& channels, const OSCModule& receiving,
                   int port, const std::function<test::oscwire::Bytes(long index, float value)>& makeMessage)
{
    constexpr long window = 32;
    const auto messagesPerRun = state.range(0);
    const auto dispatched = [&] { return static_cast<long>(receiving.getReceivedMessageCount()); };
    AppliedCounter applied;
    auto channelsTree = channels.getValueTree();
    channelsTree.addListener(&applied);

    long nextValue = 1;
    std::vector<test::oscwire::Bytes> packets;
    for (auto _ : state)
    {
        state.PauseTiming();
        packets.clear();
        for (long i = 0; i < messagesPerRun; ++i)
            packets.push_back(makeMessage(i, static_cast<float>(nextValue++ % 16'000'000)));
        const auto dispatchedBefore = dispatched();
        const auto appliedBefore = applied.applied;
        state.ResumeTiming();

        std::thread sender(
            [&]
            {
                test::oscwire::Sender socket;
                for (long sent = 0; sent < messagesPerRun;)
                {
                    if (sent - (dispatched() - dispatchedBefore) >= window)
                    {
                        std::this_thread::yield();
                        continue;
                    }
                    socket.send(port, packets[static_cast<std::size_t>(sent)]);
                    ++sent;
                }
            });
        const bool done = pumpUntil([&] { return applied.applied - appliedBefore == messagesPerRun; },
                                    std::chrono::seconds(120));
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

} // namespace selvane::bench
