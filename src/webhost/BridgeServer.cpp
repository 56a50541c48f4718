/*
 * Passes each call on to a ServerCore and turns its origin and boot address into juce::String.
 */
#include "webhost/BridgeServer.h"

#include "webhost/server/ServerCore.h"

namespace selvane::web
{

BridgeServer::BridgeServer(const Options& options)
    : core(std::make_shared<detail::ServerCore>(options))
{
}

BridgeServer::~BridgeServer()
{
    // The core is shared, so letting go of this pointer need not destroy it; the explicit stop
    // ends its work here.
    stop();
}

bool BridgeServer::start()
{
    return core->start();
}

void BridgeServer::stop()
{
    core->stop();
}

int BridgeServer::getPort() const
{
    return core->getPort();
}

juce::String BridgeServer::getOrigin() const
{
    return juce::String(core->getOrigin());
}

juce::String BridgeServer::makeBootAddress()
{
    return juce::String(core->makeBootAddress());
}

void BridgeServer::emitEventIfBrowserIsVisible(const juce::Identifier& eventId, const juce::var& payload)
{
    core->emitEvent(eventId, payload);
}

} // namespace selvane::web
