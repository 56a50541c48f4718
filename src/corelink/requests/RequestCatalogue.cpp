/*
 * Builds the entries for show, snapshot and OSC requests, and reads the status out of an answer.
 * The show and snapshot builders write their JSON with writeObject and hand it to manageShows or
 * manageSnapshots, which add the name and mark the entry as one that expects an answer. The OSC
 * builders carry their text unchanged and expect none. makeRequest then joins an entry with its
 * callbacks.
 */
#include "corelink/requests/RequestCatalogue.h"

#include "common/log/Log.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace selvane::v2::CoreConnection::RequestCatalogue
{

namespace
{

const juce::RelativeTime fiveSeconds = juce::RelativeTime::seconds(5.0);

/** Writes a compact object of string members, and optionally one number member last. */
juce::String writeObject(std::initializer_list<std::pair<const char*, juce::String>> members,
                         const char* numberName = nullptr, double number = 0.0)
{
    rapidjson::StringBuffer buffer;
    // The writer escapes quotes, backslashes and control characters, so a name that contains them
    // still gives valid JSON.
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, value] : members)
    {
        writer.Key(key);
        // The length is in bytes, not characters: "é" is one character but two bytes, and a
        // character count would cut the text short.
        writer.String(value.toRawUTF8(), static_cast<rapidjson::SizeType>(value.getNumBytesAsUTF8()));
    }
    // The name decides whether there is a number, so a value of 0.0 is still written.
    if (numberName != nullptr)
    {
        writer.Key(numberName);
        // The writer refuses NaN and infinity and would leave the key without a value;
        // loadSnapshot removes them before it calls.
        writer.Double(number);
    }
    writer.EndObject();
    return juce::String::fromUTF8(buffer.GetString(), static_cast<int>(buffer.GetSize()));
}

Entry manageShows(juce::String payload, juce::RelativeTime timeout)
{
    return {names::manageShows, std::move(payload), timeout, true};
}

Entry manageSnapshots(juce::String payload)
{
    return {names::manageSnapshots, std::move(payload), fiveSeconds, true};
}

} // namespace

Entry saveShow()
{
    return manageShows(writeObject({{"action", "save"}}), juce::RelativeTime::seconds(15.0));
}

Entry closeShow()
{
    return manageShows(writeObject({{"action", "close"}}), fiveSeconds);
}

Entry openShow(const juce::String& id)
{
    return manageShows(writeObject({{"action", "open"}, {"id", id}}), fiveSeconds);
}

Entry downloadShow(const juce::String& id)
{
    return manageShows(writeObject({{"action", "download"}, {"id", id}}), juce::RelativeTime::seconds(8.0));
}

Entry uploadShow(const juce::String& base64Archive)
{
    return manageShows(writeObject({{"action", "upload"}, {"data", base64Archive}}),
                       juce::RelativeTime::seconds(15.0));
}

Entry loadSnapshot(const juce::String& type, const juce::String& name, std::optional<double> transitionTime)
{
    if (transitionTime && !std::isfinite(*transitionTime))
    {
        LOG_WARNING("Snapshot \"{}\" of \"{}\" is loaded without its transition time, which is not a number",
                    name, type);
        transitionTime.reset();
    }
    if (!transitionTime)
        return manageSnapshots(writeObject({{"action", "load"}, {"type", type}, {"name", name}}));
    return manageSnapshots(writeObject({{"action", "load"}, {"type", type}, {"name", name}},
                                       "transitionTimeOverride", *transitionTime));
}

Entry createAndStoreSnapshot(const juce::String& type, const juce::String& name)
{
    return manageSnapshots(writeObject({{"action", "createAndStore"}, {"type", type}, {"name", name}}));
}

Entry deleteSnapshot(const juce::String& type, const juce::String& name)
{
    return manageSnapshots(writeObject({{"action", "delete"}, {"type", type}, {"name", name}}));
}

Entry oscSubscribe(const juce::String& text)
{
    return {names::oscSubscribe, text, fiveSeconds, false};
}

Entry oscUnsubscribe(const juce::String& text)
{
    return {names::oscUnsubscribe, text, fiveSeconds, false};
}

Entry oscUnsubscribeAll()
{
    return {names::oscUnsubscribeAll, {}, fiveSeconds, false};
}

// Copies the entry's fields, so one entry can serve several requests, each with an id of its own.
// expectsAnswer is not carried over: whoever sends the request must read it from the entry.
Request makeRequest(const Entry& entry, std::function<void(const juce::String&)> onResponse,
                    std::function<void()> onTimeout)
{
    return Request(entry.name, entry.payload, entry.timeout, std::move(onResponse), std::move(onTimeout));
}

bool isSuccessAnswer(const juce::String& answer)
{
    // The iterative parser: an answer nested deeply cannot exhaust the stack.
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(answer.toRawUTF8(), answer.getNumBytesAsUTF8());
    if (document.HasParseError() || !document.IsObject())
        return false;
    const auto status = document.FindMember("status");
    // The type is tested before GetString, which needs a string value. The comparison is exact, so
    // "Success" or a status of true counts as a failure.
    return status != document.MemberEnd() && status->value.IsString() &&
           std::string_view(status->value.GetString(), status->value.GetStringLength()) == "success";
}

juce::MemoryBlock oscForwardingStopAllPayload()
{
    juce::MemoryOutputStream stream;
    // writeString adds the NUL: 22 characters and one zero byte make 23 bytes.
    stream.writeString(names::oscForwardingStopAll);
    return stream.getMemoryBlock();
}

} // namespace selvane::v2::CoreConnection::RequestCatalogue
