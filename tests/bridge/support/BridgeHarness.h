#pragma once

// Calls a bridge's native functions as the page does and tells how each call ended:
//   BridgeHarness harness(bridge);              // or BridgeHarness(options)
//   EXPECT_EQ(harness.call("setInputChannelName", R"([1, "Kick"])"), CallOutcome::noAnswer());
// The arguments are made with juce::JSON::parse, so their kinds are JUCE's (int, int64, double,
// bool, string, array, object). A handler that keeps its completion leaves the call pending;
// start() gives a handle to watch such a call while the message loop runs.

#include "bridge/kit/NativeCall.h"
#include "bridge/kit/WebOptions.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <ostream>

namespace selvane::test
{

struct CallOutcome
{
    enum class Kind
    {
        pending,         // the handler still holds its completion
        noAnswer,        // the completion was dropped uncalled, or the handler threw
        answeredVoid,    // the completion was called with a void var
        answered,        // the completion was called with a value
        unknownFunction, // no function of that name
    };

    static CallOutcome pending() { return {Kind::pending, {}}; }
    static CallOutcome noAnswer() { return {Kind::noAnswer, {}}; }
    static CallOutcome answeredVoid() { return {Kind::answeredVoid, {}}; }
    /** An answer whose text() is `text`. */
    static CallOutcome answered(const juce::String& text) { return {Kind::answered, juce::var(text)}; }
    static CallOutcome unknownFunction() { return {Kind::unknownFunction, {}}; }

    /** A string answer as it is (the reply texts are JSON texts already); any other value as
        its JSON text on one line. Empty unless answered. */
    juce::String text() const;
    /** The answer parsed as JSON (a string answer is parsed, other values are returned). */
    juce::var json() const;

    bool operator==(const CallOutcome& other) const { return kind == other.kind && text() == other.text(); }

    Kind kind = Kind::pending;
    juce::var value;
};

std::ostream& operator<<(std::ostream& out, const CallOutcome& outcome);

/** A call that may end later. */
class PendingCall
{
public:
    CallOutcome outcome() const { return *state; }
    bool done() const { return state->kind != CallOutcome::Kind::pending; }

private:
    friend class BridgeHarness;
    std::shared_ptr<CallOutcome> state = std::make_shared<CallOutcome>();
};

class BridgeHarness
{
public:
    explicit BridgeHarness(const web::Options& options);
    /** The bridge's own functions, built on empty options. */
    explicit BridgeHarness(web::OptionsBuilder<web::Options>& bridge);

    /** `jsonArguments` must be a JSON array (a test fault otherwise). */
    CallOutcome call(const juce::String& name, const juce::String& jsonArguments = "[]") const;
    /** With arguments made by the test itself (kinds JSON cannot give, such as a void). */
    CallOutcome callWith(const juce::String& name, const juce::Array<juce::var>& arguments) const;
    PendingCall start(const juce::String& name, const juce::String& jsonArguments = "[]") const;

    /** Registered names in registration order. */
    juce::StringArray names() const { return registry.getNames(); }
    const web::Options& options() const { return builtOptions; }

    /** The resource provider's answer for a path, or nothing (also without a provider). */
    std::optional<web::Resource> fetch(const juce::String& path) const;
    /** The fetched resource as text; empty when nothing was given. */
    juce::String fetchText(const juce::String& path) const;

    static juce::Array<juce::var> parseArguments(const juce::String& jsonArguments);

private:
    PendingCall startWith(const juce::String& name, const juce::Array<juce::var>& arguments) const;

    web::Options builtOptions;
    web::NativeFunctionRegistry registry;
};

} // namespace selvane::test
