#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace selvane::ServiceDiscovery
{

/** The service type under which Cores announce themselves. */
inline constexpr const char* coreServiceType = "_selvane._tcp";

/** One discovered Core. */
struct ServiceInfo
{
    std::string fullName;              ///< full service name from the resolve, escapes included
    std::string hostTarget;            ///< host name from the resolve
    std::set<std::string> ipAddresses; ///< the host's IPv4 addresses, dotted quads
    std::int32_t port = 0;             ///< service port, host byte order
    std::string version;               ///< TXT "version"
    std::string name;                  ///< TXT "name"
    std::string description;           ///< TXT "description"
    std::string protocolVersion;       ///< TXT "protocolVersion"

    bool operator==(const ServiceInfo&) const = default;
};

/** Discovered Cores by key: the service name followed directly by the registration type
    ("Core A_selvane._tcp."), in byte order of the key. */
using ServiceMap = std::map<std::string, ServiceInfo>;

} // namespace selvane::ServiceDiscovery
