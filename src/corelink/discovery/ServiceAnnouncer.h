#pragma once

#include "corelink/discovery/DnsSd.h"

#include <cstdint>
#include <memory>
#include <string>

namespace selvane::ServiceDiscovery
{

/** Announces a Core under "_selvane._tcp" with its TXT keys "version", "description", "name" and
    "protocolVersion", on every interface of this machine, for as long as the object lives. A
    thread, "ServiceAnnouncerThread", serves the registration (the library needs its replies
    processed for the registration to go ahead, and renames it on a name conflict). */
class ServiceAnnouncer
{
public:
    struct Announcement
    {
        std::string serviceName; ///< at most 63 bytes; the DNS-SD name of the service
        std::uint16_t port = 0;  ///< the Core's TCP port
        std::string version;
        std::string name;
        std::string description;
        std::string protocolVersion;
    };

    /** Announces through the system's DNS-SD library. Each "key=value" TXT item must fit in 255
        bytes (a contract check). */
    explicit ServiceAnnouncer(const Announcement& announcement);

    /** Announces through the given DNS-SD calls. */
    ServiceAnnouncer(const Announcement& announcement, std::unique_ptr<DnsSd> dnsSd);

    /** Withdraws the announcement. */
    ~ServiceAnnouncer();

    ServiceAnnouncer(const ServiceAnnouncer&) = delete;
    ServiceAnnouncer& operator=(const ServiceAnnouncer&) = delete;

    /** True once the daemon has confirmed the registration. */
    bool isRegistered() const;

    /** The name the service is registered under (after a rename), empty until registered. */
    std::string getRegisteredName() const;

    /** The error that ended the announcement, or noError. */
    DnsSdError getError() const;

private:
    class Pimpl;
    std::unique_ptr<Pimpl> pimpl;
};

} // namespace selvane::ServiceDiscovery
