/*
 * Implements the with* steps: each copies the whole options, changes the copy, notes the step in
 * its chain and returns it. The caller must therefore go on with the returned value.
 */
#include "bridge/kit/WebOptions.h"

#include "common/contracts/Contracts.h"

#include <algorithm>

namespace selvane::web
{

Options Options::withNativeFunction(const juce::Identifier& name, NativeFunction function) const
{
    Expects(name.isValid());
    // Without this check NativeFunctionRegistry would keep only the first of two functions under
    // one name, as its map's emplace does not replace.
    Expects(std::none_of(nativeFunctions.begin(), nativeFunctions.end(),
                         [&](const auto& entry) { return entry.first == name; }));
    auto result = *this;
    result.nativeFunctions.emplace_back(name, std::move(function));
    result.chain.add("nativeFunction " + name.toString());
    return result;
}

// A later call replaces both parts, so leaving out the origin clears one given earlier.
Options Options::withResourceProvider(ResourceProvider provider, std::optional<juce::String> origin) const
{
    auto result = *this;
    result.resourceProvider = std::move(provider);
    result.allowedOrigin = std::move(origin);
    result.chain.add("resourceProvider");
    return result;
}

// Giving 1 and then 2 under one name yields [1] and then [1, 2], while the options from the first
// step still hold [1].
Options Options::withInitialisationData(juce::StringRef name, const juce::var& value) const
{
    auto result = *this;
    const juce::String key(name);
    auto found = std::find_if(result.initialisationData.begin(), result.initialisationData.end(),
                              [&](const auto& entry) { return entry.first == key; });
    if (found == result.initialisationData.end())
    {
        result.initialisationData.emplace_back(key, juce::var(juce::Array<juce::var>()));
        // The append may have moved the vector's storage, so the iterator is taken again.
        found = std::prev(result.initialisationData.end());
    }
    // A fresh array, so that copies of earlier options keep their own values.
    juce::Array<juce::var> values;
    if (const auto* held = found->second.getArray())
        values = *held;
    values.add(value);
    found->second = juce::var(values);
    result.chain.add("initialisationData " + key);
    return result;
}

Options Options::withNativeIntegrationEnabled(bool enabled) const
{
    auto result = *this;
    result.nativeIntegrationEnabled = enabled;
    result.chain.add(enabled ? "nativeIntegration on" : "nativeIntegration off");
    return result;
}

} // namespace selvane::web
