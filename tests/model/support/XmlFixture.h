#pragma once

// Compares a tree's XML with a checked-in file in the test data folder. Uuid texts (32
// lower-case hexadecimal digits) are masked as {uuid} so that fresh random ids compare equal.
// The XML has one attribute per line, so a fixture reads as the tree's property list.
// Setting SELVANE_UPDATE_FIXTURES=1 writes the actual text into a missing or differing fixture
// (and still fails): review every such file against the tree's definition before keeping it.

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <regex>
#include <string>

namespace selvane::test
{

inline std::string maskUuids(const std::string& text)
{
    static const std::regex uuid{R"(\b[0-9a-f]{32}\b)"};
    return std::regex_replace(text, uuid, "{uuid}");
}

inline std::string fixtureXml(const juce::ValueTree& tree)
{
    const auto xml = tree.createXml();
    if (xml == nullptr)
        return {};
    auto format = juce::XmlElement::TextFormat().withoutHeader();
    format.lineWrapLength = 0;
    format.newLineChars = "\n";
    // Trailing line ends are not compared: a fixture file may end with one.
    return maskUuids(xml->toString(format).trimEnd().toStdString()) + "\n";
}

inline ::testing::AssertionResult matchesXmlFixture(const juce::ValueTree& tree,
                                                    const std::string& fixtureName)
{
    const auto file = juce::File(SELVANE_TEST_DATA_DIR).getChildFile(juce::String(fixtureName));
    const auto actual = fixtureXml(tree);
    const bool exists = file.existsAsFile();
    const auto expected =
        exists ? file.loadFileAsString().replace("\r\n", "\n").trimEnd().toStdString() + "\n" : std::string();
    if (exists && expected == actual)
        return ::testing::AssertionSuccess();

    if (juce::SystemStats::getEnvironmentVariable("SELVANE_UPDATE_FIXTURES", {}) == "1")
        file.replaceWithText(juce::String(actual), false, false, "\n");

    return ::testing::AssertionFailure()
           << (exists ? "differs from " : "missing fixture ") << file.getFullPathName() << "\nactual XML:\n"
           << actual << (exists ? "\nexpected:\n" + expected : std::string());
}

} // namespace selvane::test
