#pragma once

// Told that a data set of the page has changed; the page then fetches that data set again.

#include <juce_core/juce_core.h>

class DataChangedListener
{
public:
    virtual ~DataChangedListener() = default;
    /** The identifier the notifier passed on: a data-set name or the type of the changed tree. */
    virtual void dataChanged(const juce::Identifier& identifier) = 0;
};
