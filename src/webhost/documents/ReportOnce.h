#pragma once

// The page polls some documents every 60 ms: a fault in the show that a document works around
// would otherwise fill the log with the same line. Message thread only.

#include <juce_core/juce_core.h>

namespace selvane::documents
{

/** True the first time a key is given, false after that. Past a few thousand keys the memory is
    cleared, so a show with endless new faults costs a repeated line rather than unbounded memory. */
bool isFirstReport(const juce::String& key);

/** Forgets every key (tests). */
void forgetReports();

} // namespace selvane::documents
