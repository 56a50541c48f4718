/*
 * Adapts the DNS-SD C library to the DnsSd interface. SystemDnsSd starts an operation by
 * allocating a LibraryOperation, passing its address to the library as the context, and letting
 * finish turn the outcome into a StartedOperation. Replies arrive through the C functions, which
 * copy the raw arguments into a reply struct and hand it to deliver, which finds the operation
 * from the context and runs its callback. Nothing here creates a thread: the owner of an operation
 * calls waitForReply and then processResult, and replies are delivered during the latter.
 */
#include "corelink/discovery/DnsSd.h"

#include "common/log/Log.h"

#include <dns_sd.h>

#include <arpa/inet.h>
#include <poll.h>

#include <cerrno>
#include <cstdlib>

namespace selvane::ServiceDiscovery
{
namespace
{

// Avahi's compatibility library warns on stderr and in the system log at its first call unless
// this is set. Set while the program is still single-threaded; a value set by the user stays.
const bool compatibilityWarningQuietened = [] { return ::setenv("AVAHI_COMPAT_NOWARN", "1", 0) == 0; }();

// Constructing a std::string from a null pointer is undefined, so a null name becomes the empty
// text. The copy lets a reply outlive the library's own buffer.
std::string textOf(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

std::vector<std::uint8_t> bytesOf(const void* data, std::size_t size)
{
    // The null test covers a null pointer that comes with a non-zero size, which would otherwise
    // be read below.
    if (data == nullptr || size == 0)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Two pointers cannot convert to byte elements, so the braces choose the vector's range
    // constructor and copy size bytes.
    return {bytes, bytes + size};
}

/** A DNSServiceRef with the callback its replies go to. */
template <typename Reply>
class LibraryOperation final : public DnsSdOperation
{
public:
    explicit LibraryOperation(std::function<void(const Reply&)> callbackToUse)
        : callback(std::move(callbackToUse))
    {
    }

    ~LibraryOperation() override
    {
        // Deallocating ends the operation and closes its socket, so no other thread may still be
        // inside waitForReply or processResult. The reference is null when the start failed, and
        // then there is nothing to release.
        if (ref != nullptr)
            DNSServiceRefDeallocate(ref);
    }

    WaitResult waitForReply(std::chrono::milliseconds timeout) override
    {
        // poll rather than select: select cannot watch a descriptor above FD_SETSIZE.
        pollfd entry{DNSServiceRefSockFD(ref), POLLIN, 0};
        // poll ignores an entry with a negative descriptor and would merely sit out the timeout,
        // so the missing socket is reported as a failure at once.
        if (entry.fd < 0)
            return {Wait::failed, EBADF};
        const int result = ::poll(&entry, 1, static_cast<int>(timeout.count()));
        // A positive result also covers a hang-up or socket error; these count as ready too, and
        // the following processResult is left to report them.
        if (result > 0)
            return {Wait::ready, 0};
        // A signal that interrupts the wait is treated like an elapsed timeout: the caller goes
        // round its loop again, perhaps earlier than it asked.
        if (result == 0 || errno == EINTR)
            return {Wait::timedOut, 0};
        return {Wait::failed, errno};
    }

    // Blocks when no reply is pending, so call it after waitForReply has returned ready. The
    // callback runs on the calling thread, inside this call, and must not destroy the operation
    // whose std::function is still executing.
    DnsSdError processResult() override { return DNSServiceProcessResult(ref); }

    /** Hands a reply to the callback; nothing may be thrown back into the library. */
    static void deliver(void* context, const Reply& reply) noexcept
    {
        try
        {
            // The cast is unchecked: Reply must be the same type that the starting method used for
            // its LibraryOperation, or the context is read as the wrong class.
            static_cast<LibraryOperation*>(context)->callback(reply);
        }
        catch (const std::exception& e)
        {
            LOG_ERROR("DNS-SD reply handler failed: {}", e.what());
        }
        catch (...)
        {
            LOG_ERROR("DNS-SD reply handler failed");
        }
    }

    // Public because the library writes the reference through its address and finish clears it
    // after a failed start.
    DNSServiceRef ref = nullptr;

private:
    std::function<void(const Reply&)> callback;
};

// Ends each start: on success ownership moves to the caller as a DnsSdOperation. Only the
// unique_ptr moves, so the object keeps its address and the context held by the library stays
// valid.
template <typename Reply>
StartedOperation finish(std::unique_ptr<LibraryOperation<Reply>> operation, DNSServiceErrorType error)
{
    if (error != kDNSServiceErr_NoError)
    {
        // The library leaves the reference unset on an error; nothing is released twice.
        operation->ref = nullptr;
        return {nullptr, error};
    }
    return {std::move(operation), noError};
}

void DNSSD_API browseReply(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                           DNSServiceErrorType error, const char* serviceName, const char* registrationType,
                           const char* replyDomain, void* context)
{
    LibraryOperation<BrowseReply>::deliver(context,
                                           BrowseReply{flags, interfaceIndex, error, textOf(serviceName),
                                                       textOf(registrationType), textOf(replyDomain)});
}

// The port is passed on in network byte order, as the parameter says; converting it is left to the
// receiver of the reply.
void DNSSD_API resolveReply(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                            DNSServiceErrorType error, const char* fullName, const char* hostTarget,
                            uint16_t portInNetworkOrder, uint16_t txtLength, const unsigned char* txtRecord,
                            void* context)
{
    LibraryOperation<ResolveReply>::deliver(
        context, ResolveReply{flags, interfaceIndex, error, textOf(fullName), textOf(hostTarget),
                              portInNetworkOrder, bytesOf(txtRecord, txtLength)});
}

// The two unnamed numbers are the record class and the time to live, which RecordReply does not
// carry.
void DNSSD_API recordReply(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                           DNSServiceErrorType error, const char* fullName, uint16_t recordType, uint16_t,
                           uint16_t dataLength, const void* data, uint32_t, void* context)
{
    LibraryOperation<RecordReply>::deliver(
        context,
        RecordReply{flags, interfaceIndex, error, textOf(fullName), recordType, bytesOf(data, dataLength)});
}

void DNSSD_API registerReply(DNSServiceRef, DNSServiceFlags flags, DNSServiceErrorType error,
                             const char* serviceName, const char* registrationType, const char* domain,
                             void* context)
{
    LibraryOperation<RegisterReply>::deliver(
        context, RegisterReply{flags, error, textOf(serviceName), textOf(registrationType), textOf(domain)});
}

class SystemDnsSd final : public DnsSd
{
public:
    StartedOperation browse(const std::string& registrationType,
                            std::function<void(const BrowseReply&)> callback) override
    {
        auto operation = std::make_unique<LibraryOperation<BrowseReply>>(std::move(callback));
        // Interface index 0 means all interfaces, and a null domain means the default domains.
        const auto error = DNSServiceBrowse(&operation->ref, 0, 0, registrationType.c_str(), nullptr,
                                            browseReply, operation.get());
        return finish(std::move(operation), error);
    }

    StartedOperation resolve(std::uint32_t interfaceIndex, const std::string& serviceName,
                             const std::string& registrationType, const std::string& domain,
                             std::function<void(const ResolveReply&)> callback) override
    {
        auto operation = std::make_unique<LibraryOperation<ResolveReply>>(std::move(callback));
        const auto error =
            DNSServiceResolve(&operation->ref, 0, interfaceIndex, serviceName.c_str(),
                              registrationType.c_str(), domain.c_str(), resolveReply, operation.get());
        return finish(std::move(operation), error);
    }

    StartedOperation queryRecord(std::uint32_t interfaceIndex, const std::string& fullName,
                                 std::uint16_t recordType,
                                 std::function<void(const RecordReply&)> callback) override
    {
        auto operation = std::make_unique<LibraryOperation<RecordReply>>(std::move(callback));
        const auto error =
            DNSServiceQueryRecord(&operation->ref, 0, interfaceIndex, fullName.c_str(), recordType,
                                  kDNSServiceClass_IN, recordReply, operation.get());
        return finish(std::move(operation), error);
    }

    StartedOperation registerService(const std::string& serviceName, const std::string& registrationType,
                                     std::uint16_t port, const std::vector<std::uint8_t>& txtRecord,
                                     std::function<void(const RegisterReply&)> callback) override
    {
        // The library takes a 16-bit length. Without this check the cast below would turn 65536
        // bytes into a length of 0.
        if (txtRecord.size() > 0xFFFF)
            return {nullptr, kDNSServiceErr_BadParam};
        auto operation = std::make_unique<LibraryOperation<RegisterReply>>(std::move(callback));
        // Zero flags leave automatic renaming on a name conflict enabled. The two null pointers
        // select the default domain and this machine's own host name, and htons supplies the
        // network byte order the library expects.
        const auto error = DNSServiceRegister(
            &operation->ref, 0, 0, serviceName.c_str(), registrationType.c_str(), nullptr, nullptr,
            htons(port), static_cast<uint16_t>(txtRecord.size()),
            txtRecord.empty() ? nullptr : txtRecord.data(), registerReply, operation.get());
        return finish(std::move(operation), error);
    }
};

} // namespace

std::unique_ptr<DnsSd> makeSystemDnsSd()
{
    // The work is done by the constant's initialiser; naming it here keeps it a used variable, and
    // a failed setenv does not prevent the library from being used.
    static_cast<void>(compatibilityWarningQuietened);
    return std::make_unique<SystemDnsSd>();
}

} // namespace selvane::ServiceDiscovery
