#pragma once

#include "corelink/discovery/DiscoveryPass.h"
#include "corelink/discovery/DnsSd.h"
#include "corelink/discovery/ServiceInfo.h"

#include <memory>
#include <mutex>

namespace selvane::ServiceDiscovery
{

/** The Cores announcing themselves on the local network. A thread, "ServiceDiscoveryThread",
    browses for them over and over from construction to destruction and publishes what each pass
    found as the new list; other threads read it only through the copy of getServices. */
class AvailableServices
{
public:
    /** Discovers through the system's DNS-SD library. */
    AvailableServices();

    /** Discovers through the given DNS-SD calls, with the given waits of each pass. */
    explicit AvailableServices(std::unique_ptr<DnsSd> dnsSd, const PassTimings& timings = {});

    /** Stops the thread, waiting for it at most stopTimeoutMs. */
    ~AvailableServices();

    AvailableServices(const AvailableServices&) = delete;
    AvailableServices& operator=(const AvailableServices&) = delete;

    /** A copy of the list, taken under the mutex. */
    ServiceMap getServices() const;

    /** Replaces the list under the mutex (the discovery thread's publishing step). */
    void setServices(const ServiceMap& newServices);

    static constexpr int stopTimeoutMs = 5000;

    class Pimpl;

private:
    mutable std::mutex mutex;
    ServiceMap services;
    std::unique_ptr<Pimpl> pimpl;
};

} // namespace selvane::ServiceDiscovery
