/*
 * Runs one round of DNS-SD discovery on the calling thread. Browse replies are collected first,
 * then each service found is resolved to a host and port and that host's IPv4 addresses are
 * queried, one service after another. Every request is driven by the same wait loop, and its
 * callback fills in the pass's shared service map from inside that loop, so no locking is needed
 * here. A stop request abandons the pass, while a failure of one service just moves it on to the
 * next.
 */
#include "corelink/discovery/DiscoveryPass.h"

#include "corelink/discovery/TxtRecord.h"

#include "common/log/Log.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

namespace selvane::ServiceDiscovery
{
namespace
{

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t maxServiceNameBytes = 63; // one DNS label
constexpr std::size_t maxDomainNameBytes = 1004;
constexpr std::size_t maxAddressesPerService = 32;

// How a wait ended. systemError is filled in for socketFailed and error for processFailed;
// otherwise both stay 0.
struct Served
{
    enum class Kind
    {
        finished,
        timedOut,
        socketFailed,
        processFailed,
        stopped
    };

    Kind kind = Kind::finished;
    int systemError = 0;
    DnsSdError error = noError;
};

/** Waits on an operation and processes what arrives until `isFinished` holds, the time is up or a
    stop is asked for. One reply can take several processResult calls (Avahi's library signals
    its socket for every message of its own, not only for replies), so this keeps going until the
    callback has done its work rather than processing once. */
Served serve(DnsSdOperation& operation, const std::function<bool()>& isFinished, milliseconds limit,
             const std::function<bool()>& shouldStop, milliseconds stopCheck,
             const std::function<void()>& beforeProcessing = {})
{
    const auto end = Clock::now() + limit;
    for (;;)
    {
        // Checked before the stop request and the clock, so an answer that arrived in the last
        // moment still counts as finished.
        if (isFinished())
            return {Served::Kind::finished};
        if (shouldStop())
            return {Served::Kind::stopped};
        const auto remaining = std::chrono::duration_cast<milliseconds>(end - Clock::now());
        if (remaining <= milliseconds(0))
            return {Served::Kind::timedOut};

        // The wait is cut into slices so that a stop is noticed soon: with 500 ms remaining and a
        // stopCheck of 50 ms, it returns after at most 50 ms. A slice that passes without data
        // simply goes round the loop again.
        const auto wait = operation.waitForReply(std::min(remaining, stopCheck));
        if (wait.state == DnsSdOperation::Wait::failed)
            return {Served::Kind::socketFailed, wait.systemError};
        if (wait.state == DnsSdOperation::Wait::ready)
        {
            if (beforeProcessing)
                beforeProcessing();
            if (const auto error = operation.processResult(); error != noError)
                return {Served::Kind::processFailed, 0, error};
        }
    }
}

std::string systemErrorText(int error)
{
    return std::system_category().message(error);
}

// Holds the state of a single pass. It keeps references to the arguments, which must outlive it,
// and run moves the services out, so an object is good for one run.
class Pass
{
public:
    Pass(DnsSd& dnsSdToUse, const std::function<bool()>& shouldStopToUse, const PassTimings& timingsToUse)
        : dnsSd(dnsSdToUse)
        , shouldStop(shouldStopToUse)
        , timings(timingsToUse)
    {
    }

    PassResult run()
    {
        auto browse =
            dnsSd.browse(coreServiceType, [this](const BrowseReply& reply) { onBrowseReply(reply); });
        // A missing operation without an error code is treated as a failure too and logged as
        // unknownError, so the code below can dereference the pointer.
        if (browse.error != noError || browse.operation == nullptr)
        {
            LOG_ERROR("Error browsing for services: {}",
                      browse.error != noError ? browse.error : unknownError);
            return {PassResult::Outcome::browseFailed, {}};
        }

        // Nothing marks the last browse reply, so the finish test is always false and the full
        // window is used. A timedOut result is therefore the normal end of browsing.
        const auto browsed = serve(
            *browse.operation, [] { return false; }, timings.browseWindow, shouldStop, timings.stopCheck,
            [] { LOG_DEBUG("Browsing for services..."); });
        // Cancels the browse before resolving starts; from here on the list of found services no
        // longer changes.
        browse.operation.reset();

        switch (browsed.kind)
        {
        case Served::Kind::stopped:
            return {PassResult::Outcome::stopped, {}};
        // A failure in mid-browse does not fail the pass: whatever was found before it is still
        // resolved, and the outcome is completed.
        case Served::Kind::socketFailed:
            LOG_ERROR("Socket error while browsing for services: {}", systemErrorText(browsed.systemError));
            break;
        case Served::Kind::processFailed:
            LOG_ERROR("DNS-SD error while browsing for services: {}", browsed.error);
            break;
        case Served::Kind::finished:
        case Served::Kind::timedOut:
            break;
        }

        for (const auto& service : found)
            if (!resolveService(service))
                return {PassResult::Outcome::stopped, {}};

        // Services enter the map when browsed, before anything else is known about them. Those
        // that failed to resolve or gave no address are still there with an empty address set and
        // are removed here.
        std::erase_if(services, [](const auto& entry) { return entry.second.ipAddresses.empty(); });
        return {PassResult::Outcome::completed, std::move(services)};
    }

private:
    // A service as seen on one interface, kept with its whole browse reply because resolving needs
    // the interface, name, type and domain from it.
    struct Found
    {
        std::string key;
        BrowseReply reply;
    };

