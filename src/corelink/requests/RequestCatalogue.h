#pragma once

// Every request the program makes of the Core: its name, its JSON payload (a compact object,
// members in a fixed order) and its time-out, and the rules for reading the answers.

#include "corelink/requests/Request.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace selvane::v2::CoreConnection::RequestCatalogue
{

namespace names
{
inline const juce::String manageShows{"manageShows"};
inline const juce::String manageSnapshots{"manageSnapshots"};
inline const juce::String oscSubscribe{"osc/subscribe"};
inline const juce::String oscUnsubscribe{"osc/unsubscribe"};
inline const juce::String oscUnsubscribeAll{"osc/unsubscribeall"};
/** The one-string message that ends the Core's OSC forwarding (no id, no payload). */
inline const juce::String oscForwardingStopAll{"osc/forwarding/stopall"};
} // namespace names

/** What the caller of a pass-through request receives when the Core stays silent. */
inline const juce::String timeoutAnswer{"{\"status\" : \"timeout\"}"};

/** A request before it has callbacks. */
struct Entry
{
    juce::String name;
    juce::String payload;
    juce::RelativeTime timeout;
    /** Whether the request waits for its answer in the table of pending requests. */
    bool expectsAnswer = true;
};

Entry saveShow();                           ///< {"action":"save"}, 15 s
Entry closeShow();                          ///< {"action":"close"}, 5 s
Entry openShow(const juce::String& id);     ///< {"action":"open","id":id}, 5 s
Entry downloadShow(const juce::String& id); ///< {"action":"download","id":id}, 8 s
/** {"action":"upload","data":base64Archive}, 15 s. */
Entry uploadShow(const juce::String& base64Archive);
/** {"action":"load","type":type,"name":name} and "transitionTimeOverride" last when given, 5 s.
    A transition time that is not a finite number is left out (with a WARNING line). */
Entry loadSnapshot(const juce::String& type, const juce::String& name,
                   std::optional<double> transitionTime = std::nullopt);
/** {"action":"createAndStore","type":type,"name":name}, 5 s. */
Entry createAndStoreSnapshot(const juce::String& type, const juce::String& name);
/** {"action":"delete","type":type,"name":name}, 5 s. */
Entry deleteSnapshot(const juce::String& type, const juce::String& name);
/** The page's text as it is; 5 s; no table entry, its answer is ignored. */
Entry oscSubscribe(const juce::String& text);
Entry oscUnsubscribe(const juce::String& text);
Entry oscUnsubscribeAll(); ///< empty payload

/** A request of the entry with its callbacks (both may be empty). */
Request makeRequest(const Entry& entry, std::function<void(const juce::String&)> onResponse = {},
                    std::function<void()> onTimeout = {});

/** The rule for the answers to save and close: a JSON object whose "status" is "success". Any
    other text (not JSON, not an object, another status, empty) is a failure. */
bool isSuccessAnswer(const juce::String& answer);

/** The group-2 payload that ends the Core's OSC forwarding: "osc/forwarding/stopall" and a NUL. */
juce::MemoryBlock oscForwardingStopAllPayload();

} // namespace selvane::v2::CoreConnection::RequestCatalogue
