#pragma once

// Requests to the Core (message group 2) and its answers (group 3). A request is an id, a name
// and a JSON text, each written as UTF-8 with a NUL byte; an answer is the request's id and a
// JSON text in the same form.

#include "corelink/connection/Protocol.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace selvane::v2::CoreConnection
{

class ClientToCoreConnection;

/** One request: copied into the table of waiting requests, its callbacks stay in the program. */
struct Request
{
    /** Makes a new id (32 lower-case hexadecimal digits) and takes the current time as `created`. */
    Request(juce::String name, juce::String payload, juce::RelativeTime timeout,
            std::function<void(const juce::String&)> onResponse, std::function<void()> onTimeout);

    juce::String id;
    juce::String name;
    juce::String payload;
    juce::Time created;
    juce::RelativeTime timeout;
    /** The answer's JSON text; may be empty. */
    std::function<void(const juce::String&)> onResponse;
    /** No answer came in time; may be empty. */
    std::function<void()> onTimeout;
};

/** One answer from the Core. */
struct Response
{
    juce::String id;
    juce::String json;

    bool operator==(const Response&) const = default;
};

/** The group-2 payload of a request: id, name and payload, each followed by a NUL byte. */
juce::MemoryBlock encodeRequest(const Request& request);

/** Writes the request as message group 2. False when nothing was written; a request that does
    not reach the Core ends with its time-out. */
bool sendRequest(ClientToCoreConnection& connection, const Request& request);

/** The group-3 payload of an answer (the Core's side). */
juce::MemoryBlock encodeResponse(const Response& response);

/** Reads a group-3 payload: the id, then the JSON text, each up to its NUL or the end of the
    payload; a missing string reads as empty. Nothing, with an ERROR line, when a string is not
    valid UTF-8. */
std::optional<Response> decodeResponse(Payload payload);

/** The first `maxStrings` NUL-terminated strings of a payload in order (the last may end with
    the payload instead); bytes after them are not read. Nothing when one of them is not valid
    UTF-8. */
std::optional<std::vector<juce::String>> readNulTerminatedStrings(Payload payload,
                                                                  std::size_t maxStrings = SIZE_MAX);

/** {"status": "error", "message": <message>} in JUCE's multi-line JSON layout. */
juce::String createErrorJson(const juce::String& message);

} // namespace selvane::v2::CoreConnection
