/*
 * Reports the link to the Core and the services found on the network as one JSON document, and
 * lets the page rename the connected instance. The show manager's callbacks keep remoteShow
 * pointing at the open show while that is a RemoteShow; the rename function and the state document
 * both depend on this pointer and treat null as not connected. The list of services does not
 * depend on it and is written in either case.
 */
#include "bridge/core/CoreConnectionInterface.h"

#include "bridge/core/ProtocolVersionText.h"
#include "bridge/kit/Arguments.h"
#include "bridge/kit/Json.h"
#include "bridge/kit/ShowManagerAccess.h"
#include "corelink/discovery/AvailableServices.h"
#include "corelink/remote/RemoteShow.h"

namespace selvane
{
namespace
{

// Copies exactly size() bytes into the allocator's memory, so the document does not depend on the
// service record afterwards.
rapidjson::Value text(const std::string& value, web::JsonAllocator& allocator)
{
    return rapidjson::Value(value.data(), static_cast<rapidjson::SizeType>(value.size()), allocator);
}

rapidjson::Value writeService(const ServiceDiscovery::ServiceInfo& service, web::JsonAllocator& allocator)
{
    rapidjson::Value record(rapidjson::kObjectType);
    record.AddMember("fullName", text(service.fullName, allocator), allocator);
    record.AddMember("host", text(service.hostTarget, allocator), allocator);
    record.AddMember("name", text(service.name, allocator), allocator);
    record.AddMember("description", text(service.description, allocator), allocator);
    record.AddMember("version", text(service.version, allocator), allocator);
    record.AddMember("protocolVersion", text(service.protocolVersion, allocator), allocator);
    // Worked out here from the protocol version, so the page need not know the rule for compatible
    // versions.
    record.AddMember("compatible", isCompatibleProtocolVersion(service.protocolVersion), allocator);
    rapidjson::Value addresses(rapidjson::kArrayType);
    addresses.Reserve(static_cast<rapidjson::SizeType>(service.ipAddresses.size()), allocator);
    for (const auto& address : service.ipAddresses)
        addresses.PushBack(text(address, allocator), allocator);
    record.AddMember("ipAddresses", addresses, allocator);
    record.AddMember("port", service.port, allocator);
    return record;
}

} // namespace

CoreConnectionInterface::CoreConnectionInterface(ServiceDiscovery::AvailableServices& services)
    : CoreConnectionInterface(services, applicationShowManager())
{
}

CoreConnectionInterface::CoreConnectionInterface(ServiceDiscovery::AvailableServices& services,
                                                 ShowManager& manager)
    : showManager(manager)
    , availableServices(services)
{
    showManager.addListener(this);
    // Catches up with a show that was opened before this object began to listen.
    if (showManager.hasShow())
        showOpened(showManager.getShow());
}

CoreConnectionInterface::~CoreConnectionInterface()
{
    showManager.removeListener(this);
}

web::Options CoreConnectionInterface::buildOptions(const web::Options& initialOptions)
{
    // The handler captures this and reads remoteShow at each call, so it is registered once and
    // follows later shows; this object must outlive it.
    return initialOptions.withNativeFunction(
        "setInstanceName",
        [this](const juce::Array<juce::var>& arguments, web::NativeFunctionCompletion)
        {
            // Any one value, as its text; nothing without a remote show or without exactly one.
            if (remoteShow == nullptr || arguments.size() != 1)
                return;
            const auto& name = web::argument(arguments, 0);
            // Text, numbers and booleans pass, while arrays, objects and undefined are dropped.
            // toString turns 42 into "42" and true into "1".
            if (name.isString() || name.isInt() || name.isInt64() || name.isDouble() || name.isBool())
                remoteShow->getMainConfig().setInstanceName(name.toString(), nullptr);
        });
}

void CoreConnectionInterface::showOpened(Show& show)
{
    // A show of another type leaves the pointer as it is, so resetting it is left to
    // showAboutToClose.
    if (auto* remote = dynamic_cast<RemoteShow*>(&show))
        remoteShow = remote;
}

void CoreConnectionInterface::showAboutToClose(Show&)
{
    // Cleared before the show goes away, so neither the handler nor the state document uses a show
    // that is gone.
    remoteShow = nullptr;
}

rapidjson::Document CoreConnectionInterface::getCoreConnectionState() const
{
    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();
    // Having a remote show is not the same as being connected: isConnected may give false here,
    // and the other four members are still written.
    if (remoteShow != nullptr)
    {
        auto& connection = remoteShow->getConnection();
        document.AddMember("connected", connection.isConnected(), allocator);
        document.AddMember("connectedService", web::jsonText(getPeerHostName(connection), allocator),
                           allocator);
        document.AddMember("connectedPort", connection.getConnectedPort(), allocator);
        document.AddMember("audioSpecs",
                           web::jsonText(remoteShow->getCoreShowManagerInfo().getAudioSpecs(), allocator),
                           allocator);
        document.AddMember("instanceName",
                           web::jsonText(remoteShow->getMainConfig().getInstanceName(), allocator),
                           allocator);
    }
    else
    {
        // Without a remote show, "audioSpecs" and "instanceName" are left out altogether, so a
        // reader of the document must allow for their absence.
        document.AddMember("connected", false, allocator);
        document.AddMember("connectedService", "none", allocator);
        document.AddMember("connectedPort", 0, allocator);
    }

    // Held in a local copy, so the reserved length and the loop below work on the same set of
    // services.
    const auto services = availableServices.getServices();
    rapidjson::Value list(rapidjson::kArrayType);
    list.Reserve(static_cast<rapidjson::SizeType>(services.size()), allocator);
    // The key is not written; the entries follow the container's own order.
    for (const auto& [key, service] : services)
        list.PushBack(writeService(service, allocator), allocator);
    document.AddMember("availableServices", list, allocator);
    return document;
}

} // namespace selvane
