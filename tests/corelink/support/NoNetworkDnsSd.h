#pragma once

// DNS-SD calls that find nothing and return at once: a list of Cores built over them holds only
// what a test puts in, and no test waits for a daemon.

#include "corelink/discovery/DnsSd.h"

namespace selvane::test
{

class NoNetworkDnsSd : public ServiceDiscovery::DnsSd
{
public:
    ServiceDiscovery::StartedOperation
    browse(const std::string&, std::function<void(const ServiceDiscovery::BrowseReply&)>) override
    {
        return {nullptr, ServiceDiscovery::unknownError};
    }
    ServiceDiscovery::StartedOperation
    resolve(std::uint32_t, const std::string&, const std::string&, const std::string&,
            std::function<void(const ServiceDiscovery::ResolveReply&)>) override
    {
        return {nullptr, ServiceDiscovery::unknownError};
    }
    ServiceDiscovery::StartedOperation
    queryRecord(std::uint32_t, const std::string&, std::uint16_t,
                std::function<void(const ServiceDiscovery::RecordReply&)>) override
    {
        return {nullptr, ServiceDiscovery::unknownError};
    }
    ServiceDiscovery::StartedOperation
    registerService(const std::string&, const std::string&, std::uint16_t, const std::vector<std::uint8_t>&,
                    std::function<void(const ServiceDiscovery::RegisterReply&)>) override
    {
        return {nullptr, ServiceDiscovery::unknownError};
    }
};

} // namespace selvane::test
