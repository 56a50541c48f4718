/*
 * Runs a small HTTP server on its own thread so that a test can script how its requests are
 * answered. The test sets behaviour, body and status under the mutex; the thread accepts one
 * connection at a time, reads the request up to its blank line, copies the settings under the same
 * mutex and answers from the copy. The loops keep checking the exit flag, so the destructor can
 * end the thread in the middle of an answer.
 */
#include "LocalReleaseService.h"

#include <stdexcept>

namespace selvane::test
{

LocalReleaseService::LocalReleaseService()
    : juce::Thread("LocalReleaseService")
{
    // Port 0 lets the system pick a free port, which getAddress() reads back. The socket must be
    // bound before the thread starts using it.
    if (!listener.createListener(0, "127.0.0.1"))
        throw std::runtime_error("the local release service cannot listen");
    startThread();
}

LocalReleaseService::~LocalReleaseService()
{
    stopThread(10000);
}

void LocalReleaseService::respond(Behaviour newBehaviour, std::string newBody, int newStatus)
{
    const std::lock_guard lock(mutex);
    behaviour = newBehaviour;
    body = std::move(newBody);
    status = newStatus;
}

juce::String LocalReleaseService::getAddress() const
{
    return "http://127.0.0.1:" + juce::String(listener.getBoundPort());
}

std::string LocalReleaseService::getLastRequestLine() const
{
    const std::lock_guard lock(mutex);
    return lastRequestLine;
}

void LocalReleaseService::run()
{
    while (!threadShouldExit())
    {
        if (listener.waitUntilReady(true, 50) != 1)
            continue;
        if (std::unique_ptr<juce::StreamingSocket> connection{listener.waitForNextConnection()})
            serve(*connection);
    }
}

bool LocalReleaseService::writeAll(juce::StreamingSocket& connection, const std::string& data)
{
    return connection.write(data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
}

void LocalReleaseService::serve(juce::StreamingSocket& connection)
{
    std::string request;
    // TCP may deliver the header in several pieces, so reading goes on until the blank line has
    // arrived.
    while (request.find("\r\n\r\n") == std::string::npos)
    {
        if (threadShouldExit())
            return;
        if (connection.waitUntilReady(true, 50) != 1)
            continue;
        char buffer[1024];
        const auto got = connection.read(buffer, sizeof(buffer), false);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<size_t>(got));
    }

    Behaviour mode;
    std::string content;
    int code;
    {
        // The lock covers only the copying, so respond() never waits for a slow answer and takes
        // effect from the next request.
        const std::lock_guard lock(mutex);
        lastRequestLine = request.substr(0, request.find("\r\n"));
        mode = behaviour;
        content = body;
        code = status;
    }
    // Counted after the request line is stored, so a test that sees the new count can read the
    // matching line.
    ++requests;

    const auto statusLine =
        "HTTP/1.1 " + std::to_string(code) + " Whatever\r\nContent-Type: application/json\r\n";
    switch (mode)
    {
    case Behaviour::answer:
        writeAll(connection, statusLine + "Content-Length: " + std::to_string(content.size()) +
                                 "\r\nConnection: close\r\n\r\n" + content);
        break;
    case Behaviour::unannounced:
        writeAll(connection, statusLine + "Connection: close\r\n\r\n");
        for (size_t at = 0; at < content.size() && !threadShouldExit(); at += 65536)
            if (!writeAll(connection, content.substr(at, 65536)))
                break;
        break;
    case Behaviour::trickle:
        writeAll(connection, statusLine + "Content-Length: " + std::to_string(content.size()) +
                                 "\r\nConnection: close\r\n\r\n");
        // 30 bytes every 100 ms is about 300 bytes a second, so a 3000-byte body takes some ten
        // seconds.
        for (size_t at = 0; at < content.size() && !threadShouldExit(); at += 30)
        {
            if (!writeAll(connection, content.substr(at, 30)))
                break;
            wait(100);
        }
        break;
    case Behaviour::hang:
        while (!threadShouldExit())
            wait(20);
        break;
    case Behaviour::close:
        break;
    }
    // Let the client read what was written before the connection goes.
    connection.waitUntilReady(true, 200);
}

} // namespace selvane::test
