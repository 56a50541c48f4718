// Saving and opening a large local show: 512 input and 512 output channels and 128 sources.
// Saving writes the show file (session snapshot of every tree, Base64, XML text) beside its
// target and moves it over; opening builds a new show from the file (default trees, OSC
// manager, snapshot hub and folder watcher), checks the whole file and lays it onto the trees.
// Runs on the JUCE message thread (this program's main thread).

#include "common/log/LoggerSingleton.h"
#include "show/local/LocalShow.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <string>

using namespace selvane;

namespace
{

constexpr int numChannels = 512;
constexpr int numSources = 128;

/** A show with every channel and source touched, so nothing is left at its default. */
std::unique_ptr<LocalShow> makeLargeShow()
{
    auto show = std::make_unique<LocalShow>(ShowType::local, juce::File());
    show->getOSCManager().setBindAddress("127.0.0.1");
    auto showReader = show->getShowReader();
    showReader.setName("Benchmark", nullptr);
    showReader.setNumInputChannels(numChannels, nullptr);
    showReader.setNumOutputChannels(numChannels, nullptr);

    auto channels = show->getChannelsReader();
    for (int i = 0; i < numChannels; ++i)
    {
        auto input = channels.getInputChannels()[i];
        input.setName("In " + juce::String(i + 1), nullptr);
        input.setGain(-0.5f * static_cast<float>(i % 40), nullptr);
        auto output = channels.getOutputChannels()[i];
        output.setName("Out " + juce::String(i + 1), nullptr);
        output.setDelay(0.25f * static_cast<float>(i % 16), nullptr);
        output.getDirectInputs().addDirectInput(i % 64 + 1);
    }

    auto sources = show->getImmersiveReader().getSources();
    for (int i = 0; i < numSources; ++i)
    {
        auto source = sources.addSourceWithPosition(
            {static_cast<float>(i % 16) / 16.0f, static_cast<float>(i / 16) / 8.0f, 0.1f});
        source.setName("Source " + juce::String(i + 1), nullptr);
        source.setInputs({Number<512>(i + 1)}, nullptr);
    }
    return show;
}

struct Fixture
{
    Fixture()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("selvane-bench-show-" + juce::Uuid().toString()))
        , file(folder.getChildFile("Large.orvikshow"))
        , show(makeLargeShow())
    {
        folder.createDirectory();
        if (!show->saveAs(file))
            throw std::runtime_error("the benchmark show cannot be saved");
    }
    ~Fixture()
    {
        show.reset();
        folder.deleteRecursively();
    }

    juce::File folder;
    juce::File file;
    std::unique_ptr<LocalShow> show;
};

void saveLargeShow(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state)
    {
        fixture.show->getShowReader().setName("Benchmark " + juce::String(state.iterations()), nullptr);
        if (!fixture.show->saveAs({}))
            state.SkipWithError("save failed");
    }
    state.counters["fileBytes"] = static_cast<double>(fixture.file.getSize());
}
BENCHMARK(saveLargeShow)->Unit(benchmark::kMillisecond);

void openLargeShow(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state)
    {
        auto opened = std::make_unique<LocalShow>(ShowType::local, fixture.file);
        if (opened->getChannelsReader().getOutputChannels().size() != numChannels ||
            opened->getImmersiveReader().getSources().size() != numSources)
            state.SkipWithError("the show did not open whole");
        state.PauseTiming();
        opened.reset();
        state.ResumeTiming();
    }
    state.counters["fileBytes"] = static_cast<double>(fixture.file.getSize());
}
BENCHMARK(openLargeShow)->Unit(benchmark::kMillisecond);

} // namespace
