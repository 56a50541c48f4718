#pragma once

// Turns the change notifications of one data set into "data-changed" events for the page, at
// most one per 60 Hz timer tick: a burst of tree changes costs the page one fetch of the
// document, not one per change. The event always carries the emitter's own data-set name,
// whatever identifier the notifier passes on (often the type of the changed tree).
//
// dataChanged may be called on any thread; the timer and the sending run on the message
// thread. The owner binds the emitter to its notifier and unbinds it before destroying it.

#include "bridge/kit/EventSink.h"
#include "bridge/notifiers/DataChangedListener.h"

#include <juce_events/juce_events.h>

#include <atomic>

class DataChangedEventEmitter : public DataChangedListener, private juce::Timer
{
public:
    static constexpr int ticksPerSecond = 60;

    /** Starts the timer at once; it runs until destruction, also while nothing changes. */
    DataChangedEventEmitter(selvane::web::EventSink& browser, const juce::String& dataSetName);
    ~DataChangedEventEmitter() override;

    DataChangedEventEmitter(const DataChangedEventEmitter&) = delete;
    DataChangedEventEmitter& operator=(const DataChangedEventEmitter&) = delete;

    /** Marks the data set as changed; the identifier is not used. Any thread. */
    void dataChanged(const juce::Identifier& identifier) override;

    /** The data-set name every event of this emitter carries. */
    const juce::var& getPayload() const { return payload; }

private:
    void timerCallback() override;

    selvane::web::EventSink& browser;
    const juce::var payload;
    // Only a flag crosses threads: the page reads the data itself afterwards, on the message
    // thread, so relaxed ordering is enough.
    std::atomic<bool> pending{false};
};
