#pragma once

// Our own narrow view of the DNS-SD client library (the dns_sd interface). The discovery logic
// talks only to this, so that tests can drive it with a scripted network; DnsSdLibrary.cpp
// maps it onto the real calls.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace selvane::ServiceDiscovery
{

/** An error code as the library gives it (kDNSServiceErr_...); 0 is no error. */
using DnsSdError = std::int32_t;

inline constexpr DnsSdError noError = 0;
inline constexpr DnsSdError unknownError = -65537; // kDNSServiceErr_Unknown

inline constexpr std::uint32_t moreComingFlag = 0x1; // kDNSServiceFlagsMoreComing
inline constexpr std::uint32_t addFlag = 0x2;        // kDNSServiceFlagsAdd

inline constexpr std::uint16_t recordTypeA = 1; // kDNSServiceType_A

struct BrowseReply
{
    std::uint32_t flags = 0;
    std::uint32_t interfaceIndex = 0;
    DnsSdError error = noError;
    std::string serviceName;
    std::string registrationType;
    std::string replyDomain;
};

struct ResolveReply
{
    std::uint32_t flags = 0;
    std::uint32_t interfaceIndex = 0;
    DnsSdError error = noError;
    std::string fullName;
    std::string hostTarget;
    std::uint16_t portInNetworkOrder = 0;
    std::vector<std::uint8_t> txtRecord;
};

struct RecordReply
{
    std::uint32_t flags = 0;
    std::uint32_t interfaceIndex = 0;
    DnsSdError error = noError;
    std::string fullName;
    std::uint16_t recordType = 0;
    std::vector<std::uint8_t> data;
};

struct RegisterReply
{
    std::uint32_t flags = 0;
    DnsSdError error = noError;
    std::string serviceName;
    std::string registrationType;
    std::string domain;
};

/** One outstanding request (a DNSServiceRef); destroying it cancels the request. Its callback
    runs only inside processResult, on the thread that calls it. */
class DnsSdOperation
{
public:
    enum class Wait
    {
        ready,    ///< something can be read: call processResult
        timedOut, ///< nothing arrived in time
        failed    ///< waiting on the request's socket failed; see systemError
    };

    struct WaitResult
    {
        Wait state = Wait::timedOut;
        int systemError = 0; ///< errno when failed
    };

    virtual ~DnsSdOperation() = default;

    /** Waits at most `timeout` until the request's socket can be read. */
    virtual WaitResult waitForReply(std::chrono::milliseconds timeout) = 0;

    /** Reads what arrived and runs the request's callback for every complete reply in it; may
        return without a reply when only part of one has arrived. */
    virtual DnsSdError processResult() = 0;
};

/** A request as started: the operation, or the error and no operation. */
struct StartedOperation
{
    std::unique_ptr<DnsSdOperation> operation;
    DnsSdError error = noError;
};

/** The calls of the DNS-SD library that discovery and announcing use. Flags are always 0. */
class DnsSd
{
public:
    virtual ~DnsSd() = default;

    /** DNSServiceBrowse on all interfaces in the default domain. */
    virtual StartedOperation browse(const std::string& registrationType,
                                    std::function<void(const BrowseReply&)> callback) = 0;

    /** DNSServiceResolve of one browse reply. */
    virtual StartedOperation resolve(std::uint32_t interfaceIndex, const std::string& serviceName,
                                     const std::string& registrationType, const std::string& domain,
                                     std::function<void(const ResolveReply&)> callback) = 0;

    /** DNSServiceQueryRecord of one record type (class IN) of a name, such as a host's A records. */
    virtual StartedOperation queryRecord(std::uint32_t interfaceIndex, const std::string& fullName,
                                         std::uint16_t recordType,
                                         std::function<void(const RecordReply&)> callback) = 0;

    /** DNSServiceRegister on all interfaces in the default domain, on this machine's host name. */
    virtual StartedOperation registerService(const std::string& serviceName,
                                             const std::string& registrationType, std::uint16_t port,
                                             const std::vector<std::uint8_t>& txtRecord,
                                             std::function<void(const RegisterReply&)> callback) = 0;
};

/** The system's DNS-SD library (Avahi's dns_sd compatibility library talking to avahi-daemon). */
std::unique_ptr<DnsSd> makeSystemDnsSd();

} // namespace selvane::ServiceDiscovery
