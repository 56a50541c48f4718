/*
 * Turns JUCE texts and floats into RapidJSON values, and finished documents into text or bytes for
 * the page. The checked variant also asks the writer whether the whole document came out.
 */
#include "bridge/kit/Json.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstring>

namespace selvane::web
{
namespace
{

rapidjson::StringBuffer write(const rapidjson::Value& document)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return buffer;
}

} // namespace

rapidjson::Value jsonText(const juce::String& text, JsonAllocator& allocator)
{
    // Given an allocator, RapidJSON copies the bytes, so the pointer need not outlive this call.
    // The length counts bytes, not characters.
    return rapidjson::Value(text.toRawUTF8(), static_cast<rapidjson::SizeType>(text.getNumBytesAsUTF8()),
                            allocator);
}

rapidjson::Value jsonNumber(float value)
{
    // RapidJSON's writer by default refuses NaN and infinity, which would stop the document at
    // this number.
    return rapidjson::Value(std::isfinite(value) ? static_cast<double>(value) : 0.0);
}

juce::String toJsonText(const rapidjson::Value& document)
{
    const auto buffer = write(document);
    return juce::String::fromUTF8(buffer.GetString(), static_cast<int>(buffer.GetSize()));
}

Resource toJsonResource(const rapidjson::Value& document)
{
    const auto buffer = write(document);
    Resource resource;
    resource.data.resize(buffer.GetSize());
    std::memcpy(resource.data.data(), buffer.GetString(), buffer.GetSize());
    resource.mimeType = "application/json";
    return resource;
}

std::optional<Resource> toCheckedJsonResource(const rapidjson::Value& document)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // Accept gives false as soon as one value cannot be written; IsComplete holds only once the
    // root value is closed.
    if (!document.Accept(writer) || !writer.IsComplete())
        return std::nullopt;
    Resource resource;
    resource.data.resize(buffer.GetSize());
    std::memcpy(resource.data.data(), buffer.GetString(), buffer.GetSize());
    resource.mimeType = "application/json";
    return resource;
}

} // namespace selvane::web
