// Tree changes per second through the whole Core link on loopback: encoded by the program's
// synchroniser, framed and written by the connection, read and decoded by the simulated Core and
// applied to its tree, and the same the other way. Each iteration makes a batch of changes and
// pumps the message loop until the far side has applied all of them.

#include "corelink/connection/ClientToCoreConnection.h"
#include "corelink/sync/MultiValueTreeSynchronisationClient.h"
#include "corelink/sync/SyncTreeIds.h"
#include "corelink/sync/ValueTreeSynchronisation.h"
#include "coresim/CoreSimulator.h"
#include "coresim/TreeSyncHandler.h"
#include "model/immersive/ImmersiveReader.h"
#include "model/immersive/ImmersiveTypes.h"
#include "model/vt/Framework.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace
{

using namespace selvane;
namespace treeIds = selvane::syncTreeIds;

// Each linked benchmark builds its own Link, makes changes on one side's tree and pumps the
// message loop until a counter on the other side reaches a running target. Changes made by the
// program are counted by the simulated Core's handler, and changes made by the Core by a listener
// on the program's trees. Making the link comes first, since the source trees match only after the
// Core's state has arrived. The last two benchmarks use neither a link nor the message loop: they
// drive the encoder and the decoder directly on a local tree.
constexpr int numInputs = 64;
constexpr int numSources = 64;

// Both ends of a link start from this same layout, so child i of the collection is the same
// channel on either side. Each channel carries only a gain of 0.0.
juce::ValueTree makeChannels()
{
    auto root = vt::createVersionedTree(vt::types::CHANNELS);
    auto inputs = vt::createTree(vt::IndexedCollection(vt::collections::INPUT_CHANNELS));
    for (int i = 0; i < numInputs; ++i)
    {
        auto channel = vt::createVersionedTree(vt::types::INPUT_CHANNEL);
        channel.setProperty(ids::INPUT_CHANNEL::gain_dB, 0.0, nullptr);
        inputs.appendChild(channel, nullptr);
    }
    root.appendChild(inputs, nullptr);
    return root;
}

// The reader works on the same underlying tree, so the sources added through it are in the tree
// returned. Only the Core starts with them.
juce::ValueTree makeImmersive()
{
    auto tree = vt::createDefaultImmersiveTree();
    auto sources = vt::ImmersiveReader(tree).getSources();
    for (int i = 0; i < numSources; ++i)
        sources.addSource();
    return tree;
}

// The condition is tested before the clock, so one that already holds returns true without
// dispatching anything. False means that 30 seconds passed within this one call.
bool pumpUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // A limit of 0 keeps each dispatch short, so the condition is tested again soon after
        // messages have been handled.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    }
    return true;
}

/** Counts the property changes a tree reports. */
struct PropertyCounter : juce::ValueTree::Listener
{
    // A listener on a root tree also hears changes in its descendants, so a gain set on one
    // channel counts here.
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { ++count; }
    long long count = 0;
};

/** A simulated Core with CHANNELS and IMMERSIVE trees, and a program connected to it. */
struct Link
{
    Link()
    {
        coresim::CoreSimulator::Settings settings;
        settings.recordTraffic = false;
        simulator = std::make_unique<coresim::CoreSimulator>(settings);
        core = std::make_unique<coresim::TreeSyncHandler>(
            *simulator,
            coresim::SimulatedTrees{{treeIds::channels, makeChannels()},
                                    {treeIds::immersive, makeImmersive()}},
            coresim::TreeSyncHandler::Settings{true});
        // The handler is attached before the start, so it is in place when the program connects;
        // the port is read only after the start.
        simulator->start();
        client = std::make_unique<MultiValueTreeSynchronisationClient>(connection);
        client->addTree(treeIds::channels, channels);
        client->addTree(treeIds::immersive, immersive);
        channels.addListener(&programChanges);
        immersive.addListener(&programChanges);
        // A failed connect skips the wait. The source count shows that the Core's state has
        // arrived, because the program's immersive tree starts as the default one; the channel
        // trees start alike and would show nothing.
        connected =
            connection.connect("127.0.0.1", simulator->getPort(), 5000) &&
            pumpUntil(
                [this] {
                    return vt::findUuidCollection(immersive, vt::collections::SOURCES).getNumChildren() ==
                           numSources;
                });
    }

    // The counter is declared after the trees and so is destroyed before them; it must be detached
    // first. The client goes before the connection it was built on, and the handler before its
    // simulator. Left to member order, the trees would go before the client.
    ~Link()
    {
        channels.removeListener(&programChanges);
        immersive.removeListener(&programChanges);
        client.reset();
        connection.disconnect();
        core.reset();
        simulator.reset();
    }

    std::unique_ptr<coresim::CoreSimulator> simulator;
    std::unique_ptr<coresim::TreeSyncHandler> core;
    v2::CoreConnection::ClientToCoreConnection connection;
    std::unique_ptr<MultiValueTreeSynchronisationClient> client;
    juce::ValueTree channels = makeChannels();
    juce::ValueTree immersive = vt::createDefaultImmersiveTree();
    PropertyCounter programChanges;
    bool connected = false;
};

