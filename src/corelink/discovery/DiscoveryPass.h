#pragma once

#include "corelink/discovery/DnsSd.h"
#include "corelink/discovery/ServiceInfo.h"

#include <chrono>
#include <cstddef>
#include <functional>

namespace selvane::ServiceDiscovery
{

/** How long one pass waits for each step. */
struct PassTimings
{
    std::chrono::milliseconds browseWindow{100};    ///< browse replies are taken for this long
    std::chrono::milliseconds resolveTimeout{1000}; ///< a service not resolved by then is dropped
    std::chrono::milliseconds addressWindow{500};   ///< time for the host's IPv4 address to arrive
    std::chrono::milliseconds stopCheck{50};        ///< longest wait between looks at the stop request
};

/** A pass stops taking new services beyond this many; the rest wait for a later pass. */
inline constexpr std::size_t maxServicesPerPass = 128;

struct PassResult
{
    enum class Outcome
    {
        completed,    ///< services holds what the pass found
        browseFailed, ///< the browse could not start; discovery ends
        stopped       ///< a stop was asked for during the pass; services is incomplete
    };

    Outcome outcome = Outcome::completed;
    ServiceMap services;
};

/** One browse, resolve and address round for the Core service type. Every reply is taken within
    the browse window; each service is resolved and its host's IPv4 addresses looked up, and
    services without an address are left out. `shouldStop` is asked between waits, so a stop
    request ends the pass within `stopCheck`. */
PassResult runDiscoveryPass(DnsSd& dnsSd, const std::function<bool()>& shouldStop,
                            const PassTimings& timings = {});

} // namespace selvane::ServiceDiscovery
