// Writing "inputChannels.json" for 512 input channels, as the page fetches it after each change
// of the channels: the document built from the trees with RapidJSON and written compactly.
// One iteration is one document; the time per iteration is the figure.

#include "bridge/channels/ChannelDocuments.h"
#include "bridge/kit/Json.h"
#include "model/show/ChannelsReader.h"

#include <benchmark/benchmark.h>

using namespace selvane;

namespace
{

constexpr int numChannels = 512;

vt::InputChannelsReader makeChannels()
{
    vt::ChannelsReader channels(vt::createDefaultChannelsTree(numChannels, 0));
    auto inputs = channels.getInputChannels();
    for (int i = 0; i < numChannels; ++i)
    {
        auto input = inputs[i];
        input.setName("In " + juce::String(i + 1), nullptr);
        input.setGain(-0.5f * static_cast<float>(i % 40), nullptr);
        input.getEq().getBands()[i % 8].setGain(0.1f * static_cast<float>(i % 30), nullptr);
    }
    return inputs;
}

void InputChannelsDocument512(benchmark::State& state)
{
    const auto channels = makeChannels();
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.SetObject();
        auto array = writeInputChannels(channels, document.GetAllocator());
        document.AddMember("inputChannels", array, document.GetAllocator());
        const auto resource = web::toJsonResource(document);
        bytes = resource.data.size();
        benchmark::DoNotOptimize(resource.data.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(InputChannelsDocument512)->Unit(benchmark::kMicrosecond);
