#pragma once

// The Core's side of requests (group 2) and answers (group 3): show requests ("manageShows":
// save, close, open, download, upload) and snapshot requests ("manageSnapshots": load,
// createAndStore, delete) act on the simulator's ShowStore; the OSC requests keep each client's
// subscriptions. Every request with an id is answered with its id and a JSON object whose
// "status" is "success" or "error" (with a "message"), unless a fault switch says otherwise:
// late, twice, with a foreign id, or not at all; or with a text of the test's own.

#include "coresim/CoreSimulator.h"
#include "coresim/ShowStore.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace selvane::coresim
{

class RequestHandler : public CoreSimulator::MessageGroupHandler
{
public:
    enum class AnswerMode
    {
        normal,    ///< at once
        late,      ///< after the set delay
        twice,     ///< the same answer twice
        foreignId, ///< with an id the client never sent
        none,      ///< never
    };

    /** One group-2 message as it came. */
    struct ReceivedRequest
    {
        int clientIndex = 0;
        juce::MemoryBlock raw; ///< the payload bytes
        /** The strings of the payload: id, name and payload, or the one string of
            "osc/forwarding/stopall". */
        juce::StringArray strings;
        juce::String id() const { return strings.size() >= 3 ? strings[0] : juce::String(); }
        juce::String name() const { return strings.size() >= 3 ? strings[1] : strings[0]; }
        juce::String payload() const { return strings.size() >= 3 ? strings[2] : juce::String(); }
    };

    /** One answer as it was sent. */
    struct SentAnswer
    {
        int clientIndex = 0;
        juce::String id;
        juce::String json;
    };

    explicit RequestHandler(CoreSimulator& simulator);
    ~RequestHandler() override;

    ShowStore& getStore() { return store; }

    /** Applies to requests that arrive from now on; `lateByMs` is the delay of `late`. */
    void setAnswerMode(AnswerMode mode, int lateByMs = 500);
    AnswerMode getAnswerMode() const { return mode; }

    /** Answers every request with an id with this text (any text, JSON or not) instead of acting
        on it; nothing returns to normal answers. */
    void setAnswerText(std::optional<juce::String> text) { answerText = std::move(text); }

    const std::vector<ReceivedRequest>& getRequests() const { return requests; }
    const std::vector<SentAnswer>& getAnswers() const { return answers; }

    /** The OSC subscriptions a client holds, in the order it made them. */
    juce::StringArray getOscSubscriptions(int clientIndex) const;
    /** How often the client asked to stop all OSC forwarding. */
    int getStopAllForwardingCount(int clientIndex) const;

    /** The answer the simulator gives to a request of that name and payload. */
    juce::String answer(int clientIndex, const juce::String& name, const juce::String& payload);

    // CoreSimulator::MessageGroupHandler
    void messageReceived(SimulatedClient& client, std::uint32_t group, Payload payload) override;
    void clientDisconnected(SimulatedClient& client) override;

private:
    juce::String manageShows(const juce::var& request);
    juce::String manageSnapshots(const juce::var& request);
    void send(SimulatedClient& client, const juce::String& id, const juce::String& json);

    CoreSimulator& simulator;
    ShowStore store;
    AnswerMode mode = AnswerMode::normal;
    int lateByMs = 500;
    std::optional<juce::String> answerText;
    std::vector<ReceivedRequest> requests;
    std::vector<SentAnswer> answers;
    std::map<int, juce::StringArray> subscriptions;
    std::map<int, int> stopAllCounts;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace selvane::coresim
