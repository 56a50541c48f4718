/*
 * Runs a handler with a completion whose copies share one PendingCall. Whichever comes first, an
 * answer, an exception or the loss of the last copy, takes the result handler, and later ones find
 * it gone. The registry copies the functions out of finished options and sends calls by name down
 * the same path.
 */
#include "bridge/kit/NativeCall.h"

#include "common/log/Log.h"

#include <exception>
#include <memory>
#include <utility>

namespace selvane::web
{
namespace
{

/** Shared by every copy of one call's completion; reports "no answer" when the last copy goes
    without having been called. */
class PendingCall
{
public:
    explicit PendingCall(CallResultHandler handler)
        : onResult(std::move(handler))
    {
    }

    // Does nothing after an answer. Otherwise the result handler runs inside this destructor, so
    // it must not throw.
    ~PendingCall() { finish({}); }

    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;

    void finish(CallResult result)
    {
        // Moved out first: the handler may drop the last reference to this call.
        if (auto handler = std::exchange(onResult, nullptr))
            handler(std::move(result));
    }

private:
    CallResultHandler onResult;
};

} // namespace

void invokeNativeFunction(const juce::Identifier& name, const NativeFunction& function,
                          const juce::Array<juce::var>& arguments, CallResultHandler onResult)
{
    // This reference keeps the call open while the function runs, so a handler that drops its
    // completion early is reported only after it returns.
    auto pending = std::make_shared<PendingCall>(std::move(onResult));
    NativeFunctionCompletion completion = [pending](juce::var value) {
        pending->finish({true, std::move(value)});
    };

    try
    {
        function(arguments, std::move(completion));
    }
    catch (const std::exception& error)
    {
        LOG_ERROR("Native function {} failed: {}", name.toString(), error.what());
        // Has no effect if the function had already answered before it threw.
        pending->finish({});
    }
    catch (...)
    {
        LOG_ERROR("Native function {} failed with an unknown exception", name.toString());
        pending->finish({});
    }
}

NativeFunctionRegistry::NativeFunctionRegistry(const Options& options)
{
    for (const auto& [name, function] : options.getNativeFunctions())
    {
        // Kept beside the map because the map sorts by name and loses the registration order.
        names.add(name.toString());
        functions.emplace(name.toString(), function);
    }
}

bool NativeFunctionRegistry::contains(const juce::String& name) const
{
    return functions.find(name) != functions.end();
}

bool NativeFunctionRegistry::invoke(const juce::String& name, const juce::Array<juce::var>& arguments,
                                    CallResultHandler onResult) const
{
    const auto found = functions.find(name);
    if (found == functions.end())
        return false;
    invokeNativeFunction(juce::Identifier(name), found->second, arguments, std::move(onResult));
    return true;
}

} // namespace selvane::web