void ProgramToCore_ChannelGains(benchmark::State& state)
{
    Link link;
    if (!link.connected)
    {
        state.SkipWithError("could not connect to the simulator");
        return;
    }
    const int batch = static_cast<int>(state.range(0));
    auto inputs = vt::findIndexedCollection(link.channels, vt::collections::INPUT_CHANNELS);
    double value = 0.0;
    // The target starts from the count so far, so changes already counted while linking are not
    // taken for the benchmark's own.
    int expected = link.core->getNumChangesApplied();
    for (auto _ : state)
    {
        // ValueTree reports a property only when its value differs, so the value keeps growing
        // across iterations. With a batch of 1000, channels 0 to 39 change 16 times and the others
        // 15 times.
        for (int i = 0; i < batch; ++i)
            inputs.getChild(i % numInputs).setProperty(ids::INPUT_CHANNEL::gain_dB, value += 0.01, nullptr);
        expected += batch;
        if (!pumpUntil([&] { return link.core->getNumChangesApplied() >= expected; }))
        {
            state.SkipWithError("the Core did not apply every change");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(ProgramToCore_ChannelGains)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void ProgramToCore_SourcePositions(benchmark::State& state)
{
    Link link;
    if (!link.connected)
    {
        state.SkipWithError("could not connect to the simulator");
        return;
    }
    const int moves = static_cast<int>(state.range(0));
    auto sources = vt::findUuidCollection(link.immersive, vt::collections::SOURCES);
    double value = 0.0;
    int expected = link.core->getNumChangesApplied();
    for (auto _ : state)
    {
        // Each move sets three properties and so makes three changes: 1000 moves raise the target
        // by 3000. The equal x, y and z do not merge, since each is a property of its own.
        for (int i = 0; i < moves; ++i)
        {
            auto source = sources.getChild(i % numSources);
            source.setProperty(ids::SOURCE::x, value += 0.001, nullptr);
            source.setProperty(ids::SOURCE::y, value, nullptr);
            source.setProperty(ids::SOURCE::z, value, nullptr);
        }
        expected += 3 * moves;
        if (!pumpUntil([&] { return link.core->getNumChangesApplied() >= expected; }))
        {
            state.SkipWithError("the Core did not apply every change");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 3 * moves);
}
BENCHMARK(ProgramToCore_SourcePositions)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void CoreToProgram_ChannelGains(benchmark::State& state)
{
    Link link;
    if (!link.connected)
    {
        state.SkipWithError("could not connect to the simulator");
        return;
    }
    const int batch = static_cast<int>(state.range(0));
    auto inputs =
        vt::findIndexedCollection(link.core->getTree(treeIds::channels), vt::collections::INPUT_CHANNELS);
    double value = 0.0;
    // The counter covers both program trees. Nothing on the program's side sets a property during
    // the run, so the count rises through what the Core sends.
    long long expected = link.programChanges.count;
    for (auto _ : state)
    {
        for (int i = 0; i < batch; ++i)
            inputs.getChild(i % numInputs).setProperty(ids::INPUT_CHANNEL::gain_dB, value += 0.01, nullptr);
        expected += batch;
        if (!pumpUntil([&] { return link.programChanges.count >= expected; }))
        {
            state.SkipWithError("the program did not apply every change");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(CoreToProgram_ChannelGains)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

/** Encoding alone: what the program's synchroniser costs per change, without the network. */
void EncodeOnly_ChannelGain(benchmark::State& state)
{
    // Takes the place of the connection and only adds up the encoded sizes, which become the bytes
    // per second. It is declared before the synchroniser that refers to it, and so outlives it.
    struct Sink : ValueTreeSynchroniser::Observer
    {
        void stateChanged(ValueTreeSynchroniser&, const void*, std::size_t size) override { bytes += size; }
        std::size_t bytes = 0;
    } sink;
    auto channels = makeChannels();
    ValueTreeSynchroniser synchroniser(sink, treeIds::channels, channels);
    auto inputs = vt::findIndexedCollection(channels, vt::collections::INPUT_CHANNELS);
    double value = 0.0;
    int i = 0;
    for (auto _ : state)
        inputs.getChild(i++ % numInputs).setProperty(ids::INPUT_CHANNEL::gain_dB, value += 0.01, nullptr);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(sink.bytes));
}
BENCHMARK(EncodeOnly_ChannelGain);

/** Decoding and applying alone. */
void DecodeOnly_ChannelGain(benchmark::State& state)
{
    auto channels = makeChannels();
    std::vector<juce::MemoryBlock> messages;
    // Channel 5 gets messages 5, 69, 133 and 197, with gains -2.5, -34.5, -66.5 and -98.5.
    // Neighbouring values for a channel differ, also when the list starts over, so applying a
    // message keeps changing the tree.
    for (int i = 0; i < 256; ++i)
    {
        // A new stream for each message puts the tree id at the start of its buffer, where one
        // byte is dropped below. The memory block copies the rest, so it outlives the stream.
        juce::MemoryOutputStream out;
        ValueTreeSynchronisation::Encoding::writePropertyChanged(
            out, treeIds::channels, "INDEXED_COLLECTION#INPUT_CHANNELS:" + juce::String(i % numInputs),
            ids::INPUT_CHANNEL::gain_dB, -0.5 * i);
        // Without the tree id, as the synchroniser of the tree receives it.
        messages.emplace_back(static_cast<const char*>(out.getData()) + 1, out.getDataSize() - 1);
    }
    std::size_t i = 0;
    for (auto _ : state)
    {
        const auto applied = ValueTreeSynchronisation::applyEncodedChange(
            messages[i++ % messages.size()], channels, ValueTreeSynchronisation::sendingEnabled, nullptr);
        benchmark::DoNotOptimize(applied);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DecodeOnly_ChannelGain);

} // namespace
