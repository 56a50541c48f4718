#pragma once

// The page's Core connection panel: "coreConnection.json" says whether the current show is
// linked to a Core, to which host and port, what the Core reports of its audio set-up and
// instance name, and which Cores discovery has found, each with whether its protocol version
// fits. "setInstanceName" renames the connected Core's instance (only with a remote show).
//
// Message thread only; the discovered list is copied under its mutex once per document.

#include "bridge/kit/WebOptions.h"
#include "show/manager/ShowManager.h"

#include <rapidjson/document.h>

namespace selvane
{

class RemoteShow;

namespace ServiceDiscovery
{
class AvailableServices;
}

class CoreConnectionInterface : public web::OptionsBuilder<web::Options>, public ShowManager::Listener
{
public:
    explicit CoreConnectionInterface(ServiceDiscovery::AvailableServices& services);
    CoreConnectionInterface(ServiceDiscovery::AvailableServices& services, ShowManager& manager);
    ~CoreConnectionInterface() override;

    CoreConnectionInterface(const CoreConnectionInterface&) = delete;
    CoreConnectionInterface& operator=(const CoreConnectionInterface&) = delete;

    web::Options buildOptions(const web::Options& initialOptions) override;

    void showOpened(Show& show) override;
    void showAboutToClose(Show& show) override;

    rapidjson::Document getCoreConnectionState() const;

private:
    ShowManager& showManager;
    ServiceDiscovery::AvailableServices& availableServices;
    RemoteShow* remoteShow = nullptr;
};

} // namespace selvane
