#pragma once

// The three example shows the program carries: ZIP archives of a show folder (the show document
// "<name>.orvikshow" at the root, the snapshot files in "input/", "output/", "venue/" and
// "immersive/"), embedded by the build from resources/ and made by tools/examplegen.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace selvane
{

/** Bytes the program holds for its whole run; never copied. */
struct EmbeddedBytes
{
    const void* data = nullptr;
    std::size_t size = 0;
};

struct ExampleShowArchives
{
    EmbeddedBytes selvaneOffice;
    EmbeddedBytes vantaLab;
    EmbeddedBytes grandTheatre;

    /** The archives built into the program. */
    static ExampleShowArchives embedded();

    /** The archive of the example of exactly this name ("SelvaneOffice", "VantaLab" or
        "GrandTheatre"; letter case counts), or nothing. */
    std::optional<EmbeddedBytes> find(const juce::String& name) const;
};

} // namespace selvane
