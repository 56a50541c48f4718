#include "bridge/venue/VenueModelRecord.h"

#include <rapidjson/document.h>

namespace selvane
{

namespace
{
const juce::Identifier uuidKey{"uuid"};
const juce::Identifier typeKey{"type"};
const juce::Identifier dataKey{"data"};
const juce::Identifier fileNameKey{"fileName"};

/** A member as text: a string as it is, a number or boolean in the text form JUCE gives it,
    anything else (missing, null, object, array) the empty text. */
juce::String memberText(const rapidjson::Value& object, const char* name)
{
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd())
        return {};
    const auto& value = member->value;
    if (value.IsString())
        return juce::String::fromUTF8(value.GetString(), static_cast<int>(value.GetStringLength()));
    if (value.IsBool())
        return juce::var(value.GetBool()).toString();
    if (value.IsInt64())
        return juce::String(static_cast<juce::int64>(value.GetInt64()));
    if (value.IsNumber())
        return juce::var(value.GetDouble()).toString();
    return {};
}
} // namespace

juce::String VenueModelRecord::toJson() const
{
    auto object = juce::DynamicObject::Ptr(new juce::DynamicObject());
    object->setProperty(uuidKey, uuid);
    object->setProperty(typeKey, type);
    object->setProperty(dataKey, data);
    object->setProperty(fileNameKey, fileName);
    return juce::JSON::toString(juce::var(object.get()), true, 15);
}

VenueModelRecord VenueModelRecord::fromJson(const juce::String& json)
{
    // Read with RapidJSON's iterative parser rather than JUCE's recursive one: the text may come
    // from a file or the Core, and deep nesting must not use up the stack.
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(json.toRawUTF8(), json.getNumBytesAsUTF8());
    if (document.HasParseError() || !document.IsObject())
        return {};
    return {memberText(document, "uuid"), memberText(document, "type"), memberText(document, "data"),
            memberText(document, "fileName")};
}

} // namespace selvane
