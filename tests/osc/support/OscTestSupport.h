#pragma once

// Fixtures of the OSC tests: show trees, a module open on 127.0.0.1, and the log since a
// point in a test.

#include "common/log/LoggerSingleton.h"
#include "model/immersive/ImmersiveReader.h"
#include "model/show/ChannelsReader.h"
#include "model/venue/VenueReader.h"
#include "osc/module/OSCModule.h"
#include "osc/support/OscWire.h"
#include "support/LogSince.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace selvane::test
{

/** The trees OSC control writes to: 8 input and 4 output channels, an immersive tree without
    sources and a default venue. */
struct ShowTrees
{
    vt::ChannelsReader channels{vt::createDefaultChannelsTree(8, 4)};
    vt::ImmersiveReader immersive;
    vt::VenueReader venue;

    /** Deep copies, for comparing before and after. */
    struct Copy
    {
        juce::ValueTree channels, immersive, venue;
    };
    Copy copy() const
    {
        return {channels.getValueTree().createCopy(), immersive.getValueTree().createCopy(),
                venue.getValueTree().createCopy()};
    }
    bool equals(const Copy& before) const
    {
        return channels.getValueTree().isEquivalentTo(before.channels) &&
               immersive.getValueTree().isEquivalentTo(before.immersive) &&
               venue.getValueTree().isEquivalentTo(before.venue);
    }
};

inline bool isIdle(const OSCModule& module)
{
    return std::holds_alternative<OSCModule::Idle>(module.getStatus());
}

inline bool isConnected(const OSCModule& module)
{
    return std::holds_alternative<OSCModule::Connected>(module.getStatus());
}

inline bool isPortOpenError(const OSCModule& module)
{
    return std::holds_alternative<OSCModule::PortOpenError>(module.getStatus());
}

/** Binds the module to 127.0.0.1 on a free port, waits until it is open and returns the port
    (-1 when it did not open). */
inline int openOnLoopback(OSCModule& module)
{
    module.setBindAddress("127.0.0.1");
    const auto port = oscwire::freePort();
    module.setPort(port);
    if (!pumpUntil([&] { return isIdle(module); }))
    {
        ADD_FAILURE() << "the module did not open port " << port;
        return -1;
    }
    return port;
}

} // namespace selvane::test
