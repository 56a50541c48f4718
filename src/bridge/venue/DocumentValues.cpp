/*
 * Converts JUCE texts, floats and tree properties into RapidJSON values, and a finished value into
 * a string. Values are built with the caller's allocator, so they can be moved into that caller's
 * document.
 */
#include "bridge/venue/DocumentValues.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

namespace selvane::documents
{

rapidjson::Value text(const juce::String& value, Allocator& allocator)
{
    // Passing the allocator makes RapidJSON copy the bytes; without it the value would only point
    // into the JUCE string, which may be gone before the document is written.
    return rapidjson::Value(value.toRawUTF8(), static_cast<rapidjson::SizeType>(value.getNumBytesAsUTF8()),
                            allocator);
}

rapidjson::Value number(float value)
{
    return rapidjson::Value(std::isfinite(value) ? static_cast<double>(value) : 0.0);
}

void addPropertiesOf(const juce::ValueTree& tree, rapidjson::Value& object, Allocator& allocator)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName(i);
        const auto& value = tree.getProperty(name);
        rapidjson::Value member;
        if (value.isDouble())
        {
            const auto single = static_cast<float>(static_cast<double>(value));
            if (!std::isfinite(single))
                continue;
            member.SetDouble(static_cast<double>(single));
        }
        else if (value.isBool())
            member.SetBool(static_cast<bool>(value));
        else if (value.isInt())
            member.SetInt(static_cast<int>(value));
        else if (value.isString())
            member = text(value.toString(), allocator);
        else
            continue;
        // AddMember moves the value out and appends without looking for an existing member of that
        // name, so names already in the object are not replaced.
        object.AddMember(text(name.toString(), allocator), member, allocator);
    }
}

std::string toCompactJson(const rapidjson::Value& document)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace selvane::documents
