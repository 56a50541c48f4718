#pragma once

// Runs a function each time the release checker's change message arrives (the checker has
// stored a new release list). JUCE's change broadcaster folds messages sent in quick succession
// into one callback, so one function call may stand for several lists.
//
// The checker is taken as its change broadcaster, so that this layer needs nothing of the
// application's release checker but its change message. Message thread only.

#include <juce_events/juce_events.h>

#include <functional>

namespace selvane
{

class NewReleaseLambdaListener : public juce::ChangeListener
{
public:
    /** Listens until destruction; the checker must outlive the listener. */
    NewReleaseLambdaListener(juce::ChangeBroadcaster& checker, std::function<void()> callback);
    ~NewReleaseLambdaListener() override;

    NewReleaseLambdaListener(const NewReleaseLambdaListener&) = delete;
    NewReleaseLambdaListener& operator=(const NewReleaseLambdaListener&) = delete;

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    juce::ChangeBroadcaster& checker;
    std::function<void()> callback;
};

} // namespace selvane
