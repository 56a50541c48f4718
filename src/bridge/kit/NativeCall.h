#pragma once

// Running a page's call of a native function so that its caller always learns how it ended:
// with the value the handler gave its completion, or with "no answer" once the handler has let
// go of every copy of its completion without calling it (many functions never answer by design)
// or has thrown. A handler's exception (an enum table's std::out_of_range on an unknown text, for
// instance) is logged with the function's name and goes no further. Contract failures are not
// exceptions: they still end the program.

#include "bridge/kit/WebOptions.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

namespace selvane::web
{

struct CallResult
{
    /** False: the call ended without an answer. */
    bool answered = false;
    juce::var value;
};

using CallResultHandler = std::function<void(CallResult)>;

/** Runs `function` at once on the calling thread (the message thread). `onResult` is called
    exactly once: with the first value given to the completion (later calls are ignored), with
    {answered = false} when the last copy of the completion is destroyed uncalled (on the thread
    that destroys it), or at once with {answered = false} when the function throws. */
void invokeNativeFunction(const juce::Identifier& name, const NativeFunction& function,
                          const juce::Array<juce::var>& arguments, CallResultHandler onResult);

/** The native functions of final options, found by name. */
class NativeFunctionRegistry
{
public:
    explicit NativeFunctionRegistry(const Options& options);

    /** In registration order. */
    juce::StringArray getNames() const { return names; }
    bool contains(const juce::String& name) const;
    /** False for an unknown name; `onResult` is then not called. */
    bool invoke(const juce::String& name, const juce::Array<juce::var>& arguments,
                CallResultHandler onResult) const;

private:
    juce::StringArray names;
    std::map<juce::String, NativeFunction> functions;
};

} // namespace selvane::web
