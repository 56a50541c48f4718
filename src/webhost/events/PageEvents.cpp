/*
 * Turns two native-side happenings into page events, each a single call on the sink, keeping no
 * state.
 */
#include "webhost/events/PageEvents.h"

namespace selvane::web::events
{

void sendReleasesChanged(EventSink& browser)
{
    browser.emitEventIfBrowserIsVisible(dataChanged, juce::var(releasesDataSet));
}

void sendPrepareClose(EventSink& browser)
{
    browser.emitEventIfBrowserIsVisible(prepareClose, juce::var());
}

} // namespace selvane::web::events
