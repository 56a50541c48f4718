#pragma once

// Building the page's state documents with RapidJSON: texts copied in as UTF-8, numbers read
// from 32-bit float properties written as that float widened to double (0.1 becomes
// 0.10000000149011612, -96 becomes -96.0), and documents written compactly.

#include "bridge/kit/WebOptions.h"

#include <juce_core/juce_core.h>

#include <rapidjson/document.h>

#include <optional>

namespace selvane::web
{

using JsonAllocator = rapidjson::Document::AllocatorType;

/** The text copied into the document. */
rapidjson::Value jsonText(const juce::String& text, JsonAllocator& allocator);

/** The float widened to double; a value that is not finite (never stored) is written as 0. */
rapidjson::Value jsonNumber(float value);

/** The document on one line, as UTF-8. */
juce::String toJsonText(const rapidjson::Value& document);

/** The document as the page fetches it: compact, "application/json". */
Resource toJsonResource(const rapidjson::Value& document);

/** As toJsonResource, or nothing when the writer stops part-way (a number that is not finite):
    a document cut short must never reach the page as if it were whole. */
std::optional<Resource> toCheckedJsonResource(const rapidjson::Value& document);

} // namespace selvane::web
