#include "show/examples/ExampleShowArchives.h"

#include "ExampleShowsData.h"

namespace selvane
{

ExampleShowArchives ExampleShowArchives::embedded()
{
    using namespace resources;
    return {{SelvaneOffice_zip, static_cast<std::size_t>(SelvaneOffice_zipSize)},
            {VantaLab_zip, static_cast<std::size_t>(VantaLab_zipSize)},
            {GrandTheatre_zip, static_cast<std::size_t>(GrandTheatre_zipSize)}};
}

const std::array<juce::String, 3>& ExampleShowArchives::getNames()
{
    static const std::array<juce::String, 3> names{"SelvaneOffice", "VantaLab", "GrandTheatre"};
    return names;
}

std::optional<EmbeddedBytes> ExampleShowArchives::find(const juce::String& name) const
{
    const std::array<const EmbeddedBytes*, 3> archives{&selvaneOffice, &vantaLab, &grandTheatre};
    for (std::size_t i = 0; i < archives.size(); ++i)
        if (name == getNames()[i])
            return *archives[i];
    return std::nullopt;
}

} // namespace selvane
