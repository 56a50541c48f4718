#pragma once

// Compares a tree with a checked-in XML file in tests/model/data. Uuids are random, so every
// run of exactly 32 lower-case hexadecimal digits is written as {uuid} on both sides.
// To write the files afresh from the code, run the tests with SELVANE_UPDATE_FIXTURES=1 set,
// then read the new files against the stored format before committing them.

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>

namespace selvane::test
{

inline std::string maskUuids(const std::string& text)
{
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    std::string out;
    std::size_t i = 0;
    while (i < text.size())
    {
        if (!isHex(text[i]))
        {
            out += text[i++];
            continue;
        }
        auto end = i;
        while (end < text.size() && isHex(text[end]))
            ++end;
        const bool bounded = (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))) &&
                             (end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end])));
        out += (end - i == 32 && bounded) ? std::string("{uuid}") : text.substr(i, end - i);
        i = end;
    }
    return out;
}

/** The tree as XML text with "\n" line ends and masked uuids. */
inline std::string maskedXml(const juce::ValueTree& tree)
{
    auto text = tree.toXmlString().replace("\r\n", "\n").toStdString();
    return maskUuids(text);
}

inline ::testing::AssertionResult matchesXmlFixture(const juce::ValueTree& tree, const std::string& fileName)
{
    const auto file = juce::File(SELVANE_TEST_DATA_DIR).getChildFile(fileName);
    const auto actual = maskedXml(tree);

    if (std::getenv("SELVANE_UPDATE_FIXTURES") != nullptr)
    {
        file.getParentDirectory().createDirectory();
        if (!file.replaceWithText(actual, false, false, "\n"))
            return ::testing::AssertionFailure() << "could not write " << file.getFullPathName();
        return ::testing::AssertionSuccess() << "wrote " << file.getFullPathName();
    }

    if (!file.existsAsFile())
        return ::testing::AssertionFailure() << "no fixture " << file.getFullPathName()
                                             << " (run with SELVANE_UPDATE_FIXTURES=1 to write it)";
    const auto expected = file.loadFileAsString().replace("\r\n", "\n").toStdString();
    if (expected == actual)
        return ::testing::AssertionSuccess();

    std::istringstream expectedLines(expected), actualLines(actual);
    std::string e, a;
    for (int line = 1;; ++line)
    {
        const bool moreExpected = static_cast<bool>(std::getline(expectedLines, e));
        const bool moreActual = static_cast<bool>(std::getline(actualLines, a));
        if (!moreExpected && !moreActual)
            break;
        if (!moreExpected || !moreActual || e != a)
            return ::testing::AssertionFailure() << fileName << " differs first at line " << line
                                                 << "\n  expected: " << e << "\n  actual:   " << a;
    }
    return ::testing::AssertionFailure() << fileName << " differs in its line ends";
}

} // namespace selvane::test
