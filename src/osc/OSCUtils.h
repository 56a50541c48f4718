#pragma once

// Address and argument helpers shared by the handlers. Everything here runs on OSC receiver
// threads and reads only the message it is given.

#include "common/queues/LockedQueue.h"
#include "osc/Action.h"
#include "osc/Handler.h"

#include <juce_osc/juce_osc.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selvane::osc
{

/** Takes the first segment off an address: "/selvane/input/3" gives "/selvane" and leaves
    "/input/3"; an empty address gives an empty segment. A segment keeps its leading "/".
    The address must be empty or begin with "/" (a contract check: addresses come from the
    receiver, which only delivers such addresses, or from this function). */
std::string_view popFirstSegment(std::string_view& address);

/** The channel or source named by a segment ("/3", "/Kick"): a number when its text begins
    with a decimal digit, read from the leading digits ("/3abc" is 3, "/007" is 7), else the
    whole text as a name ("/-1" is the name "-1"). Empty when the digits lie beyond the range
    of int: such a number names nothing. */
std::optional<Target> parseTargetSegment(std::string_view segment);

/** The numeric arguments in message order: float32 as it is, int32 converted to float. Other
    types and non-finite floats are left out. */
std::vector<float> collectNumbers(const juce::OSCMessage& message);

/** The value truncated toward zero, or empty when it is not finite or lies beyond int. */
std::optional<int> truncateToInt(float value);

/** The message's address pattern as UTF-8 text. */
std::string addressText(const juce::OSCMessage& message);

/** The most actions one timer tick applies from one queue. A flood of packets thus holds the
    message thread for a bounded time per tick; the rest waits for the next tick. */
inline constexpr std::size_t maxActionsPerTick = 4096;

/** The capacity of the action queues: when the message thread falls that far behind, the
    oldest actions are dropped (see LockedQueue), so a flood costs bounded memory. */
inline constexpr std::size_t actionQueueCapacity = 65536;

/** Hands queued actions to the processor, one take at a time, until the queue is empty or
    `maxActions` have been applied; actions pushed meanwhile are applied too. Returns how many
    were applied. Message thread only. */
std::size_t drainActions(LockedQueue<Action>& queue, ActionProcessor& processor,
                         std::size_t maxActions = maxActionsPerTick);

} // namespace selvane::osc
