/*
 * Checks the bounded number types Count, Number and Index, whose upper limit is a template
 * argument. Construction from an int treats a value outside the range as a contract failure that
 * ends the program, while tryFrom() returns an empty optional instead. The tests cover the limits,
 * conversion from juce::var both ways, stepping and comparison. Contract failures run in child
 * processes and are recognised by their log lines.
 */
#include "model/Counting.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

using namespace selvane;

TEST(Counting, LimitsAreInclusiveForCountAndNumberAndExclusiveForIndex)
{
    EXPECT_EQ(Count<256>(0).get(), 0);
    EXPECT_EQ(Count<256>(256).get(), 256);
    EXPECT_EQ(Count<256>::max.get(), 256);
    EXPECT_EQ(Count<512>::max.get(), 512);
    EXPECT_EQ(Number<512>(1).get(), 1);
    EXPECT_EQ(Number<512>(512).get(), 512);
    EXPECT_EQ(Index<512>(0).get(), 0);
    EXPECT_EQ(Index<512>(511).get(), 511);
    // Numbers start at 1 and indices at 0, so toIndex() subtracts one and both ends of Number<512>
    // land inside Index<512>.
    EXPECT_EQ(Number<512>(512).toIndex(), Index<512>(511));
    EXPECT_EQ(Number<512>(1).toIndex(), Index<512>(0));
}

TEST(Counting, VarConversionReadsAMissingValueAsZero)
{
    EXPECT_EQ(Count<512>(juce::var()).get(), 0);
    EXPECT_EQ(Count<512>(juce::var("64")).get(), 64);
    // The constructor drops the fraction and reads text that is no number as 0. The tryFrom()
    // tests below refuse a fraction and such text.
    EXPECT_EQ(Count<512>(juce::var(64.9)).get(), 64);
    EXPECT_EQ(Count<512>(juce::var("not a number")).get(), 0);
    EXPECT_EQ(Number<512>(juce::var(7)).get(), 7);
}

TEST(Counting, NumbersLoopUpToACount)
{
    const Count<512> count(3);
    std::vector<int> visited;
    // Compares a Number with a Count, so the loop includes the count itself: 1, 2 and 3 for a
    // count of 3.
    for (Number<512> n(1); n <= count; ++n)
        visited.push_back(n.get());
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3}));

    Number<512> last(512);
    // Stepping past the limit has to be possible, or a loop up to Count<512>::max could not end:
    // it stops when 513 <= 512 is false.
    ++last;
    EXPECT_EQ(last.get(), 513) << "incrementing is not checked";
    EXPECT_FALSE(last <= Count<512>::max);
}

TEST(Counting, TryFromRefusesOutsideValuesWithoutEndingTheProgram)
{
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would become 1, a valid number, so the range must
    // be checked on the wide value.
    for (const long long value : {0LL, -1LL, 513LL, 4294967297LL, std::numeric_limits<long long>::min()})
        EXPECT_FALSE(Number<512>::tryFrom(value).has_value()) << value;
    EXPECT_EQ(Number<512>::tryFrom(1)->get(), 1);
    EXPECT_EQ(Number<512>::tryFrom(512)->get(), 512);

    EXPECT_FALSE(Count<256>::tryFrom(-1).has_value());
    EXPECT_FALSE(Count<256>::tryFrom(257).has_value());
    EXPECT_EQ(Count<256>::tryFrom(256), Count<256>::max);
    EXPECT_FALSE(Index<512>::tryFrom(512).has_value());
    EXPECT_EQ(Index<512>::tryFrom(511)->get(), 511);
}

TEST(Counting, TryFromVarAcceptsWholeNumbersOnly)
{
    EXPECT_EQ(Count<512>::tryFrom(juce::var())->get(), 0) << "a missing count is 0";
    EXPECT_EQ(Count<512>::tryFrom(juce::var(64))->get(), 64);
    EXPECT_EQ(Count<512>::tryFrom(juce::var(juce::int64(64)))->get(), 64);
    EXPECT_EQ(Count<512>::tryFrom(juce::var(64.0))->get(), 64);
    // Spaces around the digits are accepted, and so is a leading plus sign in the next check.
    EXPECT_EQ(Count<512>::tryFrom(juce::var(" 64 "))->get(), 64);
    EXPECT_EQ(Number<512>::tryFrom(juce::var("+12"))->get(), 12);

    // Some of these would pass after a plain conversion: 64.5 and "64 apples" as 64, true as 1,
    // and 2^40 as 0 when cut to 32 bits. Not-a-number and infinity have no whole value at all.
    const juce::var refused[] = {juce::var(64.5),
                                 juce::var(std::numeric_limits<double>::quiet_NaN()),
                                 juce::var(std::numeric_limits<double>::infinity()),
                                 juce::var(1e300),
                                 juce::var(juce::int64(1) << 40),
                                 juce::var("64 apples"),
                                 juce::var("-"),
                                 juce::var(""),
                                 juce::var("99999999999999999999"),
                                 juce::var(true),
                                 juce::var(juce::Array<juce::var>{1})};
    for (const auto& value : refused)
        EXPECT_FALSE(Count<512>::tryFrom(value).has_value()) << value.toString();
    // A missing value counts as 0, which is a valid Count but below the smallest Number, so the
    // result is empty here.
    EXPECT_FALSE(Number<512>::tryFrom(juce::var()).has_value());
}

namespace
{
struct ContractCase
{
    const char* expression;
    std::function<void()> body;
};
} // namespace

TEST(Counting, OutOfRangeValuesAreContractFailuresWithTheirExpressions)
{
    // Most cases are one step outside a limit, and the expression tells the lower check from the
    // upper one.
    const ContractCase cases[] = {
        {"0 <= count", [] { Count<256> c(-1); }},
        {"count <= I::max", [] { Count<256> c(257); }},
        {"0 < number", [] { Number<512> n(0); }},
        {"number <= I::max", [] { Number<512> n(513); }},
        {"0 <= index", [] { Index<512> i(-1); }},
        {"index < I::max", [] { Index<512> i(512); }},
        {"index < I::max",
         []
         {
             // The step to 513 passes unchecked. The failure comes in toIndex(), where 513 - 1 =
             // 512 breaks the limit of Index, hence the expression about index.
             Number<512> n(512);
             ++n;
             n.toIndex();
         }},
    };
    for (const auto& [expression, body] : cases)
    {
        // EXPECT only: a child runs the test up to its own call.
        const auto result = test::runInChildProcess(body);
        EXPECT_TRUE(result.signalled) << expression;
        const auto line = result.findLine(std::string("FAILED EXPRESSION: ") + expression + " ");
        EXPECT_GE(line, 0) << expression << "\n" << result.log;
        EXPECT_GE(result.findLine("GSL: Precondition failure IN "), 0);
        // Equal positions mean that the source file and the failed expression stand in the same
        // log line.
        EXPECT_EQ(result.findLine("Counting.h ON LINE "), line);
    }
}
