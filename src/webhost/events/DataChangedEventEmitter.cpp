/*
 * Carries change notices from the notifier's thread to the page through one flag, set by
 * dataChanged and taken by the timer.
 */
#include "webhost/events/DataChangedEventEmitter.h"

#include "webhost/events/PageEvents.h"

DataChangedEventEmitter::DataChangedEventEmitter(selvane::web::EventSink& browserToUse,
                                                 const juce::String& dataSetName)
    : browser(browserToUse)
    , payload(dataSetName)
{
    startTimerHz(ticksPerSecond);
}

DataChangedEventEmitter::~DataChangedEventEmitter()
{
    stopTimer();
}

void DataChangedEventEmitter::dataChanged(const juce::Identifier& identifier)
{
    juce::ignoreUnused(identifier);
    pending.store(true, std::memory_order_relaxed);
}

void DataChangedEventEmitter::timerCallback()
{
    // Reading and clearing are one step, so a change arriving just afterwards sets the flag again
    // for the next tick.
    if (pending.exchange(false, std::memory_order_relaxed))
        browser.emitEventIfBrowserIsVisible(selvane::web::events::dataChanged, payload);
}
