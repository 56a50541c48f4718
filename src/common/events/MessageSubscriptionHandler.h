#pragma once

#include "common/contracts/Contracts.h"
#include "common/events/EventQueue.h"

#include <memory>

namespace selvane::vt
{

/** The base of a reader that takes messages of one plain data type from an event queue. */
template <typename Dto, typename Extra = void>
class MessageSubscriptionHandler
{
public:
    /** `queue` must not be null (a contract check). */
    explicit MessageSubscriptionHandler(EventQueue* queueToUse)
        : queue(queueToUse)
    {
    }

    virtual ~MessageSubscriptionHandler() = default;

    /** Called with each message for this subscriber. */
    virtual void handleMessage(const Dto& message) = 0;

    EventQueue& getQueue() const { return *queue; }

private:
    struct Subscription;
    std::shared_ptr<Subscription> subscription; // no delivery is set up yet, so it stays empty
    gsl::not_null<EventQueue*> queue;
};

} // namespace selvane::vt
