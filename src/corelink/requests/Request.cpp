/*
 * Creates requests and converts requests and answers to and from payload bytes. Both directions
 * use strings in a fixed order, each closed by a NUL, so the writers and the reader must agree on
 * that order. A request goes out as the bytes of encodeRequest. An answer comes back through
 * readNulTerminatedStrings, and the id at its front is what ties it to the request that waits for
 * it.
 */
#include "corelink/requests/Request.h"

#include "corelink/connection/ClientToCoreConnection.h"

#include "common/log/Log.h"
#include "common/text/Utf8.h"

#include <algorithm>

namespace selvane::v2::CoreConnection
{

namespace
{
// Only a starting capacity: the stream grows when a payload is longer.
constexpr std::size_t initialStreamSize = 256;
}

Request::Request(juce::String name_, juce::String payload_, juce::RelativeTime timeout_,
                 std::function<void(const juce::String&)> onResponse_, std::function<void()> onTimeout_)
    : id(juce::Uuid().toString())
    , name(std::move(name_))
    , payload(std::move(payload_))
    , created(juce::Time::getCurrentTime())
    , timeout(timeout_)
    , onResponse(std::move(onResponse_))
    , onTimeout(std::move(onTimeout_))
{
}

juce::MemoryBlock encodeRequest(const Request& request)
{
    juce::MemoryOutputStream stream(initialStreamSize);
    stream.writeString(request.id);
    stream.writeString(request.name);
    stream.writeString(request.payload);
    return stream.getMemoryBlock();
}

bool sendRequest(ClientToCoreConnection& connection, const Request& request)
{
    return connection.sendMessage(toUint(MessageGroup::request), encodeRequest(request));
}

juce::MemoryBlock encodeResponse(const Response& response)
{
    juce::MemoryOutputStream stream(initialStreamSize);
    stream.writeString(response.id);
    stream.writeString(response.json);
    return stream.getMemoryBlock();
}

std::optional<std::vector<juce::String>> readNulTerminatedStrings(Payload payload, std::size_t maxStrings)
{
    std::vector<juce::String> strings;
    auto rest = payload;
    while (!rest.empty() && strings.size() < maxStrings)
    {
        // Without a NUL, find returns the end, so the string is all that is left.
        const auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
        const auto length = static_cast<std::size_t>(end - rest.begin());
        auto text = stringFromUtf8(rest.data(), length);
        if (!text)
            return std::nullopt;
        strings.push_back(std::move(*text));
        // Steps over the string and its NUL. For a last string "ab" without a NUL, min(3, 2)
        // leaves an empty rest and the loop ends instead of running past the payload.
        rest = rest.subspan(std::min(length + 1, rest.size()));
    }
    return strings;
}

std::optional<Response> decodeResponse(Payload payload)
{
    const auto strings = readNulTerminatedStrings(payload, 2);
    if (!strings)
    {
        LOG_ERROR("Refused a response of {} bytes from the Core: its text is not valid UTF-8",
                  payload.size());
        return std::nullopt;
    }
    Response response;
    if (!strings->empty())
        response.id = (*strings)[0];
    if (strings->size() > 1)
        response.json = (*strings)[1];
    return response;
}

juce::String createErrorJson(const juce::String& message)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("status", "error");
    object->setProperty("message", message);
    // The var counts references and deletes the object with the last one, so the unique_ptr has to
    // let go of it here.
    return juce::JSON::toString(juce::var(object.release()), false, 15);
}

} // namespace selvane::v2::CoreConnection
