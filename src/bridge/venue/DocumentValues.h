#pragma once

// Small pieces of the venue documents: texts, single-precision numbers and a tree's properties as
// RapidJSON values. A number that is not finite never reaches RapidJSON's writer (it would stop
// part-way): such a number is written as 0, or its member left out.

#include <juce_data_structures/juce_data_structures.h>

#include <rapidjson/document.h>

#include <string>

namespace selvane::documents
{

using Allocator = rapidjson::Document::AllocatorType;

/** A copy of the text in UTF-8. */
rapidjson::Value text(const juce::String& value, Allocator& allocator);

/** The single-precision value widened to double; 0 when it is not finite. */
rapidjson::Value number(float value);

/** Adds one member per property of the tree, in the tree's order and named as the property: a
    floating-point value as a single-precision number, an int as an integer, a text, a boolean.
    Other values (void, 64-bit integers, objects, arrays, binary data, methods) and numbers that
    are not finite in single precision add no member. */
void addPropertiesOf(const juce::ValueTree& tree, rapidjson::Value& object, Allocator& allocator);

/** The document written compactly. */
std::string toCompactJson(const rapidjson::Value& document);

} // namespace selvane::documents
