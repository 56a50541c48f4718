/*
 * Checks the two text jobs of the page bridge. The first turns juce::var values into compact JSON
 * and parses page input back under fixed bounds. The second builds the bridge script and places
 * its element in an HTML page. Most tests walk a table of input and expected result, so a new rule
 * usually means a new row. The writer never refuses a value here but writes null and counts it,
 * whereas the parser returns nothing and explains itself through the error string.
 */
#include "webhost/server/PageJson.h"
#include "webhost/server/BridgeScript.h"

#include <gtest/gtest.h>

#include <limits>

namespace selvane::web
{
namespace
{

// The returned var takes a counted reference to the raw object, so nobody deletes it by hand.
// Properties keep the order of the list, which the test of key order relies on.
juce::var object(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* made = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        made->setProperty(name, value);
    return juce::var(made);
}

struct WriteCase
{
    const char* what;
    juce::var value;
    std::string text;
    // How many values became null for want of a JSON form. A void var is null already and counts
    // 0, while undefined counts 1.
    int replaced;
};

TEST(PageJson, WritesCompactJsonAndNullForWhatJsonCannotHold)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    // 1 << 40 does not fit in 32 bits, so that row would show a narrowed integer. The control
    // character literal is split before "f" because the hex escape would otherwise swallow that
    // letter as another digit.
    const std::vector<WriteCase> cases{
        {"void", juce::var(), "null", 0},
        {"undefined", juce::var::undefined(), "null", 1},
        {"booleans", juce::Array<juce::var>{true, false}, "[true,false]", 0},
        {"int and int64", juce::Array<juce::var>{-3, juce::int64(1) << 40}, "[-3,1099511627776]", 0},
        {"doubles, shortest form", juce::Array<juce::var>{0.1, 1.0, -2.5e-7}, "[0.1,1,-2.5e-07]", 0},
        {"non-finite numbers", juce::Array<juce::var>{inf, -inf, std::nan("")}, "[null,null,null]", 3},
        {"escapes",
         juce::String("a\"b\\c\nd\te\x07"
                      "f"),
         "\"a\\\"b\\\\c\\nd\\te\\u0007f\"", 0},
        {"UTF-8 stays", juce::String(juce::CharPointer_UTF8("\xc3\xa9")), "\"\xc3\xa9\"", 0},
        {"objects keep their order", object({{"b", 1}, {"a", juce::Array<juce::var>{}}}),
         "{\"b\":1,\"a\":[]}", 0},
        {"binary data", juce::var(juce::MemoryBlock(4)), "null", 1},
    };
    for (const auto& write : cases)
    {
        SCOPED_TRACE(write.what);
        const auto json = writeJson(write.value);
        EXPECT_EQ(json.text, write.text);
        EXPECT_EQ(json.replacedValues, write.replaced);
    }
}

TEST(PageJson, AnObjectThatHoldsItselfEndsInNull)
{
    auto* made = new juce::DynamicObject();
    juce::var loop(made);
    // From here the object holds a reference to itself. Its count cannot reach zero until the
    // property is removed, so the test must break the ring after writing.
    made->setProperty("self", loop);
    const auto json = writeJson(loop);
    EXPECT_EQ(json.replacedValues, 1);
    made->removeProperty("self"); // let it go
}

TEST(PageJson, ParsesPageInputWithinItsBounds)
{
    juce::String error;
    const auto parsed = parsePageJson("{\"a\":[1,\"x\",[2.5]]}", error);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(writeJson(*parsed).text, "{\"a\":[1,\"x\",[2.5]]}");

    struct Refused
    {
        std::string text;
        const char* reason;
    };
    // 1e999 overflows a double, and 129 brackets are one more than the limit. The explicit length
    // 7 keeps the zero byte inside the text, where a plain C string would end after three
    // characters.
    const std::vector<Refused> refused{
        {"[1e999]", "a number is not finite"},
        {std::string(129, '[') + std::string(129, ']'), "nested deeper than 128 levels"},
        {"[\"\xff\"]", "not UTF-8 text"},
        {std::string("[\"a\0b\"]", 7), "not UTF-8 text"},
        {"[1,", "not JSON"},
    };
    for (const auto& case_ : refused)
    {
        EXPECT_FALSE(parsePageJson(case_.text, error).has_value()) << case_.text;
        EXPECT_TRUE(error.startsWith(case_.reason)) << error;
    }
    EXPECT_TRUE(parsePageJson(std::string(128, '[') + std::string(128, ']'), error).has_value());
}

TEST(PageJson, NestingDepthIgnoresBracketsInStrings)
{
    // Only the outer bracket counts. If the escaped quote were taken for the end of the string,
    // the two brackets behind it would raise the result to 3.
    EXPECT_EQ(jsonNestingDepth("[\"[[[\\\"[[\"]"), 1);
    EXPECT_EQ(jsonNestingDepth("{\"a\":[{}]}"), 3);
    EXPECT_EQ(jsonNestingDepth("1"), 0);
}

struct InjectCase
{
    const char* html;
    const char* expected; // with '#' for the script element
};

TEST(BridgeScript, GoesFirstIntoTheHead)
{
    // The rows fall back step by step: after the head tag, else after html, else after the
    // doctype, else at the very front. The header row guards against matching a tag by its first
    // letters.
    const std::vector<InjectCase> cases{
        {"<html><head><title>t</title></head></html>", "<html><head>#<title>t</title></head></html>"},
        {"<HTML><HEAD lang=x>", "<HTML><HEAD lang=x>#"},
        {"<html><header></header><head></head>", "<html><header></header><head>#</head>"},
        {"<!doctype html><html><body></body></html>", "<!doctype html><html>#<body></body></html>"},
        {"<!DOCTYPE html><p>x", "<!DOCTYPE html>#<p>x"},
        {"<p>x", "#<p>x"},
        {"", "#"},
    };
    for (const auto& inject : cases)
    {
        auto expected = std::string(inject.expected);
        // Every expected text needs its '#', since replace throws when find returns npos.
        expected.replace(expected.find('#'), 1, bridgeScriptElement);
        EXPECT_EQ(injectBridgeScript(inject.html), expected) << inject.html;
    }
}

TEST(BridgeScript, HoldsTheDataInItsPlace)
{
    const auto options = Options{}
                             .withInitialisationData("version", "v1")
                             .withInitialisationData("version", "v2")
                             .withInitialisationData("buildDate", "1 Jan 2026");
    // Values given under one key collect in an array in the order of the calls, so "version" holds
    // both v1 and v2. The function names follow as a key of their own.
    const auto script = makeBridgeScript(options, juce::StringArray{"openWebpage", "closeWindow"});
    EXPECT_NE(
        script.find("var initialisationData = {\"version\":[\"v1\",\"v2\"],\"buildDate\":[\"1 Jan 2026\"],"
                    "\"__juce__functions\":[\"openWebpage\",\"closeWindow\"]};"),
        std::string::npos);
    EXPECT_EQ(script.find("__SELVANE_INITIALISATION_DATA__"), std::string::npos);
}

} // namespace
} // namespace selvane::web
