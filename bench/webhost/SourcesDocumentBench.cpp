// "sources.json" as the page polls it (up to 16 times a second): a show with 128 sources, half
// of them performers of which half stand off the stage, written and serialised per request.

#include "webhost/documents/SourcesDocument.h"

#include "bridge/kit/Json.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace selvane;

// A multiple of 8, which keeps the shares below exact: 64 performers, 32 of them off the stage,
// and 16 stereo sources.
constexpr int numSources = 128;

struct BenchShow
{
    BenchShow()
    {
        // Relies on a newly made venue having at least one layer.
        auto stage = venue.getVenueLayers()[0];
        std::vector<vt::Point2D> outline;
        for (int i = 0; i < 12; ++i) // a twelve-sided stage of radius 8
        {
            // Corners stand 30 degrees apart, from (8, 0) to the one at 330 degrees; the first is
            // not repeated at the end.
            const auto angle = juce::MathConstants<float>::twoPi * static_cast<float>(i) / 12.0f;
            outline.emplace_back(8.0f * std::cos(angle), 8.0f * std::sin(angle));
        }
        stage.setPoints(outline);
        for (int i = 0; i < numSources; ++i)
        {
            // The outline's sides come no nearer to the centre than 8 * cos(15°), about 7.7, so
            // radius 4 is inside and 12 outside at every angle. Performers have even numbers: 0,
            // 4, 8 stand inside and 2, 6, 10 outside.
            const auto radius = (i % 4 < 2) ? 4.0f : 12.0f;
            const auto angle = static_cast<float>(i) * 0.37f;
            auto source =
                sources.addSourceWithPosition({radius * std::cos(angle), radius * std::sin(angle), 1.5f});
            source.setName("Source " + juce::String(i + 1), nullptr);
            source.setType(i % 2 == 0 ? SourceKind::performer : SourceKind::spatial, nullptr);
            if (i % 8 == 0)
                source.setLayout(SourceLayout::stereo, nullptr);
        }
    }

    vt::VenueReader venue;
    vt::immersive::SourcesReader sources;
};

void BM_WriteSourcesDocument128(benchmark::State& state)
{
    BenchShow show;
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        // Built anew in each iteration, so both writing and serialising are timed; a failed
        // conversion counts as 0 bytes.
        const auto resource = web::toCheckedJsonResource(writeSourcesOfVenue(show.sources, show.venue));
        bytes = resource ? resource->data.size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * numSources);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["documents_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteSourcesDocument128)->Unit(benchmark::kMicrosecond);

} // namespace
