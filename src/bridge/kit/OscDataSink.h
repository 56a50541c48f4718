#pragma once

// Where the OSC settings bridge hands the texts of forwarded OSC messages for the page's OSC
// monitor ("osc-data" events). The web host's OSC data receiver is the one implementation; the
// bridge only holds a reference, so it needs nothing of the web host.

#include <juce_core/juce_core.h>

namespace selvane::web
{

class OscDataSink
{
public:
    virtual ~OscDataSink() = default;
    /** One text for the page: a module id, one space and an OSC address. Message thread. */
    virtual void emitOscData(const juce::String& text) = 0;
};

} // namespace selvane::web
