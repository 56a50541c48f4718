#pragma once

// The page's built files (webui/, zipped and embedded by the build; see cmake/SelvanePage.cmake).
// The archive is opened once, on first use.

#include "bridge/kit/WebOptions.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace selvane
{

/** The page's entry of exactly this name ("index.html", "assets/index-….js"; case-sensitive) with
    the MIME type of its extension, or nothing. */
std::optional<web::Resource> readPageEntry(const juce::String& name);

/** The names of every entry in the page's archive, folders included, in the archive's order. */
juce::StringArray getPageEntryNames();

} // namespace selvane
