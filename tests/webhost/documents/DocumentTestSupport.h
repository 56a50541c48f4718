#pragma once

// The documents in tests: their text as the page receives it, and golden texts checked in under
// tests/webhost/data.

#include "bridge/kit/Json.h"

#include <juce_core/juce_core.h>

#include <rapidjson/document.h>

#include <optional>
#include <string>

namespace selvane::test
{

/** The body the page would receive, or nothing when the writer refused the document. */
inline std::optional<std::string> servedText(const rapidjson::Value& document)
{
    const auto resource = web::toCheckedJsonResource(document);
    if (!resource)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(resource->data.data()), resource->data.size());
}

/** A checked-in text of tests/webhost/data without its final line break. */
inline std::string goldenText(const juce::String& name)
{
    return juce::File(SELVANE_TEST_DATA_DIR).getChildFile(name).loadFileAsString().trimEnd().toStdString();
}

} // namespace selvane::test
