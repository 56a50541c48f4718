#pragma once

// An event sink that writes down what it is given, for tests of emitters.

#include "bridge/kit/EventSink.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace selvane::test
{

class RecordingEventSink : public web::EventSink
{
public:
    struct Event
    {
        juce::Identifier id;
        juce::var payload;
    };

    void emitEventIfBrowserIsVisible(const juce::Identifier& eventId, const juce::var& payload) override
    {
        if (visible)
            events.push_back({eventId, payload});
    }

    /** The payloads of the events of one kind, in order. */
    std::vector<juce::var> payloadsOf(const juce::Identifier& eventId) const
    {
        std::vector<juce::var> found;
        for (const auto& event : events)
            if (event.id == eventId)
                found.push_back(event.payload);
        return found;
    }

    void clear() { events.clear(); }

    /** While false, events are dropped, as for a page that is not shown. */
    bool visible = true;
    std::vector<Event> events;
};

} // namespace selvane::test
