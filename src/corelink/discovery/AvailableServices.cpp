/*
 * Keeps a list of discovered services up to date from a background thread. The thread runs one
 * discovery pass after another and hands each completed result to setServices, which swaps the
 * whole list under the mutex that getServices also takes, so readers see one pass's result and not
 * a mixture. A failed browse ends the loop and leaves the last published list in place.
 */
#include "corelink/discovery/AvailableServices.h"

#include "corelink/discovery/DiscoveryPass.h"

#include "common/contracts/Contracts.h"
#include "common/log/Log.h"

#include <juce_core/juce_core.h>

namespace selvane::ServiceDiscovery
{

class AvailableServices::Pimpl final : public juce::Thread
{
public:
    Pimpl(AvailableServices& ownerToUse, std::unique_ptr<DnsSd> dnsSdToUse, const PassTimings& timingsToUse)
        : juce::Thread("ServiceDiscoveryThread")
        , owner(ownerToUse)
        , dnsSd(std::move(dnsSdToUse))
        , timings(timingsToUse)
    {
        Expects(dnsSd != nullptr);
        // Started last, because run uses the members set above as soon as the thread begins.
        startThread();
    }

    ~Pimpl() override
    {
        if (!stopThread(stopTimeoutMs))
            LOG_ERROR("ServiceDiscoveryThread did not stop within {} ms", stopTimeoutMs);
    }

    void run() override
    {
        // Outlives each pass, which keeps a reference to it and asks it between waits.
        const std::function<bool()> shouldStop = [this] { return threadShouldExit(); };
        while (!threadShouldExit())
        {
            auto pass = runDiscoveryPass(*dnsSd, shouldStop, timings);
            if (pass.outcome != PassResult::Outcome::completed)
                return; // a failed browse ends discovery; a stop ends the thread
            owner.setServices(pass.services);

            // Pause between passes; a stop request cuts it short.
            wait(500);
        }
    }

private:
    AvailableServices& owner;
    std::unique_ptr<DnsSd> dnsSd;
    const PassTimings timings;
};

AvailableServices::AvailableServices()
    : AvailableServices(makeSystemDnsSd())
{
}

AvailableServices::AvailableServices(std::unique_ptr<DnsSd> dnsSd, const PassTimings& timings)
    : pimpl(std::make_unique<Pimpl>(*this, std::move(dnsSd), timings))
{
}

AvailableServices::~AvailableServices()
{
    // The thread is stopped while the mutex and list it publishes into still exist.
    pimpl.reset();
}

ServiceMap AvailableServices::getServices() const
{
    const std::lock_guard lock(mutex);
    return services;
}

void AvailableServices::setServices(const ServiceMap& newServices)
{
    const std::lock_guard lock(mutex);
    services = newServices;
}

} // namespace selvane::ServiceDiscovery
