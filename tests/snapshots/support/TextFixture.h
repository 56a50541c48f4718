#pragma once

// Compares a text with a checked-in file in the test data folder, line ends aside. As with the
// model's XML fixtures, SELVANE_UPDATE_FIXTURES=1 writes the actual text into a missing or
// differing fixture (and still fails): review every such file before keeping it.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <string>

namespace selvane::test
{

inline ::testing::AssertionResult matchesTextFixture(const juce::String& text, const std::string& fixtureName)
{
    const auto file = juce::File(SELVANE_TEST_DATA_DIR).getChildFile(juce::String(fixtureName));
    const auto actual = text.replace("\r\n", "\n").trimEnd() + "\n";
    const bool exists = file.existsAsFile();
    const auto expected =
        exists ? file.loadFileAsString().replace("\r\n", "\n").trimEnd() + "\n" : juce::String();
    if (exists && expected == actual)
        return ::testing::AssertionSuccess();

    if (juce::SystemStats::getEnvironmentVariable("SELVANE_UPDATE_FIXTURES", {}) == "1")
        file.replaceWithText(actual, false, false, "\n");

    return ::testing::AssertionFailure()
           << (exists ? "differs from " : "missing fixture ") << file.getFullPathName() << "\nactual:\n"
           << actual << (exists ? "\nexpected:\n" + expected : juce::String());
}

} // namespace selvane::test
