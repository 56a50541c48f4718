#pragma once

// What a page's web view is given: named native functions, the provider of its files and
// documents, initialisation data and whether native integration is on. Options is a value: every
// with* gives new options and leaves the old ones as they were, so bridges extend them one after
// another (OptionsBuilder). Nothing here knows how the page reaches the native side.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace selvane::web
{

using NativeFunctionArguments = juce::Array<juce::var>;
/** Called at most once with the value the page's call resolves to. A handler that never calls
    it leaves the call without an answer, which the transport reports as such. */
using NativeFunctionCompletion = std::function<void(juce::var)>;
using NativeFunction = std::function<void(const juce::Array<juce::var>&, NativeFunctionCompletion)>;

struct Resource
{
    std::vector<std::byte> data;
    juce::String mimeType;
};

/** Given the requested path ("/" or "/inputChannels.json"); nothing for an unknown path. */
using ResourceProvider = std::function<std::optional<Resource>(const juce::String& path)>;

class Options
{
public:
    /** A second function under one name is a fault of the program: a contract failure. */
    [[nodiscard]] Options withNativeFunction(const juce::Identifier& name, NativeFunction function) const;
    [[nodiscard]] Options
    withResourceProvider(ResourceProvider provider,
                         std::optional<juce::String> allowedOrigin = std::nullopt) const;
    /** Values given under one name collect, in order, in one array under that name. */
    [[nodiscard]] Options withInitialisationData(juce::StringRef name, const juce::var& value) const;
    [[nodiscard]] Options withNativeIntegrationEnabled(bool enabled = true) const;

    /** In registration order. */
    const std::vector<std::pair<juce::Identifier, NativeFunction>>& getNativeFunctions() const
    {
        return nativeFunctions;
    }
    const ResourceProvider& getResourceProvider() const { return resourceProvider; }
    const std::optional<juce::String>& getAllowedOrigin() const { return allowedOrigin; }
    /** Each name with its array of values, names in the order of their first use. */
    const std::vector<std::pair<juce::String, juce::var>>& getInitialisationData() const
    {
        return initialisationData;
    }
    bool isNativeIntegrationEnabled() const { return nativeIntegrationEnabled; }

    /** Every step of the chain in the order it was taken, one line each: "nativeFunction
        openWebpage", "initialisationData version", "resourceProvider", "nativeIntegration on".
        For checking the order of a whole chain. */
    const juce::StringArray& getChain() const { return chain; }

private:
    std::vector<std::pair<juce::Identifier, NativeFunction>> nativeFunctions;
    ResourceProvider resourceProvider;
    std::optional<juce::String> allowedOrigin;
    std::vector<std::pair<juce::String, juce::var>> initialisationData;
    bool nativeIntegrationEnabled = false;
    juce::StringArray chain;
};

/** The base of every bridge: adds the bridge's functions to the options so far. */
template <typename OptionsType>
class OptionsBuilder
{
public:
    virtual ~OptionsBuilder() = default;
    virtual OptionsType buildOptions(const OptionsType& initialOptions) = 0;
};

} // namespace selvane::web
