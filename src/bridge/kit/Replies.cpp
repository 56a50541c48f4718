#include "bridge/kit/Replies.h"

namespace selvane::web::replies
{
namespace
{

juce::String withStatus(const char* status)
{
    return juce::String("{\"status\" : \"") + status + "\"}";
}

juce::String withStatusAndMessage(const char* status, const juce::String& message)
{
    // The message is written as a JSON string, so quotes and control characters stay text.
    return juce::String("{\"status\" : \"") + status +
           "\", \"message\" : " + juce::JSON::toString(juce::var(message)) + "}";
}

} // namespace

juce::String success()
{
    return withStatus("success");
}

juce::String success(const juce::String& message)
{
    return withStatusAndMessage("success", message);
}

juce::String error()
{
    return withStatus("error");
}

juce::String error(const juce::String& message)
{
    return withStatusAndMessage("error", message);
}

juce::String timeout()
{
    return withStatus("timeout");
}

} // namespace selvane::web::replies
