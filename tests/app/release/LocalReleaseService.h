#pragma once

// A small HTTP server on 127.0.0.1 that answers as the release service would, or misbehaves on
// request. One connection at a time, on a thread of its own.

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <string>

namespace selvane::test
{

class LocalReleaseService : private juce::Thread
{
public:
    enum class Behaviour
    {
        answer,      // status line, Content-Length, body
        unannounced, // body without Content-Length, ended by closing the connection
        trickle,     // the body a few bytes at a time
        hang,        // reads the request and never answers
        close,       // reads the request and closes without a word
    };

    LocalReleaseService();
    ~LocalReleaseService() override;

    void respond(Behaviour behaviour, std::string body, int status = 200);

    /** "http://127.0.0.1:<port>" */
    juce::String getAddress() const;
    int getRequestCount() const { return requests; }
    std::string getLastRequestLine() const;

private:
    void run() override;
    void serve(juce::StreamingSocket& connection);
    bool writeAll(juce::StreamingSocket& connection, const std::string& data);

    juce::StreamingSocket listener;
    mutable std::mutex mutex;
    Behaviour behaviour = Behaviour::answer;
    std::string body = "[]";
    int status = 200;
    std::string lastRequestLine;
    std::atomic<int> requests{0};
};

} // namespace selvane::test
