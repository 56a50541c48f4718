/*
 * Runs a callback on each change message of a broadcaster, which must outlive this object because
 * the destructor still unregisters from it.
 */
#include "webhost/events/NewReleaseLambdaListener.h"

namespace selvane
{

NewReleaseLambdaListener::NewReleaseLambdaListener(juce::ChangeBroadcaster& checkerToFollow,
                                                   std::function<void()> callbackToRun)
    : checker(checkerToFollow)
    , callback(std::move(callbackToRun))
{
    checker.addChangeListener(this);
}

NewReleaseLambdaListener::~NewReleaseLambdaListener()
{
    checker.removeChangeListener(this);
}

void NewReleaseLambdaListener::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    juce::ignoreUnused(source);
    // Calling an empty std::function would throw, so a listener without a callback does nothing.
    if (callback)
        callback();
}

} // namespace selvane
