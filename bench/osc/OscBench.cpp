// End-to-end throughput of one OSC module: a sender thread on 127.0.0.1 sends fader messages
// to the module's UDP port; the receiver thread parses and queues them; the channel handler's
// 20 ms timer applies them to the CHANNELS tree on the message thread (this program's main
// thread). A message counts once its value is in the tree.

#include "OscBenchSupport.h"
#include "osc/handlers/channels/ChannelsHandler.h"

#include <string>

using namespace selvane;
using namespace selvane::bench;
using namespace selvane::test::oscwire;

namespace
{

bool openOnLoopback(OSCModule& module, int& port)
{
    module.setBindAddress("127.0.0.1");
    port = freePort();
    module.setPort(port);
    return waitUntilOpen(module);
}

void BM_FaderMessagesAppliedEndToEnd(benchmark::State& state)
{
    vt::ChannelsReader channels(vt::createDefaultChannelsTree(numChannels, 0));
    OSCModule module;
    auto router = std::make_unique<PrefixRouter>();
    router->route("/selvane/input/channel",
                  std::make_unique<osc::ChannelsHandler<osc::ChannelType::Input>>(channels));
    module.addHandler(std::move(router));
    module.setEnabled(true);
    int port = -1;
    if (!openOnLoopback(module, port))
    {
        state.SkipWithError("the module did not open its port");
        return;
    }
    runFaderThroughput(state, channels, module, port, builtInFaderMessage);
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
        const auto before = module.getReceivedMessageCount();
        sender.send(port, packet);
        if (!pumpUntil([&] { return module.getReceivedMessageCount() > before; }, std::chrono::seconds(120)))
        {
            state.SkipWithError("the nested bundle did not arrive");
            break;
        }
    }
    state.counters["depth"] = static_cast<double>((packet.size() - message("/deep").size()) / 20);
}
BENCHMARK(BM_DeepestNestedBundle)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
