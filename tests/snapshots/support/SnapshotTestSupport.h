#pragma once

// Helpers shared by the snapshot tests: what was logged, snapshot documents made from trees,
// and a tree's full text for comparing live trees before and after a call.

#include "support/LogSince.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <sstream>
#include <string>

namespace selvane::test
{

/** Whether the log holds an ERROR line that ends with `message`. */
inline bool hasErrorLine(const std::string& log, const std::string& message)
{
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("ERROR") && line.ends_with(message))
            return true;
    return false;
}

/** Whether the log holds an ERROR line that contains `part`. */
inline bool hasErrorLineWith(const std::string& log, const std::string& part)
{
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("ERROR") && line.find(part) != std::string::npos)
            return true;
    return false;
}

/** Whether the log holds a line of the level ("WARNING", "ERROR" ...) that contains `part`. */
inline bool hasLineWith(const std::string& log, const std::string& level, const std::string& part)
{
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(level) && line.find(part) != std::string::npos)
            return true;
    return false;
}

/** The tree in JUCE's binary form. */
inline juce::MemoryBlock binaryOf(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return out.getMemoryBlock();
}

/** A snapshot document carrying `base64` as its data. */
inline std::unique_ptr<juce::XmlElement> documentWithData(const juce::String& base64)
{
    auto document = std::make_unique<juce::XmlElement>("snapshotFile");
    document->setAttribute("type", "selvane-snapshot");
    document->setAttribute("version", 1);
    document->setAttribute("name", "test");
    document->createNewChildElement("data")->addTextElement(base64);
    return document;
}

/** A snapshot document carrying the tree. */
inline std::unique_ptr<juce::XmlElement> documentOf(const juce::ValueTree& snapshot)
{
    const auto binary = binaryOf(snapshot);
    return documentWithData(juce::Base64::toBase64(binary.getData(), binary.getSize()));
}

/** Everything a tree holds, as text. */
inline std::string fullText(const juce::ValueTree& tree)
{
    return tree.toXmlString().toStdString();
}

} // namespace selvane::test
