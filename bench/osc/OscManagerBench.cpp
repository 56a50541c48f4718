// End-to-end throughput through the OSC manager of a show built as a local show builds it (the
// OSC manager, then the snapshot hub, then the stored OSC settings laid onto the tree): a
// sender thread on 127.0.0.1 sends fader messages, the receiver thread parses and queues them,
// and the message thread (this program's main thread) applies them to the CHANNELS tree. A
// message counts once its value is in the tree.
//   - CustomTranslation: a custom module's translation "input/channel/gain" (the channel from
//     the first argument); the manager's 10 ms timer applies the actions.
//   - MainPortBuiltIn: the main port's built-in "/selvane/input/channel/<n>/fader"; the
//     channel handler's 20 ms timer applies them.

#include "OscBenchSupport.h"
#include "model/show/ChannelCountUpkeep.h"
#include "model/show/Show.h"
#include "model/upgrade/ApplyTree.h"
#include "osc/OSCManager.h"
#include "snapshots/folder/SnapshotDirectoryWatcher.h"
#include "snapshots/hub/SnapshotHub.h"

#include <string>

using namespace selvane;
using namespace selvane::bench;
using namespace selvane::test::oscwire;

namespace
{

constexpr int numChannels = 64;
class BenchShow : public Show
{
public:
    BenchShow()
        : Show(ShowType::local)
    {
    }
    void save(SaveCallback) override {}
    void forEachSnapshotSection(SectionFunction fn) const override
    {
        getSnapshotsListReader().forEachSection(std::move(fn));
    }
    void loadSnapshot(const juce::String&, const juce::String&, std::optional<double>, ReplyCallback) override
    {
    }
    void saveSnapshot(const juce::String&, const juce::String&, ReplyCallback) override {}
    void deleteSnapshot(const juce::String&, const juce::String&, ReplyCallback) override {}
};

/** The OSC part of a local show, in the local show's order of building. */
struct LocalShowOsc
{
    explicit LocalShowOsc(const vt::OscReader& stored)
    {
        oscManager.setBindAddress("127.0.0.1");
        watcher.setDirectory(folder.getFile());
        hub.createManagers(show.getChannelsReader(), show.getImmersiveReader(), show.getVenueReader());
        vt::applyTree(show.getOscReader().getValueTree(), stored.getValueTree().createCopy(),
                      [](const juce::ValueTree&, juce::ValueTree&) { return true; });
    }

    BenchShow show;
    vt::ChannelCountUpkeep upkeep{show.getShowReader(), show.getChannelsReader(), show.getImmersiveReader(),
                                  show.getVenueReader()};
    juce::TemporaryFile folder;
    SnapshotDirectoryWatcher watcher;
    OSCManager oscManager{show.getOscReader(), show.getChannelsReader(), show.getImmersiveReader(),
                          show.getVenueReader(), hub};
    SnapshotHub hub{watcher, show.getSnapshotsListReader()};
};

void BM_OscManagerCustomTranslation(benchmark::State& state)
{
    const auto port = freePort();
    vt::OscReader stored;
    stored.getMainOsc().setPort(-1, nullptr);
    auto modules = stored.getCustomModules();
    auto module = *modules.findById(modules.addModule());
    module.setId("Bench", nullptr);
    module.setPort(port, nullptr);
    auto translations = module.getTranslations();
    translations.findById(translations.addTranslation("/fader"))
        ->setTranslation("input/channel/gain", nullptr);

    LocalShowOsc osc(stored);
    auto* custom = osc.oscManager.getCustomModule("Bench");
    if (custom == nullptr || !waitUntilOpen(custom->getModule()))
    {
        state.SkipWithError("the custom module did not open its port");
        return;
    }
    runFaderThroughput(
        state, osc.show.getChannelsReader(), custom->getModule(), port,
        [](long i, float value) {
            return message("/fader", {i32(static_cast<std::int32_t>(i % numChannels + 1)), f32(value)});
        });
}
BENCHMARK(BM_OscManagerCustomTranslation)
    ->Arg(50'000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OscManagerMainPortBuiltIn(benchmark::State& state)
{
    const auto port = freePort();
    vt::OscReader stored;
    stored.getMainOsc().setPort(port, nullptr);

    LocalShowOsc osc(stored);
    auto& main = osc.oscManager.getMainModule();
    if (!waitUntilOpen(main))
    {
        state.SkipWithError("the main module did not open its port");
        return;
    }
    runFaderThroughput(state, osc.show.getChannelsReader(), main, port, builtInFaderMessage);
}
BENCHMARK(BM_OscManagerMainPortBuiltIn)
    ->Arg(50'000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

/** How long one manager tick holds the message thread under a flood: the tick applies the most
    it may (osc::maxActionsPerTick gain actions, each changing the tree). */
void BM_OscManagerOneFullTick(benchmark::State& state)
{
    vt::OscReader stored;
    stored.getMainOsc().setPort(-1, nullptr);
    LocalShowOsc osc(stored);
    osc.oscManager.stopTimer();
    auto& queue = osc.oscManager.getActionQueue();
    long nextValue = 1;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (std::size_t i = 0; i < osc::maxActionsPerTick; ++i)
            queue.push(osc::Action{osc::groups::InputChannels,
                                   osc::actions::SetGain,
                                   static_cast<int>(i % bench::numChannels + 1),
                                   {static_cast<float>(nextValue++ % 16'000'000), 0.0f, 0.0f}});
        state.ResumeTiming();
        osc.oscManager.timerCallback();
    }
    state.counters["actions"] = static_cast<double>(osc::maxActionsPerTick);
}
BENCHMARK(BM_OscManagerOneFullTick)->Unit(benchmark::kMillisecond);
