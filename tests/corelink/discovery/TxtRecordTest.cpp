/*
 * Checks how TXT records are parsed, built and refused, and which texts count as usable. Small
 * helpers put records together byte by byte, so the tables can hold malformed input that
 * makeTxtRecord would not produce. Bad data from outside must be skipped and logged, while an
 * oversized item passed to the builder must end the process, so that test runs in a child.
 */
#include "support/LogSince.h"

#include "support/ChildProcess.h"

#include "corelink/discovery/TxtRecord.h"

#include <gtest/gtest.h>

using namespace selvane::ServiceDiscovery;

namespace
{

std::vector<std::uint8_t> bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Puts the length byte in front: "version=7" becomes 9 followed by its nine characters. The text
// must be at most 255 bytes, or the cast would cut the length.
std::vector<std::uint8_t> item(const std::string& text)
{
    auto result = bytes(text);
    result.insert(result.begin(), static_cast<std::uint8_t>(text.size()));
    return result;
}

std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> result;
    for (const auto& part : parts)
        result.insert(result.end(), part.begin(), part.end());
    return result;
}

} // namespace

TEST(TxtRecord, ReadsTheFourKeysAndChecksEveryLengthAndValue)
{
    // With "name=" this makes 5 + 250 = 255 bytes, the most a length byte can state.
    const std::string longName(250, 'n');
    struct Case
    {
        std::string what;
        std::vector<std::uint8_t> record;
        TxtValues expected;
    };
    // Expected values stand in the order version, name, description, protocolVersion. In the case
    // that runs past the end, the length says 9 but only the 5 bytes of "name=" follow, so version
    // is kept and the rest dropped. The explicit length 11 keeps the zero byte inside the string;
    // without it the text would end at "version=a".
    const std::vector<Case> cases{
        {"all four keys",
         makeTxtRecord({{"version", "2.4.1"},
                        {"description", "Stage left"},
                        {"name", "Main"},
                        {"protocolVersion", "3.0"}}),
         {"2.4.1", "Main", "Stage left", "3.0"}},
        {"description missing",
         makeTxtRecord({{"version", "1"}, {"name", "A"}, {"protocolVersion", "3.1"}}),
         {"1", "A", "", "3.1"}},
        {"empty record", {}, {}},
        {"the one zero byte of an empty TXT record", {0}, {}},
        {"empty items are skipped", join({{0}, item("version=7"), {0}}), {"7", "", "", ""}},
        {"a bare key and an empty value give empty texts", join({item("version"), item("name=")}), {}},
        {"other keys and other cases are ignored",
         join({item("Version=9"), item("color=red"), item("=x")}),
         {}},
        {"the first of a repeated key counts",
         join({item("name=First"), item("name=Second")}),
         {"", "First", "", ""}},
        {"a value may hold '='", join({item("description=a=b")}), {"", "", "a=b", ""}},
        {"a value may use the whole item", join({item("name=" + longName)}), {"", longName, "", ""}},
        {"UTF-8 is taken",
         join({item("name=B\xC3\xBChne \xE2\x9C\x93")}),
         {"", "B\xC3\xBChne \xE2\x9C\x93", "", ""}},
        {"an item past the end stops reading",
         join({item("version=1"), {9}, bytes("name=")}),
         {"1", "", "", ""}},
        {"a length byte alone at the end", join({item("version=1"), {1}}), {"1", "", "", ""}},
        {"overlong UTF-8 is refused", join({item("name=\xC0\xAF"), item("version=2")}), {"2", "", "", ""}},
        {"a broken sequence is refused", join({item("name=\xE2\x82")}), {}},
        {"control characters are refused",
         join({item("name=a\nb"), item(std::string("version=a\0b", 11))}),
         {}},
    };

    for (const auto& c : cases)
        EXPECT_EQ(parseTxtRecord(c.record), c.expected) << c.what;
}

TEST(TxtRecord, RefusalsAreLogged)
{
    selvane::test::LogSince log;
    // One record brings out both messages: the bad name is refused but reading goes on, then an
    // item claims 40 bytes where only 9 are left.
    parseTxtRecord(join({item("name=\xFF"), {40}, bytes("version=1")}));
    EXPECT_TRUE(log.contains("ERROR") && log.contains("Refused the TXT value of \"name\": not a valid text"));
    EXPECT_TRUE(log.contains("Refused the rest of a TXT record: an item of 40 bytes runs past its end"));
}

TEST(TxtRecord, UsableTextIsBoundedValidUtf8WithoutControlCharacters)
{
    struct Case
    {
        std::string text;
        std::size_t maxBytes;
        bool usable;
    };
    // The limit counts bytes and is inclusive: 63 letters pass at 63, 64 don't, and an empty text
    // fits a limit of 0. The length 5 keeps the zero byte in the last text, which would otherwise
    // be the usable "nul".
    const std::vector<Case> cases{
        {"Core A", 63, true},
        {"", 0, true},
        {std::string(63, 'a'), 63, true},
        {std::string(64, 'a'), 63, false},
        {"caf\xC3\xA9", 63, true},
        {"\xF0\x9F\x8E\xB5 music", 63, true},
        {"\xED\xA0\x80", 63, false},     // a surrogate
        {"\xF4\x90\x80\x80", 63, false}, // above U+10FFFF
        {"\xE0\x80\xAF", 63, false},     // overlong
        {"\xC3", 63, false},             // cut short
        {"\x80", 63, false},             // a continuation byte first
        {"tab\there", 63, false},
        {"del\x7F", 63, false},
        {std::string("nul\0x", 5), 63, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isUsableText(c.text, c.maxBytes), c.usable) << '"' << c.text << '"';
}

TEST(TxtRecord, BuildingAnItemLongerThanALengthByteIsAContractFailure)
{
    const auto result = selvane::test::runInChildProcess(
        [] {
            // "description=" takes 12 bytes, so the item comes to 262, over the 255 that fit.
            makeTxtRecord({{"description", std::string(250, 'x')}});
        });
    EXPECT_TRUE(result.signalled) << result.output;
    // A signal alone could come from any crash; the message ties it to the failed precondition.
    EXPECT_NE(result.findLine("GSL: Precondition failure"), -1) << result.log;
}
