#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace selvane::osc
{

/** A first-in first-out queue guarded by its own mutex, held for one push or one take. It has
    no bound and no blocking take: receiver threads push, a message-thread timer drains. */
template <typename T>
class LockedQueue
{
public:
    void push(T element)
    {
        const std::scoped_lock lock(mutex);
        elements.push_back(std::move(element));
    }

    /** The front element, or empty at once when there is none. */
    std::optional<T> tryPop()
    {
        const std::scoped_lock lock(mutex);
        if (elements.empty())
            return std::nullopt;
        std::optional<T> front(std::move(elements.front()));
        elements.pop_front();
        return front;
    }

private:
    std::mutex mutex;
    std::deque<T> elements;
};

} // namespace selvane::osc
