#pragma once

// Where the native side's events to the page go ("data-changed", "osc-data" …). The web host
// delivers them; tests record them.

#include <juce_core/juce_core.h>

namespace selvane::web
{

class EventSink
{
public:
    virtual ~EventSink() = default;
    /** Sends nothing while the page is not visible. Message thread. */
    virtual void emitEventIfBrowserIsVisible(const juce::Identifier& eventId, const juce::var& payload) = 0;
};

} // namespace selvane::web
