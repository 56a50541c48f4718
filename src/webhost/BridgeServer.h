#pragma once

// The page's way to the native side: an HTTP/1.1 server on 127.0.0.1 (a port the system picks)
// that carries final bridge options to a browser. It serves the page's files from the options'
// resource provider, runs the page's native calls, and sends call results and the native side's
// events on one Server-Sent Events stream per page. See docs/ARCHITECTURE.md (webhost).
//
// Threads: one I/O thread of its own. The resource provider and the native functions run on the
// message thread. Construct, start, stop and destroy on the message thread; emitting events is
// allowed from any thread.

#include "bridge/kit/EventSink.h"
#include "bridge/kit/WebOptions.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace selvane::web
{

namespace detail
{
class ServerCore;
}

class BridgeServer : public EventSink
{
public:
    explicit BridgeServer(const Options& options);
    /** Stops first. */
    ~BridgeServer() override;

    /** Binds 127.0.0.1 on a free port and starts the I/O thread. False, with an ERROR line, when
        the port cannot be opened. */
    bool start();
    /** Closes every connection and joins the I/O thread; work already handed to the message
        thread does nothing after this. The options' functions are no longer called. */
    void stop();

    /** The port, or 0 before start. */
    int getPort() const;
    /** "http://127.0.0.1:<port>" */
    juce::String getOrigin() const;
    /** A new address that lets one browser in: opening it sets the session cookie and redirects
        to "/". Each address works once. */
    juce::String makeBootAddress();

    /** Sent to every open page, in order with the call results. */
    void emitEventIfBrowserIsVisible(const juce::Identifier& eventId, const juce::var& payload) override;

private:
    std::shared_ptr<detail::ServerCore> core;
};

} // namespace selvane::web
