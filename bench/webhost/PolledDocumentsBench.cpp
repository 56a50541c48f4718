// The fourteen documents the page asks for every 60 ms, for a show of 512 input and 512 output
// channels and 128 sources: one pass writes and serialises them all, as the provider answers
// the page. The pass must stay a small part of the message thread's 60 ms.

#include "webhost/documents/BridgeDocuments.h"

#include "bridge/support/RecordingEventSink.h"
#include "corelink/discovery/AvailableServices.h"
#include "corelink/support/NoNetworkDnsSd.h"
#include "show/support/ManagerTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace selvane;

// Used for inputs and outputs alike, so the show carries 1024 channels in total.
constexpr int numChannels = 512;
constexpr int numSources = 128;

// Each entry is looked up by its exact text. A path the provider has no resource for is skipped
// without an error and adds no bytes, so a changed document path must be changed here too, or the
// pass measures less work.
const char* const polledDocuments[] = {"/venueModel.json",
                                       "/coreConnection.json",
                                       "/hardwarechannels.json",
                                       "/sources.json",
                                       "/osc.json",
                                       "/oscdata.json",
                                       "/boundaries.json",
                                       "/inputmetering.json",
                                       "/outputmetering.json",
                                       "/snapshots.json",
                                       "/audioTest.json",
                                       "/show.json",
                                       "/mainControls.json",
                                       "/availableRemoteShows.json"};

// Everything up to the loop is setup and stays out of the timing; only the lookups in the loop are
// measured.
void BM_PolledDocuments512x512(benchmark::State& state)
{
    // Declared first, so it is destroyed last: the interfaces below are all built on its manager.
    test::ManagerRig rig;
    // Must come before getCurrentShow, whose pointer is dereferenced without a check.
    rig.manager->openNewShow();
    auto& show = *rig.manager->getCurrentShow();
    show.getShowReader().setNumInputChannels(numChannels, nullptr);
    show.getShowReader().setNumOutputChannels(numChannels, nullptr);
    auto sources = show.getImmersiveReader().getSources();
    for (int i = 0; i < numSources; ++i)
    {
        // Steps of 0.37 radians spread the sources round a circle of radius 6. Source 17 stands at
        // 6.29 radians, just past a full turn of 6.283, so the second round falls beside the first
        // and not on top of it.
        const auto angle = static_cast<float>(i) * 0.37f;
        sources.addSourceWithPosition({6.0f * std::cos(angle), 6.0f * std::sin(angle), 1.5f})
            .setName("Source " + juce::String(i + 1), nullptr);
    }

    ChannelsInterface channels(*rig.manager);
    VenueInterface venue(*rig.manager);
    VenueModelInterface venueModel(*rig.manager);
    AudioTestInterface audioTest(*rig.manager);
    MainControlsInterface mainControls(*rig.manager);
    ServiceDiscovery::AvailableServices services{std::make_unique<test::NoNetworkDnsSd>()};
    CoreConnectionInterface coreConnection(services, *rig.manager);
    SourcesInterface sourcesBridge(*rig.manager);
    ShowManagementInterface showManagement(*rig.manager, rig.dialogs);
    SnapshotsInterface snapshots(*rig.manager);
    test::RecordingEventSink oscEvents;
    OSCInterface osc(oscEvents, *rig.manager);
    // Declared after the interfaces, so it is destroyed before them; the next call hands it their
    // addresses.
    DocumentProvider provider(*rig.manager);
    addBridgeDocuments(provider, {.channels = &channels,
                                  .venue = &venue,
                                  .venueModel = &venueModel,
                                  .audioTest = &audioTest,
                                  .mainControls = &mainControls,
                                  .coreConnection = &coreConnection,
                                  .showManagement = &showManagement,
                                  .snapshots = &snapshots,
                                  .osc = &osc,
                                  .sources = BridgeDocumentSources::of(sourcesBridge)});

    std::size_t bytes = 0;
    for (auto _ : state)
    {
        // Reset for each pass, so that after the loop it holds the size of one pass and not a
        // running sum.
        bytes = 0;
        for (const auto* path : polledDocuments)
            if (const auto resource = provider.getResource(path))
                bytes += resource->data.size();
        benchmark::DoNotOptimize(bytes);
    }
    // Takes the last pass as the size of every pass: 1000 iterations of 200,000 bytes count as 200
    // million.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    // kIsRate divides the count by the measured time: 500 passes in 2 seconds show as 250. One
    // pass every 60 ms needs only about 16.7.
    state.counters["passes_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// In microseconds the page's whole period reads as 60,000.
BENCHMARK(BM_PolledDocuments512x512)->Unit(benchmark::kMicrosecond);

} // namespace
