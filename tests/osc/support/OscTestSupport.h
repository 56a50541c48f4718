#pragma once

// Fixtures of the OSC tests: show trees, messages built in memory, a recorder of property
// values, a module open on 127.0.0.1, and the log since a point in a test.

#include "model/immersive/ImmersiveReader.h"
#include "model/show/ChannelsReader.h"
#include "model/venue/VenueReader.h"
#include "osc/module/OSCModule.h"
#include "osc/support/OscWire.h"
#include "support/LogSince.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

/** Adds a source with that name and "oscId" (none: no id) to the collection. */
inline vt::immersive::SourceReader addSource(vt::immersive::SourcesReader sources, const juce::String& name,
                                             std::optional<int> oscId)
{
    vt::dtos::immersive::SourceDto dto;
    dto.name = name;
    dto.oscId = oscId;
    return sources.addSourceFromDto(dto);
}

/** A message built in memory, for handing to a handler directly: handlers are given the
    address apart from the message, so its own address pattern does not matter. */
inline juce::OSCMessage oscMessage(const std::vector<juce::OSCArgument>& args = {})
{
    juce::OSCMessage message(juce::OSCAddressPattern("/any"));
    for (const auto& arg : args)
        message.addArgument(arg);
    return message;
}

/** Short names for the arguments of messages built in memory. */
namespace oscargs
{
inline juce::OSCArgument f(float value)
{
    return juce::OSCArgument(value);
}
inline juce::OSCArgument i(int value)
{
    return juce::OSCArgument(value);
}
inline juce::OSCArgument s(const char* text)
{
    return juce::OSCArgument(juce::String(text));
}
} // namespace oscargs

/** Records every value one property of one tree takes, from construction to destruction. */
class ValueRecorder : public juce::ValueTree::Listener
{
public:
    ValueRecorder(juce::ValueTree treeToWatch, juce::Identifier propertyToWatch)
        : tree(std::move(treeToWatch))
        , property(std::move(propertyToWatch))
    {
        tree.addListener(this);
    }
    ~ValueRecorder() override { tree.removeListener(this); }

    void valueTreePropertyChanged(juce::ValueTree& changed, const juce::Identifier& changedProperty) override
    {
        if (changed == tree && changedProperty == property)
            values.push_back(static_cast<float>(changed[property]));
    }

    std::vector<float> values;

private:
    juce::ValueTree tree;
    juce::Identifier property;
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
