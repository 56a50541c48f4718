/*
 * Answers DNS-SD calls from lists held in memory. Each call builds an operation whose replies are
 * fixed at that moment, and the caller draws them out by alternating waitForReply and
 * processResult, so callbacks run inside processResult on the caller's thread. One mutex guards
 * the network's lists and browse error, while the counters are atomics that operations change
 * without it. A registration joins the list that browse and resolve read, and leaves it when its
 * operation is destroyed.
 */
#include "FakeDnsSd.h"

#include <arpa/inet.h>

#include <deque>
#include <functional>
#include <thread>

namespace selvane::test
{

// Holds a share of the network, so the counters it lowers at the end still exist even if the test
// and the FakeDnsSd have gone.
class FakeOperation : public sd::DnsSdOperation
{
public:
    FakeOperation(std::shared_ptr<FakeNetwork> networkToUse, bool isResolveToUse)
        : network(std::move(networkToUse))
        , isResolve(isResolveToUse)
    {
        ++network->open;
        if (isResolve)
            ++network->openResolveCount;
    }

    ~FakeOperation() override
    {
        // Runs before the counters drop, so once this operation is no longer counted as open, its
        // cleanup is done. The registration's hook locks the network's mutex, so such an operation
        // must not be destroyed by a thread already holding it.
        if (onDestroy)
            onDestroy();
        if (isResolve)
            --network->openResolveCount;
        --network->open;
    }

    /** Queues one reply behind a processing step that delivers nothing. */
    void queue(std::function<void()> reply)
    {
        // An empty function is the step that delivers nothing. Two queued replies therefore make
        // four steps and take four processResult calls.
        steps.emplace_back();
        steps.push_back(std::move(reply));
    }

    WaitResult waitForReply(std::chrono::milliseconds timeout) override
    {
        // Ready means a step is left, not that a callback will run: the next step may be an empty
        // one.
        if (!steps.empty())
            return {Wait::ready, 0};
        std::this_thread::sleep_for(timeout); // nothing will arrive: the socket stays quiet
        return {Wait::timedOut, 0};
    }

    sd::DnsSdError processResult() override
    {
        if (steps.empty())
            return sd::noError;
        // The step leaves the queue before it runs, so the callback meets a queue that no longer
        // holds it.
        auto step = std::move(steps.front());
        steps.pop_front();
        if (step)
            step();
        return sd::noError;
    }

    std::function<void()> onDestroy;

private:
    std::shared_ptr<FakeNetwork> network;
    bool isResolve;
    std::deque<std::function<void()>> steps;
};

sd::RecordReply addressRecord(const std::string& dottedQuad)
{
    sd::RecordReply reply;
    reply.flags = sd::addFlag;
    reply.recordType = sd::recordTypeA;
    in_addr address{};
    inet_pton(AF_INET, dottedQuad.c_str(), &address);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address.s_addr);
    reply.data.assign(bytes, bytes + 4);
    return reply;
}

void FakeNetwork::announce(FakeService service)
{
    const std::lock_guard lock(mutex);
    announced.push_back(std::move(service));
}

void FakeNetwork::withdraw(const std::string& serviceName)
{
    const std::lock_guard lock(mutex);
    // Removes all services with this name, whatever their type or interface. Browses already open
    // keep the replies they queued and get no removal reply.
    std::erase_if(announced, [&](const FakeService& s) { return s.serviceName == serviceName; });
}

void FakeNetwork::setHostRecords(const std::string& hostTarget, std::vector<sd::RecordReply> records)
{
    const std::lock_guard lock(mutex);
    hostRecords[hostTarget] = std::move(records);
}

void FakeNetwork::setHostAddresses(const std::string& hostTarget, const std::vector<std::string>& dottedQuads)
{
    std::vector<sd::RecordReply> records;
    for (const auto& quad : dottedQuads)
        records.push_back(addressRecord(quad));
    // All but the last record say that more follows: of three addresses, the first two get the
    // flag. Writing i + 1 < size keeps an empty list from wrapping size() - 1 round to a huge
    // number.
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
        records[i].flags |= sd::moreComingFlag;
    // Takes the mutex itself, so this method must not hold it here.
    setHostRecords(hostTarget, std::move(records));
}

void FakeNetwork::failBrowse(sd::DnsSdError error)
{
    const std::lock_guard lock(mutex);
    browseError = error;
}

void FakeNetwork::addRemovalReply(const std::string& serviceName)
{
    const std::lock_guard lock(mutex);
    // The name stays listed, so each later successful browse sends the removal again.
    removals.push_back(serviceName);
}

std::vector<FakeService> FakeNetwork::services() const
{
    const std::lock_guard lock(mutex);
    return announced;
}

