/*
 * Pairs the embedded example archives with their sizes and finds one by its exact, case-sensitive
 * name.
 */
#include "show/examples/ExampleShowArchives.h"

#include "ExampleShowsData.h"

namespace selvane
{

ExampleShowArchives ExampleShowArchives::embedded()
{
    using namespace resources;
    // The braces fill by position: in another order, `find` would return a different show's
    // archive under a name.
    return {{SelvaneOffice_zip, static_cast<std::size_t>(SelvaneOffice_zipSize)},
            {VantaLab_zip, static_cast<std::size_t>(VantaLab_zipSize)},
            {GrandTheatre_zip, static_cast<std::size_t>(GrandTheatre_zipSize)}};
}

std::optional<EmbeddedBytes> ExampleShowArchives::find(const juce::String& name) const
{
    if (name == "SelvaneOffice")
        return selvaneOffice;
    if (name == "VantaLab")
        return vantaLab;
    if (name == "GrandTheatre")
        return grandTheatre;
    return std::nullopt;
}

} // namespace selvane