    // What the address query needs from a resolve reply.
    struct AddressTarget
    {
        std::uint32_t interfaceIndex = 0;
        std::string hostTarget;
    };

    void onBrowseReply(const BrowseReply& reply)
    {
        if (reply.error != noError)
        {
            LOG_ERROR("Error discovering service: {}", reply.error);
            return;
        }
        // The reply comes from the network, so its texts are checked before they are logged, used
        // as a key or passed on to the resolve call.
        if (reply.serviceName.empty() || !isUsableText(reply.serviceName, maxServiceNameBytes) ||
            !isUsableText(reply.registrationType, maxDomainNameBytes) ||
            !isUsableText(reply.replyDomain, maxDomainNameBytes))
        {
            LOG_ERROR("Refused a browse reply with an unusable service name, type or domain");
            return;
        }

        // Name and type are joined as they come: "Desk" and "_a._tcp" give "Desk_a._tcp". The
        // domain and the interface are not part of the key, so replies that differ just in those
        // share one map entry.
        const auto key = reply.serviceName + reply.registrationType;
        // Flags are tested by bit because others may be set with it: 3 is an addition with more
        // replies to come, 1 has no add bit and is skipped.
        if ((reply.flags & addFlag) == 0)
            return; // a removal: the next pass leaves the service out anyway

        LOG_DEBUG("Discovered service: {}.{}{}", reply.serviceName, reply.registrationType,
                  reply.replyDomain);
        if (!services.contains(key))
        {
            // The limit applies to new keys only. With 128 services in the map a 129th is refused,
            // yet a further interface of a known one still gets through.
            if (services.size() >= maxServicesPerPass)
            {
                if (!tooManyLogged)
                    LOG_WARNING("More than {} services announced; the rest wait for a later pass",
                                maxServicesPerPass);
                tooManyLogged = true;
                return;
            }
            LOG_DEBUG("Initializing service: {}", key);
            services.emplace(key, ServiceInfo{});
        }

        // The same service may come once per interface; each is resolved on its own interface.
        const bool known = std::any_of(
            found.begin(), found.end(),
            [&](const Found& f) { return f.key == key && f.reply.interfaceIndex == reply.interfaceIndex; });
        // Caps the resolve work at 512 entries, an average of four interfaces for each of the 128
        // services. Entries beyond that are dropped without a log message.
        if (!known && found.size() < 4 * maxServicesPerPass)
            found.push_back({key, reply});
    }

    /** False when a stop was asked for. */
    bool resolveService(const Found& service)
    {
        // The callback refers to these two locals, so they are declared before the operation and
        // outlive it.
        bool replied = false;
        std::optional<AddressTarget> target;
        auto resolve = dnsSd.resolve(service.reply.interfaceIndex, service.reply.serviceName,
                                     service.reply.registrationType, service.reply.replyDomain,
                                     [&](const ResolveReply& reply)
                                     {
                                         // One processResult call can deliver several replies. The
                                         // first one decides, even if it is an error, and later
                                         // ones are ignored.
                                         if (replied)
                                             return;
                                         replied = true;
                                         target = onResolveReply(service.key, reply);
                                     });
        if (resolve.error != noError || resolve.operation == nullptr)
        {
            LOG_ERROR("Error resolving service: {}", resolve.error != noError ? resolve.error : unknownError);
            return true;
        }

        LOG_DEBUG("Resolving service...");
        const auto served = serve(
            *resolve.operation, [&] { return replied; }, timings.resolveTimeout, shouldStop,
            timings.stopCheck);
        resolve.operation.reset();

        switch (served.kind)
        {
        case Served::Kind::stopped:
            return false;
        case Served::Kind::timedOut:
            LOG_WARNING("Service did not resolve in time: {}", service.key);
            return true;
        case Served::Kind::socketFailed:
            LOG_ERROR("Socket error while resolving service {}: {}", service.key,
                      systemErrorText(served.systemError));
            return true;
        case Served::Kind::processFailed:
            LOG_ERROR("DNS-SD error while resolving service {}: {}", service.key, served.error);
            return true;
        case Served::Kind::finished:
            break;
        }
        // An error or a refused reply also counts as finished but leaves no target; there is then
        // no host to query.
        return target.has_value() ? queryAddresses(service.key, *target) : true;
    }

