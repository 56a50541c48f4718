#include "common/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf8, AcceptsOnlyWellFormedSequences)
{
    struct Case
    {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC", true},         // euro sign
        {"\xF0\x9F\x8E\xB5", true},     // U+1F3B5
        {std::string("a\0b", 3), true}, // NUL is a valid character here
        {"\xC3", false},                // cut short at the end
        {"\xE2\x82", false},            // cut short at the end
        {"\xC0\xAF", false},            // overlong
        {"\xE0\x80\xAF", false},        // overlong
        {"\xED\xA0\x80", false},        // surrogate
        {"\xF4\x90\x80\x80", false},    // above U+10FFFF
        {"\xFF", false},
        {"\x80", false},           // a lone continuation byte
        {"ok\xE2\x28\xA1", false}, // a bad continuation byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(selvane::isValidUtf8(c.text), c.valid)
            << juce::String::toHexString(c.text.data(), static_cast<int>(c.text.size()));
}

TEST(Utf8, MakesStringsOnlyOfValidTextWithoutNul)
{
    const std::string euro = "\xE2\x82\xAC 5";
    const auto text = selvane::stringFromUtf8(euro.data(), euro.size());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, juce::String(juce::CharPointer_UTF8("\xE2\x82\xAC 5")));

    EXPECT_EQ(selvane::stringFromUtf8(nullptr, 0), juce::String());
    EXPECT_FALSE(selvane::stringFromUtf8("a\0b", 3).has_value());
    // The last byte of a sequence lies beyond the size given: refused, never read.
    EXPECT_FALSE(selvane::stringFromUtf8(euro.data(), 2).has_value());
}
