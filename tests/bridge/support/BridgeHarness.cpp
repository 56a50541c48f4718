/*
 * Sends test calls into a registry built from the same options a page would get and records how
 * each one ended. Text arguments are parsed into an array first, then every call goes through
 * startWith, which hands the registry a callback that writes into a state shared with the returned
 * PendingCall. call and callWith read that state at once, so a handler that answers later shows as
 * pending there, while start keeps the handle for later reading. Resource fetches bypass the
 * registry and ask the provider held in the stored options.
 */
#include "bridge/support/BridgeHarness.h"

#include <gtest/gtest.h>

namespace selvane::test
{

juce::String CallOutcome::text() const
{
    if (kind != Kind::answered)
        return {};
    // Equality of outcomes compares this text, so an answer of the number 5 and an answer of the
    // string "5" count as equal.
    return value.isString() ? value.toString() : juce::JSON::toString(value, true);
}

juce::var CallOutcome::json() const
{
    return value.isString() ? juce::JSON::parse(value.toString()) : value;
}

std::ostream& operator<<(std::ostream& out, const CallOutcome& outcome)
{
    switch (outcome.kind)
    {
    case CallOutcome::Kind::pending:
        return out << "pending";
    case CallOutcome::Kind::noAnswer:
        return out << "no answer";
    case CallOutcome::Kind::answeredVoid:
        return out << "answered void";
    case CallOutcome::Kind::answered:
        return out << "answered " << outcome.text().toStdString();
    case CallOutcome::Kind::unknownFunction:
        return out << "unknown function";
    }
    return out;
}

BridgeHarness::BridgeHarness(const web::Options& options)
    : builtOptions(options)
    , registry(options)
{
}

BridgeHarness::BridgeHarness(web::OptionsBuilder<web::Options>& bridge)
    : BridgeHarness(bridge.buildOptions(web::Options{}))
{
}

juce::Array<juce::var> BridgeHarness::parseArguments(const juce::String& jsonArguments)
{
    juce::var parsed;
    const auto result = juce::JSON::parse(jsonArguments, parsed);
    if (result.failed() || !parsed.isArray())
    {
        ADD_FAILURE() << "Not a JSON array: " << jsonArguments.toStdString();
        return {};
    }
    return *parsed.getArray();
}

CallOutcome BridgeHarness::call(const juce::String& name, const juce::String& jsonArguments) const
{
    return start(name, jsonArguments).outcome();
}

CallOutcome BridgeHarness::callWith(const juce::String& name, const juce::Array<juce::var>& arguments) const
{
    return startWith(name, arguments).outcome();
}

PendingCall BridgeHarness::start(const juce::String& name, const juce::String& jsonArguments) const
{
    return startWith(name, parseArguments(jsonArguments));
}

PendingCall BridgeHarness::startWith(const juce::String& name, const juce::Array<juce::var>& arguments) const
{
    PendingCall call;
    // The callback captures its own copy of the shared pointer, so a completion that runs after
    // this method has returned, or after the handle is gone, still writes to live memory. A
    // capture by reference would dangle.
    auto state = call.state;
    const auto known = registry.invoke(name, arguments,
                                       [state](web::CallResult result)
                                       {
                                           if (!result.answered)
                                               *state = CallOutcome::noAnswer();
                                           else if (result.value.isVoid())
                                               *state = CallOutcome::answeredVoid();
                                           else
                                               *state = {CallOutcome::Kind::answered, result.value};
                                       });
    // Written after invoke has returned, so this outcome stands for an unknown name whatever the
    // state held before.
    if (!known)
        *state = CallOutcome::unknownFunction();
    return call;
}

std::optional<web::Resource> BridgeHarness::fetch(const juce::String& path) const
{
    if (!builtOptions.getResourceProvider())
        return std::nullopt;
    return builtOptions.getResourceProvider()(path);
}

juce::String BridgeHarness::fetchText(const juce::String& path) const
{
    const auto resource = fetch(path);
    if (!resource || resource->data.empty())
        return {};
    return juce::String::fromUTF8(reinterpret_cast<const char*>(resource->data.data()),
                                  static_cast<int>(resource->data.size()));
}

} // namespace selvane::test
