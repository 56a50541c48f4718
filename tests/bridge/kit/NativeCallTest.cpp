/*
 * Runs native functions through BridgeHarness and NativeFunctionRegistry and checks how a call can
 * end: with a value, with void, without an answer, or as an unknown function. endings() supplies
 * the handlers, and a completion stored through its kept reference lets a test hold a call open
 * after the handler has returned. The first answer to a call stands; neither a second answer nor a
 * later throw replaces it. The last tests cover argument() and the reply texts that these handlers
 * use.
 */
#include "bridge/kit/NativeCall.h"
#include "bridge/kit/Arguments.h"
#include "bridge/kit/Replies.h"
#include "bridge/support/BridgeHarness.h"
#include "support/LogSince.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace selvane::web
{
namespace
{

using test::CallOutcome;

/** Functions that end a call in each way a handler can. */
Options endings(NativeFunctionCompletion& kept)
{
    // The "keeps" handler captures the caller's variable by reference, so that variable must
    // outlive the options and whatever is built from them; the tests declare it before the harness
    // for this reason.
    return Options{}
        .withNativeFunction("neverAnswers", [](const juce::Array<juce::var>&, NativeFunctionCompletion) {})
        .withNativeFunction("answersVoid",
                            [](const juce::Array<juce::var>&, NativeFunctionCompletion done) { done({}); })
        .withNativeFunction("answersSuccess", [](const juce::Array<juce::var>&, NativeFunctionCompletion done)
                            { done(replies::success()); })
        .withNativeFunction("echoesFirst",
                            [](const juce::Array<juce::var>& arguments, NativeFunctionCompletion done)
                            { done(argument(arguments, 0)); })
        .withNativeFunction("answersTwice",
                            [](const juce::Array<juce::var>&, NativeFunctionCompletion done)
                            {
                                // Both calls are made on the same completion; the table below
                                // expects 1, so the second is ignored and does not overwrite the
                                // first.
                                done(1);
                                done(2);
                            })
        .withNativeFunction("keeps", [&kept](const juce::Array<juce::var>&, NativeFunctionCompletion done)
                            { kept = std::move(done); })
        .withNativeFunction("throwsOutOfRange",
                            [](const juce::Array<juce::var>& arguments, NativeFunctionCompletion)
                            {
                                // The argument is put into the exception text so that a test can
                                // find it again in the log and know that the message came from
                                // this very call.
                                throw std::out_of_range("invalid unordered_map<K, T> key " +
                                                        argument(arguments, 0).toString().toStdString());
                            });
}

// Each row runs a whole call and compares its outcome. Not answering, answering void and naming an
// unknown function are three different outcomes, so a handler that calls done({}) is not the same
// as one that drops its completion.
TEST(NativeCall, HarnessTellsHowACallEnded)
{
    NativeFunctionCompletion kept;
    const test::BridgeHarness harness(endings(kept));

    struct Case
    {
        const char* name;
        const char* arguments;
        CallOutcome expected;
    };
    // Arguments are JSON text whose outer array is the argument list. So "[[1, 2.5, true]]" passes
    // one argument, itself an array of three, and the echo returns that inner array.
    const Case cases[] = {
        {"neverAnswers", "[]", CallOutcome::noAnswer()},
        {"answersVoid", "[]", CallOutcome::answeredVoid()},
        {"answersSuccess", "[]", CallOutcome::answered(R"({"status" : "success"})")},
        {"echoesFirst", R"(["text"])", CallOutcome::answered("text")},
        {"echoesFirst", "[[1, 2.5, true]]",
         CallOutcome{CallOutcome::Kind::answered, juce::JSON::parse("[1, 2.5, true]")}},
        {"echoesFirst", "[]", CallOutcome::answeredVoid()}, // the argument past the end reads void
        {"answersTwice", "[]", CallOutcome{CallOutcome::Kind::answered, 1}},
        {"missing", "[]", CallOutcome::unknownFunction()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(harness.call(c.name, c.arguments), c.expected) << c.name << " " << c.arguments;
}

// A call is pending as long as some copy of its completion exists. Calling a copy ends it with an
// answer; destroying the last one uncalled ends it with none.
TEST(NativeCall, AKeptCompletionLeavesTheCallPendingUntilItIsCalledOrDropped)
{
    NativeFunctionCompletion kept;
    const test::BridgeHarness harness(endings(kept));

    const auto answered = harness.start("keeps");
    EXPECT_FALSE(answered.done());
    // Two copies now exist, one in kept and one here, so clearing kept below must not end the
    // call.
    auto copy = kept;
    kept = nullptr;
    EXPECT_FALSE(answered.done()); // a copy is still held
    copy(replies::timeout());
    EXPECT_EQ(answered.outcome(), CallOutcome::answered(R"({"status" : "timeout"})"));

    // The same handler stores a new completion in kept, this time with no second copy, so clearing
    // kept drops the last one.
    const auto dropped = harness.start("keeps");
    EXPECT_FALSE(dropped.done());
    kept = nullptr;
    EXPECT_EQ(dropped.outcome(), CallOutcome::noAnswer());
}

// An exception must not leave harness.call; the call ends unanswered, and both the function's name
// and the exception's text are logged so that the failure can be traced.
TEST(NativeCall, AThrowingHandlerIsContainedAndLoggedAndTheNextCallWorks)
{
    NativeFunctionCompletion kept;
    const test::BridgeHarness harness(endings(kept));
    // Created before the throwing call, so that the messages looked for below are written after
    // it.
    const test::LogSince log;

    EXPECT_EQ(harness.call("throwsOutOfRange", R"(["sideways"])"), CallOutcome::noAnswer());
    EXPECT_TRUE(log.contains("throwsOutOfRange"));
    EXPECT_TRUE(log.contains("invalid unordered_map<K, T> key sideways"));

    // The same harness is used again, which shows that the exception left it able to answer.
    EXPECT_EQ(harness.call("answersSuccess"), CallOutcome::answered(R"({"status" : "success"})"));
    // With no arguments, argument() yields void and the handler still reaches its throw, so this
    // too ends without an answer.
    EXPECT_EQ(harness.call("throwsOutOfRange", "[]"), CallOutcome::noAnswer());
}

TEST(NativeCall, ACompletionCalledBeforeAThrowKeepsItsAnswer)
{
    const auto options =
        Options{}.withNativeFunction("answersThenThrows",
                                     [](const juce::Array<juce::var>&, NativeFunctionCompletion done)
                                     {
                                         // The answer is given before the exception leaves the
                                         // handler, so the caller must see the error reply and not
                                         // an unanswered call.
                                         done(replies::error());
                                         throw std::runtime_error("late");
                                     });
    EXPECT_EQ(test::BridgeHarness(options).call("answersThenThrows"),
              CallOutcome::answered(R"({"status" : "error"})"));
}

// Names come back in the order they were added and are matched with regard to case: "keeps" is
// found, "Keeps" is not.
TEST(NativeCall, RegistryKnowsItsNamesAndRefusesUnknownOnesWithoutAnAnswer)
{
    NativeFunctionCompletion kept;
    const NativeFunctionRegistry registry(endings(kept));
    EXPECT_EQ(registry.getNames(),
              juce::StringArray({"neverAnswers", "answersVoid", "answersSuccess", "echoesFirst",
                                 "answersTwice", "keeps", "throwsOutOfRange"}));
    EXPECT_TRUE(registry.contains("keeps"));
    EXPECT_FALSE(registry.contains("Keeps"));

    auto calls = 0;
    // For an unknown name the return value is the only signal: invoke gives false and the callback
    // does not run, so a caller relying on the callback alone would wait for nothing.
    EXPECT_FALSE(registry.invoke("unknown", {}, [&](CallResult) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(registry.invoke("answersVoid", {},
                                [&](CallResult result)
                                {
                                    ++calls;
                                    EXPECT_TRUE(result.answered);
                                    EXPECT_TRUE(result.value.isVoid());
                                }));
    // Checked directly after invoke, with no pumping: a handler that answers at once has its
    // result delivered before invoke returns.
    EXPECT_EQ(calls, 1);
}

TEST(Arguments, ReadByPositionAndVoidOutsideTheArray)
{
    const auto arguments = test::BridgeHarness::parseArguments(R"([3, "x"])");
    EXPECT_EQ(static_cast<int>(argument(arguments, 0)), 3);
    EXPECT_EQ(argument(arguments, 1).toString(), "x");
    // 2 is the first index past the two arguments. A negative index also reads as void, so
    // handlers can ask for an optional argument without checking the size first.
    for (const auto index : {2, 3, 1000, -1})
        EXPECT_TRUE(argument(arguments, index).isVoid()) << index;
    EXPECT_TRUE(argument({}, 0).isVoid());
}

// Compared character by character, including the space on each side of the colon. A change of
// spacing fails here even though the JSON would mean the same.
TEST(Replies, AreTheFixedTexts)
{
    EXPECT_EQ(replies::success(), R"({"status" : "success"})");
    EXPECT_EQ(replies::error(), R"({"status" : "error"})");
    EXPECT_EQ(replies::timeout(), R"({"status" : "timeout"})");
    EXPECT_EQ(replies::error("No remote show open to upload to."),
              R"({"status" : "error", "message" : "No remote show open to upload to."})");
    EXPECT_EQ(replies::success("Show downloaded successfully."),
              R"({"status" : "success", "message" : "Show downloaded successfully."})");
    // A message stays text inside its JSON string.
    const auto parsed = juce::JSON::parse(replies::error("a \"quoted\"\nline"));
    // Quotes and line breaks in a message have to be escaped when the reply is built; parsing the
    // reply must give back the same text, with neither ending the string early.
    EXPECT_EQ(parsed["message"].toString(), "a \"quoted\"\nline");
}

} // namespace
} // namespace selvane::web