sd::StartedOperation FakeDnsSd::browse(const std::string& registrationType,
                                       std::function<void(const sd::BrowseReply&)> callback)
{
    // Counted before the error check, so failed browses show in browseCalls() too.
    ++network->browses;
    const std::lock_guard lock(network->mutex);
    if (network->browseError != sd::noError)
        return {nullptr, network->browseError};

    auto operation = std::make_unique<FakeOperation>(network, false);
    for (const auto& service : network->announced)
    {
        // A prefix match, so a browse for "_selvane._tcp" finds a service announced as
        // "_selvane._tcp.".
        if (service.registrationType.rfind(registrationType, 0) != 0)
            continue;
        sd::BrowseReply reply{sd::addFlag,         service.interfaceIndex,   service.browseError,
                              service.serviceName, service.registrationType, service.domain};
        // The reply is captured by value: it outlives this loop, and later changes to the network
        // don't alter it.
        operation->queue([callback, reply] { callback(reply); });
    }
    // Removals are queued after the additions, so a name in both lists is first added and then
    // removed.
    for (const auto& name : network->removals)
    {
        sd::BrowseReply reply{0, 1, sd::noError, name, "_selvane._tcp.", "local."};
        operation->queue([callback, reply] { callback(reply); });
    }
    return {std::move(operation), sd::noError};
}

sd::StartedOperation FakeDnsSd::resolve(std::uint32_t interfaceIndex, const std::string& serviceName,
                                        const std::string& registrationType, const std::string& domain,
                                        std::function<void(const sd::ResolveReply&)> callback)
{
    ++network->resolves;
    const std::lock_guard lock(network->mutex);
    auto operation = std::make_unique<FakeOperation>(network, true);
    for (const auto& service : network->announced)
    {
        // Unlike browse, this needs the exact type, with its final dot. A service with resolves
        // set to false is passed over, which leaves an open operation that only times out.
        if (service.serviceName != serviceName || service.registrationType != registrationType ||
            service.domain != domain || service.interfaceIndex != interfaceIndex || !service.resolves)
            continue;
        sd::ResolveReply reply;
        reply.interfaceIndex = interfaceIndex;
        reply.error = service.resolveError;
        // With no name given, "Main", "_selvane._tcp." and "local." join to
        // "Main._selvane._tcp.local.".
        reply.fullName = service.fullName.empty() ? service.serviceName + "." + registrationType + domain
                                                  : service.fullName;
        reply.hostTarget = service.hostTarget;
        reply.portInNetworkOrder = htons(service.port);
        reply.txtRecord = service.txtRecord;
        operation->queue([callback, reply] { callback(reply); });
        // Only the first match answers, even if the same service was announced twice.
        break;
    }
    return {std::move(operation), sd::noError};
}

sd::StartedOperation FakeDnsSd::queryRecord(std::uint32_t interfaceIndex, const std::string& fullName,
                                            std::uint16_t recordType,
                                            std::function<void(const sd::RecordReply&)> callback)
{
    const std::lock_guard lock(network->mutex);
    auto operation = std::make_unique<FakeOperation>(network, false);
    if (const auto records = network->hostRecords.find(fullName); records != network->hostRecords.end())
        for (auto reply : records->second)
        {
            // The stored records don't know who asks, so the interface and name come from the
            // query; flags, type and data stay as the test set them.
            reply.interfaceIndex = interfaceIndex;
            reply.fullName = fullName;
            operation->queue([callback, reply] { callback(reply); });
        }
    // The type doesn't filter anything: a test can have records of another type sent to the
    // caller.
    static_cast<void>(recordType);
    return {std::move(operation), sd::noError};
}

sd::StartedOperation FakeDnsSd::registerService(const std::string& serviceName,
                                                const std::string& registrationType, std::uint16_t port,
                                                const std::vector<std::uint8_t>& txtRecord,
                                                std::function<void(const sd::RegisterReply&)> callback)
{
    FakeService service;
    service.serviceName = serviceName;
    // The added dot turns "_selvane._tcp" into the form that resolve compares exactly.
    service.registrationType = registrationType + ".";
    service.hostTarget = "fakehost.local.";
    service.port = port;
    service.txtRecord = txtRecord;
    // Called without the mutex held, because announce locks it and a std::mutex can't be locked
    // twice by one thread.
    network->announce(service);

    auto operation = std::make_unique<FakeOperation>(network, false);
    sd::RegisterReply reply{0, sd::noError, serviceName, service.registrationType, service.domain};
    operation->queue([callback, reply] { callback(reply); });
    operation->onDestroy = [network = network, serviceName] { network->withdraw(serviceName); };
    return {std::move(operation), sd::noError};
}

} // namespace selvane::test