    // Checks a resolve reply and copies it into the service's map entry. Returns the host to
    // query, or nothing if the reply cannot be used.
    std::optional<AddressTarget> onResolveReply(const std::string& key, const ResolveReply& reply)
    {
        if (reply.error != noError)
        {
            LOG_ERROR("Error resolving service: {}", reply.error);
            return std::nullopt;
        }
        if (!isUsableText(reply.fullName, maxDomainNameBytes) || reply.hostTarget.empty() ||
            !isUsableText(reply.hostTarget, maxDomainNameBytes))
        {
            LOG_ERROR("Refused the resolve reply of {}: unusable full name or host", key);
            return std::nullopt;
        }

        // The port arrives in network byte order: the bytes 1F 90 become 8080 on any machine.
        const auto port = ntohs(reply.portInNetworkOrder);
        auto txt = parseTxtRecord(reply.txtRecord);
        LOG_DEBUG("Resolved service: {} at {}:{}", reply.fullName, reply.hostTarget, port);

        auto entry = services.find(key);
        if (entry == services.end())
        {
            LOG_INFO("Initializing service: {}", key);
            entry = services.emplace(key, ServiceInfo{}).first;
        }
        // A service found on several interfaces comes here once for each, and the later reply
        // overwrites these fields. The addresses are left alone, so those from earlier interfaces
        // are kept.
        auto& info = entry->second;
        info.fullName = reply.fullName;
        info.hostTarget = reply.hostTarget;
        info.port = port;
        info.version = std::move(txt.version);
        info.name = std::move(txt.name);
        info.description = std::move(txt.description);
        info.protocolVersion = std::move(txt.protocolVersion);
        // The query goes out on the interface named in the resolve reply, not the one in the
        // browse reply.
        return AddressTarget{reply.interfaceIndex, reply.hostTarget};
    }

    /** False when a stop was asked for. */
    bool queryAddresses(const std::string& key, const AddressTarget& target)
    {
        // finished ends the wait early; gotAddress only decides whether running out of time
        // deserves a warning.
        bool finished = false;
        bool gotAddress = false;
        bool tooManyAddresses = false;
        auto query =
            dnsSd.queryRecord(target.interfaceIndex, target.hostTarget, recordTypeA,
                              [&](const RecordReply& reply)
                              {
                                  if (reply.error != noError)
                                  {
                                      LOG_ERROR("Error querying IP address: {}", reply.error);
                                      finished = true;
                                      return;
                                  }
                                  if ((reply.flags & addFlag) == 0)
                                      return;
                                  // The size check makes the four byte reads below valid. A
                                  // refused record does not end the query, since a usable one may
                                  // still follow within the window.
                                  if (reply.recordType != recordTypeA || reply.data.size() != 4)
                                  {
                                      LOG_ERROR("Refused an address record of type {} with {} bytes for {}",
                                                reply.recordType, reply.data.size(), key);
                                      return;
                                  }
                                  auto& addresses = services[key].ipAddresses;
                                  // The count includes addresses added through other interfaces of
                                  // the same service. Reaching the limit also ends the wait, as
                                  // nothing further would be stored.
                                  if (addresses.size() >= maxAddressesPerService)
                                  {
                                      if (!tooManyAddresses)
                                          LOG_WARNING("More than {} addresses for {}; the rest are left out",
                                                      maxAddressesPerService, key);
                                      tooManyAddresses = true;
                                      finished = true;
                                      return;
                                  }
                                  char text[16] = {};
                                  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", reply.data[0],
                                                reply.data[1], reply.data[2], reply.data[3]);
                                  addresses.insert(text);
                                  gotAddress = true;
                                  // With two addresses, flags of 3 on the first keep the query
                                  // open and flags of 2 on the second end it. The wait loop looks
                                  // at finished after processResult returns, so further replies
                                  // delivered by the same call are still taken.
                                  if ((reply.flags & moreComingFlag) == 0)
                                      finished = true;
                              });
        if (query.error != noError || query.operation == nullptr)
        {
            LOG_ERROR("Error getting address info: {}", query.error != noError ? query.error : unknownError);
            return true;
        }

        const auto served = serve(
            *query.operation, [&] { return finished; }, timings.addressWindow, shouldStop, timings.stopCheck);
        query.operation.reset();

        switch (served.kind)
        {
        case Served::Kind::stopped:
            return false;
        case Served::Kind::timedOut:
            // Time can run out with addresses already stored, when the last reply promised more
            // that did not come. They are kept, and no warning is needed.
            if (!gotAddress)
                LOG_WARNING("Address query timeout or error: {}", 0);
            return true;
        case Served::Kind::socketFailed:
            LOG_WARNING("Address query timeout or error: {}", -1);
            return true;
        case Served::Kind::processFailed:
            LOG_ERROR("DNS-SD error while querying the address of {}: {}", key, served.error);
            return true;
        case Served::Kind::finished:
            return true;
        }
        return true;
    }

    // References to the arguments of runDiscoveryPass, valid for as long as that call lasts.
    DnsSd& dnsSd;
    const std::function<bool()>& shouldStop;
    const PassTimings& timings;
    ServiceMap services;
    // In order of arrival, which is also the order of resolving.
    std::vector<Found> found;
    // Keeps the warning about too many services to one per pass.
    bool tooManyLogged = false;
};

} // namespace

PassResult runDiscoveryPass(DnsSd& dnsSd, const std::function<bool()>& shouldStop, const PassTimings& timings)
{
    // A new Pass for each call means that nothing carries over from the previous round, so a
    // service that has gone disappears from the next result.
    return Pass(dnsSd, shouldStop, timings).run();
}

} // namespace selvane::ServiceDiscovery
