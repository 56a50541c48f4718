/*
 * Checks the Options value that a web host and its bridges fill in: initialisation data, native
 * functions, native integration and a resource provider. Each with... call returns a new Options
 * and leaves the one it was called on as it was, so a bridge's buildOptions can extend what it is
 * given. getChain() records the steps in call order, and the tests use it to see that nothing is
 * lost or moved when a bridge adds its own.
 */
#include "bridge/kit/WebOptions.h"
#include "bridge/support/BridgeHarness.h"

#include <gtest/gtest.h>

namespace selvane::web
{
namespace
{

// Makes a handler that ignores its completion. These tests look at names and order and do not call
// a function, so what it would do is irrelevant.
NativeFunction nothing()
{
    return [](const juce::Array<juce::var>&, NativeFunctionCompletion) {};
}

/** A bridge that adds two functions, as every bridge does. */
class TwoFunctionBridge : public OptionsBuilder<Options>
{
public:
    Options buildOptions(const Options& initialOptions) override
    {
        // Starts from the options passed in and not from empty ones; otherwise the steps the host
        // added before would be lost.
        return initialOptions.withNativeFunction("first", nothing()).withNativeFunction("second", nothing());
    }
};

// The host's six steps are evaluated first, as the argument, and the bridge then appends its two,
// so "first" and "second" stand at the end of the chain.
TEST(Options, ChainKeepsEveryStepInTheOrderGiven)
{
    TwoFunctionBridge bridge;
    const auto options = bridge.buildOptions(Options{}
                                                 .withInitialisationData("version", "v1.1.2 (3066)")
                                                 .withInitialisationData("buildDate", "31 Mar 2026")
                                                 .withNativeFunction("openWebpage", nothing())
                                                 .withNativeIntegrationEnabled()
                                                 .withResourceProvider([](const juce::String&)
                                                                       { return std::optional<Resource>{}; },
                                                                       juce::String("http://127.0.0.1:5175"))
                                                 .withNativeFunction("closeWindow", nothing()));

    EXPECT_EQ(
        options.getChain(),
        juce::StringArray({"initialisationData version", "initialisationData buildDate",
                           "nativeFunction openWebpage", "nativeIntegration on", "resourceProvider",
                           "nativeFunction closeWindow", "nativeFunction first", "nativeFunction second"}));

    // The function list is the chain with the other kinds of step left out, in the same relative
    // order: four names from eight steps.
    juce::StringArray names;
    for (const auto& [name, function] : options.getNativeFunctions())
        names.add(name.toString());
    EXPECT_EQ(names, juce::StringArray({"openWebpage", "closeWindow", "first", "second"}));
    EXPECT_EQ(test::BridgeHarness(options).names(), names);

    // Guards the two index reads below. Unlike the functions, the data is kept as name and value
    // pairs in a list.
    ASSERT_EQ(options.getInitialisationData().size(), 2u);
    EXPECT_EQ(options.getInitialisationData()[0].first, "version");
    EXPECT_EQ(options.getInitialisationData()[1].first, "buildDate");
    EXPECT_TRUE(options.isNativeIntegrationEnabled());
    EXPECT_TRUE(static_cast<bool>(options.getResourceProvider()));
    // The origin is the second argument of withResourceProvider, so it is set together with the
    // provider and not by a step of its own.
    EXPECT_EQ(options.getAllowedOrigin(), std::optional<juce::String>("http://127.0.0.1:5175"));
}

// A repeated name adds no second entry: its value joins the array at the name's first position. A
// name given once also holds an array, which is why "other" reads [true] and not true.
TEST(Options, ValuesUnderOneNameCollectInOneArrayWithoutChangingEarlierOptions)
{
    const auto once = Options{}.withInitialisationData("version", 1).withInitialisationData("other", true);
    const auto twice = once.withInitialisationData("version", "two");

    ASSERT_EQ(twice.getInitialisationData().size(), 2u);
    EXPECT_EQ(juce::JSON::toString(twice.getInitialisationData()[0].second, true), R"([1, "two"])");
    EXPECT_EQ(juce::JSON::toString(twice.getInitialisationData()[1].second, true), "[true]");
    // A juce::var array is shared between copies by reference, so appending in place would show up
    // here as [1, "two"]. The earlier options must still hold [1], which takes an array of their
    // own.
    EXPECT_EQ(juce::JSON::toString(once.getInitialisationData()[0].second, true), "[1]");
}

TEST(Options, StartEmptyAndAreValues)
{
    const Options empty;
    EXPECT_TRUE(empty.getNativeFunctions().empty());
    EXPECT_FALSE(static_cast<bool>(empty.getResourceProvider()));
    EXPECT_FALSE(empty.getAllowedOrigin().has_value());
    EXPECT_FALSE(empty.isNativeIntegrationEnabled());

    const auto withOne = empty.withNativeFunction("f", nothing());
    // Read again after deriving withOne, to show that the added function went into the new value
    // and not into this one.
    EXPECT_TRUE(empty.getNativeFunctions().empty());
    EXPECT_EQ(withOne.getNativeFunctions().size(), 1u);
    EXPECT_FALSE(withOne.withNativeIntegrationEnabled(false).isNativeIntegrationEnabled());
}

} // namespace
} // namespace selvane::web
