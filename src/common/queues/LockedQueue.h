#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

namespace selvane
{

/** A first-in first-out queue guarded by its own mutex, held for one push or one take. It has
    no blocking take: receiver threads push, a message-thread timer drains. A queue may be
    given a capacity, so that a flood of packets that the message thread cannot keep up with
    costs bounded memory: when full, the oldest element makes room for the newest. */
template <typename T>
class LockedQueue
{
public:
    static constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

    explicit LockedQueue(std::size_t capacityToUse = unbounded)
        : capacity(capacityToUse == 0 ? 1 : capacityToUse)
    {
    }

    /** Appends the element; false when the oldest element was dropped to make room. */
    bool push(T element)
    {
        const std::scoped_lock lock(mutex);
        const bool full = elements.size() >= capacity;
        if (full)
        {
            elements.pop_front();
            ++dropped;
        }
        elements.push_back(std::move(element));
        return !full;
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

    std::size_t size() const
    {
        const std::scoped_lock lock(mutex);
        return elements.size();
    }

    /** How many elements were dropped because the queue was full. */
    std::uint64_t getDroppedCount() const
    {
        const std::scoped_lock lock(mutex);
        return dropped;
    }

private:
    const std::size_t capacity;
    mutable std::mutex mutex;
    std::deque<T> elements;
    std::uint64_t dropped = 0;
};

} // namespace selvane
