// The bridge server over a small test page, for the browser tests: prints "BOOT <address>" on its
// standard output, then serves until its standard input closes (or SIGTERM).
//
// Native functions: "echo" answers its first argument; "neverAnswers" keeps its completion
// unanswered for the program's life; "drop" lets its completion go uncalled; "emit" sends the
// event named by its first argument with its second as payload, then answers true.

#include "webhost/BridgeServer.h"

#include "bridge/kit/Arguments.h"
#include "common/log/LoggerSingleton.h"
#include "common/threads/Shutdown.h"

#include <juce_events/juce_events.h>

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Set by the signal handler, the stdin thread and the end of main; read by the timer and the stdin
// thread. It is atomic because these run on different threads.
std::atomic<bool> stopRequested{false};

// Does no more than set the flag, as very little else may be done inside a signal handler. The
// timer turns the flag into an end of the message loop.
void requestStop(int)
{
    stopRequested = true;
}

const std::string page =
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Bridge test</title>\n"
    "</head>\n<body>\n<p id=\"text\">Bridge test page</p>\n</body>\n</html>\n";

// Carries the stop request over to the message thread: the timer looks at the flag about every 50
// ms and ends the dispatch loop from there.
class StopWatcher final : public juce::Timer
{
public:
    StopWatcher() { startTimer(50); }
    void timerCallback() override
    {
        if (stopRequested)
        {
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }
};

} // namespace

int main()
{
    // Otherwise a write to a connection or pipe whose other end has closed would end the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    // The process id keeps servers that run at the same time from sharing a log. The string is
    // static, so the pointer passed on below stays valid until the program ends.
    static const std::string logPath = "/tmp/selvane-bridge-test-server-" + std::to_string(getpid()) + ".log";
    selvane::log::setLogFilePath(logPath.c_str());

    {
        // First in the block and so destroyed last: the timer and the server go while JUCE's
        // message manager still exists.
        juce::ScopedJuceInitialiser_GUI juce;
        // Declared ahead of the server, so the kept completions are still held when the server is
        // stopped and destroyed.
        std::vector<selvane::web::NativeFunctionCompletion> unanswered;
        std::unique_ptr<selvane::web::BridgeServer> server;

        const auto options =
            selvane::web::Options{}
                .withInitialisationData("version", "test")
                .withNativeIntegrationEnabled()
                .withResourceProvider(
                    [](const juce::String& path) -> std::optional<selvane::web::Resource>
                    {
                        if (path != "/")
                            return std::nullopt;
                        selvane::web::Resource resource;
                        // Sized without the string's closing null, so the body is exactly the
                        // page's bytes.
                        resource.data.resize(page.size());
                        std::memcpy(resource.data.data(), page.data(), page.size());
                        resource.mimeType = "text/html";
                        return resource;
                    })
                .withNativeFunction("echo", [](const juce::Array<juce::var>& arguments,
                                               selvane::web::NativeFunctionCompletion done)
                                    { done(selvane::web::argument(arguments, 0)); })
                .withNativeFunction("neverAnswers", [&unanswered](const juce::Array<juce::var>&,
                                                                  selvane::web::NativeFunctionCompletion done)
                                    { unanswered.push_back(std::move(done)); })
                .withNativeFunction(
                    "drop", [](const juce::Array<juce::var>&, selvane::web::NativeFunctionCompletion) {})
                .withNativeFunction("emit",
                                    [&server](const juce::Array<juce::var>& arguments,
                                              selvane::web::NativeFunctionCompletion done)
                                    {
                                        // The pointer is captured by reference because it is still
                                        // null while the options are put together; it is set
                                        // before the server starts.
                                        server->emitEventIfBrowserIsVisible(
                                            selvane::web::argument(arguments, 0).toString(),
                                            selvane::web::argument(arguments, 1));
                                        done(true);
                                    });

        server = std::make_unique<selvane::web::BridgeServer>(options);
        // Leaves before the stdin thread is created, so there is no running thread to join on this
        // path.
        if (!server->start())
            return 1;
        // Printed after the start has succeeded, and flushed by std::endl, so that whoever reads
        // the pipe gets the address at once.
        std::cout << "BOOT " << server->makeBootAddress() << std::endl;

        // Waits in short turns so that it ends with the program (a SIGTERM leaves stdin open).
        std::thread stdinWatcher(
            []
            {
                char buffer[256];
                while (!stopRequested)
                {
                    pollfd input{STDIN_FILENO, POLLIN, 0};
                    const auto ready = ::poll(&input, 1, 100);
                    // A signal interrupts the poll with EINTR. That is no reason to give up: the
                    // loop goes round and looks at the flag again.
                    if (ready < 0 && errno != EINTR)
                        break;
                    // Reads after poll has reported input, so it doesn't block. Whatever arrives
                    // is thrown away; a result of 0 means that the input was closed.
                    if (ready > 0 && ::read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0)
                        break;
                }
                stopRequested = true;
            });

        StopWatcher watcher;
        juce::MessageManager::getInstance()->runDispatchLoop();
        server->stop();
        server.reset();
        // Set again in case the loop ended in some other way. The thread then leaves after its
        // current poll, at most about 100 ms, and the join returns.
        stopRequested = true;
        stdinWatcher.join();
    }
    selvane::stopThreadsThenLogger();
    // The log is deleted after the logger has stopped, so nothing is writing to it any more.
    std::remove(logPath.c_str());
    return 0;
}
