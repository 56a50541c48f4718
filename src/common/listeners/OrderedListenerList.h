#pragma once

// Listeners called in the order they were added (juce::ListenerList calls the newest first).
// A listener is held once however often it is added; removing listeners, adding them, and
// destroying the list's owner are all safe from inside a call.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace selvane
{

template <typename Listener>
class OrderedListenerList
{
public:
    OrderedListenerList() = default;
    ~OrderedListenerList() { *alive = false; }
    OrderedListenerList(const OrderedListenerList&) = delete;
    OrderedListenerList& operator=(const OrderedListenerList&) = delete;

    /** A null pointer and a listener already held are ignored. */
    void add(Listener* listener)
    {
        if (listener != nullptr && !contains(listener))
            listeners.push_back(listener);
    }

    void remove(Listener* listener)
    {
        const auto found = std::find(listeners.begin(), listeners.end(), listener);
        if (listener == nullptr || found == listeners.end())
            return;
        if (callDepth > 0)
            *found = nullptr; // compacted once the outermost call ends
        else
            listeners.erase(found);
    }

    bool contains(const Listener* listener) const
    {
        return listener != nullptr &&
               std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
    }

    std::size_t size() const
    {
        return static_cast<std::size_t>(std::count_if(listeners.begin(), listeners.end(),
                                                      [](const Listener* l) { return l != nullptr; }));
    }

    /** Calls `function` with each listener held when the call began and still held when its
        turn comes. Stops at once when a callback destroys the list. */
    template <typename Function>
    void call(Function&& function)
    {
        const auto stillAlive = alive;
        const auto count = listeners.size();
        ++callDepth;
        for (std::size_t i = 0; i < count; ++i)
        {
            if (auto* listener = listeners[i])
            {
                function(*listener);
                if (!*stillAlive)
                    return;
            }
        }
        if (--callDepth == 0)
            listeners.erase(std::remove(listeners.begin(), listeners.end(), nullptr), listeners.end());
    }

private:
    std::vector<Listener*> listeners;
    int callDepth = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace selvane
