#pragma once

#include "corelink/discovery/DnsSd.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace selvane::test
{

namespace sd = selvane::ServiceDiscovery;

/** One service on the fake network, with what its replies say. */
struct FakeService
{
    std::string serviceName;
    std::string registrationType = "_selvane._tcp.";
    std::string domain = "local.";
    std::uint32_t interfaceIndex = 1;
    std::string fullName;   ///< empty: made from the name, type and domain
    std::string hostTarget; ///< the host whose addresses the address query finds
    std::uint16_t port = 0; ///< host byte order
    std::vector<std::uint8_t> txtRecord;
    sd::DnsSdError browseError = sd::noError;  ///< the browse reply carries this error
    sd::DnsSdError resolveError = sd::noError; ///< the resolve reply carries this error
    bool resolves = true;                      ///< false: the resolve never answers
};

/** An A-record reply as the fake sends it; `address` gives the usual four bytes. */
sd::RecordReply addressRecord(const std::string& dottedQuad);

/** The network a FakeDnsSd sees, shared with the test, which changes it while discovery runs.
    Every operation, like the Avahi library, signals its socket once more than it has replies
    (a first processResult that delivers nothing), so callers must keep processing. */
class FakeNetwork
{
public:
    void announce(FakeService service);
    void withdraw(const std::string& serviceName);
    /** Address replies for a host; none means the query never answers. */
    void setHostRecords(const std::string& hostTarget, std::vector<sd::RecordReply> records);
    void setHostAddresses(const std::string& hostTarget, const std::vector<std::string>& dottedQuads);
    /** Browse calls fail with this error from now on. */
    void failBrowse(sd::DnsSdError error);
    /** Browse replies also carry a removal reply (flags without "add") for this service name. */
    void addRemovalReply(const std::string& serviceName);

    int browseCalls() const { return browses.load(); }
    int resolvesStarted() const { return resolves.load(); }
    /** Operations started and not yet destroyed. */
    int openOperations() const { return open.load(); }
    /** Resolve operations open right now. */
    int openResolves() const { return openResolveCount.load(); }
    /** Services registered through the fake and still announced. */
    std::vector<FakeService> services() const;

private:
    friend class FakeDnsSd;
    friend class FakeOperation;

    mutable std::mutex mutex;
    std::vector<FakeService> announced;
    std::vector<std::string> removals;
    std::map<std::string, std::vector<sd::RecordReply>> hostRecords;
    sd::DnsSdError browseError = sd::noError;

    std::atomic<int> browses{0};
    std::atomic<int> resolves{0};
    std::atomic<int> open{0};
    std::atomic<int> openResolveCount{0};
};

/** DNS-SD calls answered from a FakeNetwork. */
class FakeDnsSd : public sd::DnsSd
{
public:
    explicit FakeDnsSd(std::shared_ptr<FakeNetwork> networkToUse)
        : network(std::move(networkToUse))
    {
    }

    sd::StartedOperation browse(const std::string& registrationType,
                                std::function<void(const sd::BrowseReply&)> callback) override;
    sd::StartedOperation resolve(std::uint32_t interfaceIndex, const std::string& serviceName,
                                 const std::string& registrationType, const std::string& domain,
                                 std::function<void(const sd::ResolveReply&)> callback) override;
    sd::StartedOperation queryRecord(std::uint32_t interfaceIndex, const std::string& fullName,
                                     std::uint16_t recordType,
                                     std::function<void(const sd::RecordReply&)> callback) override;
    sd::StartedOperation registerService(const std::string& serviceName, const std::string& registrationType,
                                         std::uint16_t port, const std::vector<std::uint8_t>& txtRecord,
                                         std::function<void(const sd::RegisterReply&)> callback) override;

private:
    std::shared_ptr<FakeNetwork> network;
};

} // namespace selvane::test
