#include "osc/module/OSCModule.h"

#include "common/log/Log.h"
#include "osc/OSCUtils.h"

#include <fcntl.h>

#include <algorithm>
#include <bit>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

namespace selvane
{

static_assert(std::is_trivially_copyable_v<OSCModule::Status>);

namespace
{
constexpr int highestPort = 65535;

/** The socket must not live on in programs started by this one (the web view's helper), or
    the port would stay bound after we close it. */
void setCloseOnExec(int handle)
{
    if (handle >= 0)
        ::fcntl(handle, F_SETFD, ::fcntl(handle, F_GETFD) | FD_CLOEXEC);
}
} // namespace

const char* statusText(const OSCModule::Status& status)
{
    switch (status.index())
    {
    case 0:
        return "idle";
    case 1:
        return "connected";
    default:
        return "portOpenError";
    }
}

OSCModule::OSCModule()
{
    juce::OSCReceiver::addListener(this);
    registerFormatErrorHandler([this](const char*, int size) { malformedPacketReceived(size); });
}

OSCModule::~OSCModule()
{
    stopTimer();
    closePort();
    juce::OSCReceiver::removeListener(this);
}

void OSCModule::addHandler(std::unique_ptr<osc::Handler> handler)
{
    const std::scoped_lock lock(handlerLock);
    handlers.push_back(std::move(handler));
}

void OSCModule::removeHandler(osc::Handler* handler)
{
    std::unique_ptr<osc::Handler> removed;
    {
        const std::scoped_lock lock(handlerLock);
        const auto found = std::find_if(handlers.begin(), handlers.end(),
                                        [handler](const auto& owned) { return owned.get() == handler; });
        if (found == handlers.end())
            return;
        removed = std::move(*found);
        handlers.erase(found);
    }
    // Destroyed outside the lock: a handler's destructor may stop timers or wait for work.
}

void OSCModule::setAlwaysOnHandler(std::unique_ptr<osc::Handler> handler)
{
    const std::scoped_lock lock(handlerLock);
    std::swap(alwaysOnHandler, handler);
}

void OSCModule::setPort(int newPort)
{
    stopTimer();
    closePort();
    status.store(PortOpenError{});
    port = newPort;

    if (newPort < 0)
        return;
    if (newPort == 0 || newPort > highestPort)
    {
        LOG_WARNING("OSC port {} is no port number; the port stays closed", newPort);
        return;
    }
    startTimer(reconnectIntervalMs);
}

void OSCModule::setEnabled(bool shouldBeEnabled)
{
    enabled.store(shouldBeEnabled, std::memory_order_relaxed);
}

void OSCModule::setBindAddress(const juce::String& address)
{
    bindAddress = address;
}

void OSCModule::timerCallback()
{
    auto newSocket = std::make_unique<juce::DatagramSocket>(false);
    setCloseOnExec(newSocket->getRawSocketHandle());
    if (!newSocket->bindToPort(port, bindAddress) || !connectToSocket(*newSocket))
    {
        ++failedOpenAttempts;
        status.store(PortOpenError{});
        return;
    }
    socket = std::move(newSocket);
    openPort.store(port);
    stopTimer();
    status.store(Idle{});
}

void OSCModule::closePort()
{
    // The receiver does not own the socket, so it only asks its thread to end and waits for
    // it (at most one 100 ms poll). The socket stays valid until the thread is gone: the
    // thread never reads from a socket being shut down.
    disconnect();
    socket.reset();
    openPort.store(-1);
}

void OSCModule::oscMessageReceived(const juce::OSCMessage& message)
{
    const std::scoped_lock lock(handlerLock);
    // An exception must not reach JUCE's receiver thread, which would end the program.
    try
    {
        dispatch(message);
    }
    catch (const std::exception& exception)
    {
        LOG_ERROR("OSC message {} dropped: {}", message.getAddressPattern().toString(), exception.what());
    }
    catch (...)
    {
        LOG_ERROR("OSC message {} dropped: unknown exception", message.getAddressPattern().toString());
    }
    receivedMessages.fetch_add(1);
}

void OSCModule::dispatch(const juce::OSCMessage& message)
{
    const auto text = osc::addressText(message);
    const std::string_view address(text);

    if (alwaysOnHandler != nullptr && alwaysOnHandler->handle(address, message))
        return;

    if (!enabled.load(std::memory_order_relaxed))
        return;

    status.store(Connected{juce::Time::getCurrentTime()});

    for (const auto& handler : handlers)
        if (handler->handle(address, message))
            return;
}

void OSCModule::oscBundleReceived(const juce::OSCBundle& bundle)
{
    // Depth first in element order, without recursion: nesting depth is the sender's choice.
    std::vector<std::pair<const juce::OSCBundle*, int>> open{{&bundle, 0}};
    while (!open.empty())
    {
        auto& [current, next] = open.back();
        if (next >= current->size())
        {
            open.pop_back();
            continue;
        }
        const auto& element = (*current)[next++];
        if (element.isMessage())
            oscMessageReceived(element.getMessage());
        else if (element.isBundle())
            open.emplace_back(&element.getBundle(), 0);
    }
}

void OSCModule::malformedPacketReceived(int size)
{
    const auto count = malformedPackets.fetch_add(1) + 1;
    // Logged at 1, 2, 4, 8 ... so that a flood of bad packets cannot flood the log.
    if (std::has_single_bit(count))
        LOG_WARNING("OSC port {}: dropped a malformed packet of {} bytes ({} so far)", openPort.load(), size,
                    count);
}

} // namespace selvane
