#pragma once

// Tells its listeners that a data set has changed. Listeners are called synchronously, in the
// order they were added; a listener may remove itself or another, or add one, from inside the
// call (one added then is first called at the next notification). Not polymorphic: used as a
// base or a member only. Message thread only.

#include "bridge/notifiers/DataChangedListener.h"
#include "common/listeners/OrderedListenerList.h"

#include <juce_core/juce_core.h>

#include <cstddef>

class DataChangedNotifier
{
public:
    DataChangedNotifier() = default;
    DataChangedNotifier(const DataChangedNotifier&) = delete;
    DataChangedNotifier& operator=(const DataChangedNotifier&) = delete;

    /** Appends; a null pointer and a listener already held are ignored. Held, not owned. */
    void addListener(DataChangedListener* listener) { listeners.add(listener); }
    /** A listener not held is ignored. */
    void removeListener(DataChangedListener* listener) { listeners.remove(listener); }
    bool hasListener(const DataChangedListener* listener) const { return listeners.contains(listener); }
    std::size_t getNumListeners() const { return listeners.size(); }

    void notify(juce::Identifier identifier)
    {
        listeners.call([&](DataChangedListener& listener) { listener.dataChanged(identifier); });
    }

protected:
    ~DataChangedNotifier() = default;

private:
    selvane::OrderedListenerList<DataChangedListener> listeners;
};
