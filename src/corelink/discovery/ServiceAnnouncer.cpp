/*
 * Registers one service over DNS-SD and keeps the registration served until destruction. The Pimpl
 * constructor builds the TXT record and starts the registration, then its thread waits for replies
 * and processes them, which leads to onRegistered. The outcome is kept in three fields under a
 * mutex, which the public getters read from other threads. A failure is logged and stored for
 * getError rather than thrown.
 */
#include "corelink/discovery/ServiceAnnouncer.h"

#include "corelink/discovery/ServiceInfo.h"
#include "corelink/discovery/TxtRecord.h"

#include "common/contracts/Contracts.h"
#include "common/log/Log.h"

#include <juce_core/juce_core.h>

#include <mutex>

namespace selvane::ServiceDiscovery
{

// The mutex guards registered, registeredName and lastError. The registration pointer is not
// guarded: it is set before the thread starts and reset after it has stopped.
class ServiceAnnouncer::Pimpl final : public juce::Thread
{
public:
    Pimpl(const Announcement& announcement, std::unique_ptr<DnsSd> dnsSdToUse)
        : juce::Thread("ServiceAnnouncerThread")
        , dnsSd(std::move(dnsSdToUse))
    {
        Expects(dnsSd != nullptr);
        const auto txtRecord = makeTxtRecord({{"version", announcement.version},
                                              {"description", announcement.description},
                                              {"name", announcement.name},
                                              {"protocolVersion", announcement.protocolVersion}});

        auto started =
            dnsSd->registerService(announcement.serviceName, coreServiceType, announcement.port, txtRecord,
                                   [this](const RegisterReply& reply) { onRegistered(reply); });
        // A missing operation counts as a failure even when no error came with it, and is then
        // stored as unknownError. The thread is not started, so run cannot meet a null
        // registration.
        if (started.error != noError || started.operation == nullptr)
        {
            const auto error = started.error != noError ? started.error : unknownError;
            LOG_ERROR("Error registering service: {}", error);
            const std::lock_guard lock(mutex);
            lastError = error;
            return;
        }
        registration = std::move(started.operation);
        // Must stay the last step, since run dereferences registration straight away.
        startThread();
    }

    ~Pimpl() override
    {
        // The thread has to be gone before the registration is released, because run uses it
        // without a lock. The loop notices the exit request after a wait of at most about 100 ms,
        // well within the 2000 ms allowed.
        stopThread(2000);
        registration.reset(); // withdraws the service
    }

    void run() override
    {
        while (!threadShouldExit())
        {
            const auto wait = registration->waitForReply(std::chrono::milliseconds(100));
            DnsSdError error = noError;
            // The wait's own error code is an errno value, not a DnsSdError, so it is replaced by
            // unknownError. A timeout leaves error at noError and the loop continues.
            if (wait.state == DnsSdOperation::Wait::failed)
                error = unknownError;
            else if (wait.state == DnsSdOperation::Wait::ready)
                error = registration->processResult();
            if (error != noError)
            {
                LOG_ERROR("DNS-SD error while announcing the service: {}", error);
                const std::lock_guard lock(mutex);
                lastError = error;
                registered = false;
                return;
            }
        }
    }

    bool isRegistered() const
    {
        const std::lock_guard lock(mutex);
        return registered;
    }

    std::string getRegisteredName() const
    {
        const std::lock_guard lock(mutex);
        return registeredName;
    }

    DnsSdError getError() const
    {
        const std::lock_guard lock(mutex);
        return lastError;
    }

private:
    void onRegistered(const RegisterReply& reply)
    {
        const std::lock_guard lock(mutex);
        if (reply.error != noError)
        {
            LOG_ERROR("Error registering service: {}", reply.error);
            lastError = reply.error;
            registered = false;
            return;
        }
        LOG_INFO("Registered service: {}.{}{}", reply.serviceName, reply.registrationType, reply.domain);
        registeredName = reply.serviceName;
        registered = true;
    }

    // Declared before registration, so that it is destroyed after it.
    std::unique_ptr<DnsSd> dnsSd;
    std::unique_ptr<DnsSdOperation> registration;
    mutable std::mutex mutex;
    bool registered = false;
    std::string registeredName;
    DnsSdError lastError = noError;
};

ServiceAnnouncer::ServiceAnnouncer(const Announcement& announcement)
    : ServiceAnnouncer(announcement, makeSystemDnsSd())
{
}

ServiceAnnouncer::ServiceAnnouncer(const Announcement& announcement, std::unique_ptr<DnsSd> dnsSd)
    : pimpl(std::make_unique<Pimpl>(announcement, std::move(dnsSd)))
{
}

ServiceAnnouncer::~ServiceAnnouncer() = default;

bool ServiceAnnouncer::isRegistered() const
{
    return pimpl->isRegistered();
}

std::string ServiceAnnouncer::getRegisteredName() const
{
    return pimpl->getRegisteredName();
}

DnsSdError ServiceAnnouncer::getError() const
{
    return pimpl->getError();
}

} // namespace selvane::ServiceDiscovery
