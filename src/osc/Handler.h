#pragma once

// The two interfaces of OSC control: a Handler parses messages on an OSC receiver thread, an
// ActionProcessor applies actions to the show's trees on the message thread.

#include "osc/Action.h"

#include <juce_osc/juce_osc.h>

#include <string_view>

namespace selvane::osc
{

struct Handler
{
    virtual ~Handler() = default;

    /** Called on the receiver thread with the message's address pattern as text (or the rest
        of it below a parent handler). True consumes the message: the input asks no later
        handler. A handler only parses and queues here; it never touches a show tree. */
    virtual bool handle(std::string_view address, const juce::OSCMessage& message) = 0;
};

struct ActionProcessor
{
    virtual ~ActionProcessor() = default;

    /** Applies one action to the show's trees. Message thread only. */
    virtual void process(const Action& action) = 0;
};

} // namespace selvane::osc
