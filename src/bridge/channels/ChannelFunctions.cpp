/*
 * Registers the native functions with which the page changes channels, EQ bands and direct inputs.
 * Strip functions come from a table of rows: addStrip makes a function of each row, and a call
 * runs through runStripRow, which checks the arguments, finds the channel and, if needed, the
 * band, then runs the row's write. Direct-input functions find their collection through
 * directInputsOf instead. The handlers hold a reference to the bridge and ask it for its readers
 * at each call, so the bridge must outlive them.
 */
#include "bridge/channels/ChannelFunctions.h"

#include "bridge/channels/ChannelCollections.h"
#include "bridge/channels/ChannelsInterface.h"
#include "bridge/kit/Arguments.h"

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace selvane
{
namespace
{

using Arguments = juce::Array<juce::var>;
using Value = std::variant<int, float, bool, juce::String>;

// The type a row expects for its value. It ties two places together: readValue picks the argument
// reader by it, and the row's write must unpack the matching alternative of Value, so number goes
// with asFloat, integer with asInt, boolean with asBool and text with asText.
enum class Kind
{
    integer,
    number,
    boolean,
    text,
};

// Gives the argument as the alternative of Value that belongs to the kind, or nothing when the
// argument reader yields none. The row's write can then unpack it without testing the type again.
std::optional<Value> readValue(const Arguments& arguments, int index, Kind kind)
{
    // There is no default label, so compilers can warn when a new Kind has no case; until it gets
    // one, its values come out empty and its functions change nothing.
    switch (kind)
    {
    case Kind::integer:
        if (const auto value = web::intArgument(arguments, index))
            return Value{*value};
        break;
    case Kind::number:
        if (const auto value = web::floatArgument(arguments, index))
            return Value{*value};
        break;
    case Kind::boolean:
        if (const auto value = web::boolArgument(arguments, index))
            return Value{*value};
        break;
    case Kind::text:
        if (const auto value = web::textArgument(arguments, index))
            return Value{*value};
        break;
    }
    return std::nullopt;
}

/** The channel at the position, when there is one. */
template <typename Channels>
std::optional<typename Channels::Item> channelAt(const Channels& channels, int position)
{
    // Positions run from 0 to size() - 1: with 4 channels, 3 passes while 4 and -1 give nothing.
    // An empty collection, as when no show is bound, refuses every position.
    if (!juce::isPositiveAndBelow(position, channels.size()))
        return std::nullopt;
    // Returned by value: the item is a view of the channel's tree, so a write through the copy
    // still reaches the show.
    return channels[position];
}

/** One function of a strip: the name's end after "setInput"/"setOutput", whether it addresses an
    EQ band (then it takes channel, band, value), the kind of its value and the write. */
template <typename Channel>
struct StripRow
{
    // Only the pointer is kept, so the text must outlive the row; the table passes literals.
    const char* suffix;
    // Tells which of the two writes below is filled. The other one is empty and must not be
    // called.
    bool addressesBand;
    Kind kind;
    std::function<void(Channel&, const Value&)> writeChannel;
    std::function<void(vt::EqBandReader&, const Value&)> writeBand;
};

// Makes a row for a property of the channel itself or of its equaliser or dynamics; writeBand
// stays empty.
template <typename Channel>
StripRow<Channel> channelRow(const char* suffix, Kind kind, std::function<void(Channel&, const Value&)> write)
{
    return {suffix, false, kind, std::move(write), {}};
}

// Makes a row for a property of one EQ band; writeChannel stays empty. Channel appears in no
// parameter, so it cannot be deduced and the table has to name it.
template <typename Channel>
StripRow<Channel> bandRow(const char* suffix, Kind kind,
                          std::function<void(vt::EqBandReader&, const Value&)> write)
{
    return {suffix, true, kind, {}, std::move(write)};
}

// This and the three functions below use std::get, which throws std::bad_variant_access when the
// Value holds another type. A row's Kind and the function its write calls therefore have to change
// together.
float asFloat(const Value& value)
{
    return std::get<float>(value);
}
bool asBool(const Value& value)
{
    return std::get<bool>(value);
}
int asInt(const Value& value)
{
    return std::get<int>(value);
}
// The reference points into the Value and is good only while that Value lives; the writes use it
// within the call.
const juce::String& asText(const Value& value)
{
    return std::get<juce::String>(value);
}

/** The 27 functions of one strip, in registration order. */
template <typename Channel>
std::vector<StripRow<Channel>> stripRows()
{
    using C = Channel;
    // Both strips share this table, so a setter used here must exist on input and output channels
    // alike. A suffix is part of the name the page calls: "EqBandGain" becomes setInputEqBandGain
    // and setOutputEqBandGain, so changing one changes two functions.
    return {
        channelRow<C>("EqOutputGain", Kind::number,
                      [](C& c, const Value& v) { c.getEq().setGain(asFloat(v), nullptr); }),
        bandRow<C>("EqBandEnabled", Kind::boolean,
                   [](auto& b, const Value& v) { b.setEnabled(asBool(v), nullptr); }),
        bandRow<C>("EqBandType", Kind::integer,
                   [](auto& b, const Value& v) { b.setFilterType(asInt(v), nullptr); }),
        bandRow<C>("EqBandGain", Kind::number,
                   [](auto& b, const Value& v) { b.setGain(asFloat(v), nullptr); }),
        bandRow<C>("EqBandFrequency", Kind::number,
                   [](auto& b, const Value& v) { b.setFrequency(asFloat(v), nullptr); }),
        bandRow<C>("EqBandQ", Kind::number, [](auto& b, const Value& v) { b.setQ(asFloat(v), nullptr); }),
        channelRow<C>("DynamicsMakeupGain", Kind::number,
                      [](C& c, const Value& v) { c.getDynamics().setMakeup(asFloat(v), nullptr); }),
        channelRow<C>("CompressorEnabled", Kind::boolean,
                      [](C& c, const Value& v)
                      { c.getDynamics().getCompressor().setEnabled(asBool(v), nullptr); }),
        channelRow<C>("CompressorAttack", Kind::number,
                      [](C& c, const Value& v)
                      { c.getDynamics().getCompressor().setAttack(asFloat(v), nullptr); }),
        channelRow<C>("CompressorRelease", Kind::number,
                      [](C& c, const Value& v)
                      { c.getDynamics().getCompressor().setRelease(asFloat(v), nullptr); }),
        channelRow<C>("CompressorKnee", Kind::number,
                      [](C& c, const Value& v)
                      { c.getDynamics().getCompressor().setKnee(asFloat(v), nullptr); }),
        channelRow<C>("CompressorRatio", Kind::number,
                      [](C& c, const Value& v)
                      { c.getDynamics().getCompressor().setRatio(asFloat(v), nullptr); }),
        channelRow<C>("CompressorThreshold", Kind::number,
                      [](C& c, const Value& v)
                      { c.getDynamics().getCompressor().setThreshold(asFloat(v), nullptr); }),
        channelRow<C>("ExpanderEnabled", Kind::boolean,
                      [](C& c, const Value& v)
                      { c.getDynamics().getExpander().setEnabled(asBool(v), nullptr); }),
        channelRow<C>("ExpanderKnee", Kind::number,
                      [](C& c, const Value& v)
                      { c.getDynamics().getExpander().setKnee(asFloat(v), nullptr); }),
        channelRow<C>("ExpanderRatio", Kind::number,
                      [](C& c, const Value& v)
                      { c.getDynamics().getExpander().setRatio(asFloat(v), nullptr); }),
        channelRow<C>("ExpanderThreshold", Kind::number,
                      [](C& c, const Value& v)
                      { c.getDynamics().getExpander().setThreshold(asFloat(v), nullptr); }),
        channelRow<C>("ExpanderAttack", Kind::number,
                      [](C& c, const Value& v)
                      { c.getDynamics().getExpander().setAttack(asFloat(v), nullptr); }),
        channelRow<C>("ExpanderRelease", Kind::number,
                      [](C& c, const Value& v)
                      { c.getDynamics().getExpander().setRelease(asFloat(v), nullptr); }),
        channelRow<C>("Delay", Kind::number, [](C& c, const Value& v) { c.setDelay(asFloat(v), nullptr); }),
        channelRow<C>("Hardware", Kind::integer,
                      [](C& c, const Value& v) { c.setHwChannel(asInt(v), nullptr); }),
        channelRow<C>("Polarisation", Kind::boolean,
                      [](C& c, const Value& v) { c.setPolarisationFlip(asBool(v), nullptr); }),
        channelRow<C>("Colour", Kind::text, [](C& c, const Value& v) { c.setColour(asText(v), nullptr); }),
        channelRow<C>("Solo", Kind::boolean, [](C& c, const Value& v) { c.setSolo(asBool(v), nullptr); }),
        channelRow<C>("Mute", Kind::boolean, [](C& c, const Value& v) { c.setMute(asBool(v), nullptr); }),
        channelRow<C>("Gain", Kind::number, [](C& c, const Value& v) { c.setGain(asFloat(v), nullptr); }),
        channelRow<C>("Name", Kind::text, [](C& c, const Value& v) { c.setName(asText(v), nullptr); }),
    };
}

/** Runs one strip function: channel position, [band position,] value, exactly. */
template <typename Channels>
void runStripRow(const Channels& channels, const StripRow<typename Channels::Item>& row,
                 const Arguments& arguments)
{
    // The value comes last. A call of setInputEqBandQ with (2, 0, 0.7) has valueIndex 2 and needs
    // 3 arguments; setInputGain with (2, -6) has valueIndex 1 and needs 2.
    const auto valueIndex = row.addressesBand ? 2 : 1;
    if (arguments.size() != valueIndex + 1)
        return;
    const auto position = web::intArgument(arguments, 0);
    const auto value = readValue(arguments, valueIndex, row.kind);
    // This tests whether the arguments could be read, not what they hold, so position 0 and the
    // value false both pass.
    if (!position || !value)
        return;
    auto channel = channelAt(channels, *position);
    if (!channel)
        return;
    // The return in this branch is needed: a channel row has no band position, and its empty
    // writeBand would throw std::bad_function_call if it were called.
    if (!row.addressesBand)
    {
        row.writeChannel(*channel, *value);
        return;
    }
    const auto bandPosition = web::intArgument(arguments, 1);
    const auto bands = findEqBands(channel->getEq());
    // The order of the tests matters: bandPosition and bands must be known to hold something
    // before they are dereferenced for the range check.
    if (!bandPosition || !bands || !juce::isPositiveAndBelow(*bandPosition, bands->size()))
        return;
    // writeBand takes a non-const reference, so the band gets a variable of its own.
    auto band = (*bands)[*bandPosition];
    row.writeBand(band, *value);
}

// Adds the table's functions for one side. Channels is deduced from the return type of the member
// function passed in, and its Item then selects the channel type of the table.
template <typename Channels>
web::Options addStrip(web::Options options, const juce::String& side, ChannelsInterface& bridge,
                      Channels& (ChannelsInterface::*channels)())
{
    // withNativeFunction returns the extended options, so the result is assigned back at each turn
    // or the function would be lost. The row is captured by copy because the table is a temporary
    // that ends with the loop. The member function is called only when the page calls, so the
    // write goes to the show bound at that time.
    for (const auto& row : stripRows<typename Channels::Item>())
        options = options.withNativeFunction(
            juce::Identifier("set" + side + row.suffix),
            [&bridge, channels, row](const Arguments& arguments, web::NativeFunctionCompletion)
            { runStripRow((bridge.*channels)(), row, arguments); });
    return options;
}

/** The direct inputs of the output channel named by argument 0, when both exist. */
std::optional<vt::DirectInputsReader> directInputsOf(ChannelsInterface& bridge, const Arguments& arguments)
{
    // The callers check the number of arguments first, as it differs between them.
    const auto position = web::intArgument(arguments, 0);
    if (!position)
        return std::nullopt;
    const auto channel = channelAt(bridge.getOutputChannelsReader(), *position);
    // A missing channel and a channel without the collection look the same to the caller: both
    // give nothing.
    return channel ? findDirectInputs(*channel) : std::nullopt;
}

/** Sets a value of the direct input named by output channel and input channel. */
web::NativeFunction directInputSetter(ChannelsInterface& bridge,
                                      void (vt::DirectInputReader::*set)(float, juce::UndoManager*))
{
    // One handler serves gain and delay, since the two setters share a signature and differ only
    // in the member pointer captured here.
    return [&bridge, set](const Arguments& arguments, web::NativeFunctionCompletion)
    {
        // The arguments are output channel position, input channel and value: (1, 4, -3) given to
        // the gain function sets -3 on the direct input for input channel 4 of the second output
        // channel.
        if (arguments.size() != 3)
            return;
        const auto inputChannel = web::intArgument(arguments, 1);
        const auto value = web::floatArgument(arguments, 2);
        const auto directInputs = directInputsOf(bridge, arguments);
        if (!inputChannel || !value || !directInputs)
            return;
        // The input channel is a key to search by, not a position, so it needs no range check;
        // when the search finds nothing, nothing is written.
        if (auto directInput = directInputs->findDirectInput(*inputChannel))
            ((*directInput).*set)(*value, nullptr);
    };
}

// Writes only to channels whose solo is set, so a strip without any solo is left untouched.
template <typename Channels>
void releaseSolos(const Channels& channels)
{
    for (auto channel : channels)
        if (channel.getSolo())
            channel.setSolo(false, nullptr);
}

} // namespace

web::Options addChannelFunctions(const web::Options& initialOptions, ChannelsInterface& bridge)
{
    // The options pass through both strips in turn, which gives 54 functions; the six chained
    // below bring them to sixty.
    auto options = addStrip(initialOptions, "Input", bridge, &ChannelsInterface::getInputChannelsReader);
    options = addStrip(options, "Output", bridge, &ChannelsInterface::getOutputChannelsReader);

    return options
        .withNativeFunction("addOutputChannelDirectInput",
                            [&bridge](const Arguments& arguments, web::NativeFunctionCompletion)
                            {
                                if (arguments.size() != 2)
                                    return;
                                const auto inputChannel = web::intArgument(arguments, 1);
                                auto directInputs = directInputsOf(bridge, arguments);
                                // The collection must already be there: for an output channel
                                // without one, none is created and the call does nothing.
                                if (inputChannel && directInputs)
                                    directInputs->addDirectInput(*inputChannel);
                            })
        .withNativeFunction("setOutputChannelDirectInputGain",
                            directInputSetter(bridge, &vt::DirectInputReader::setGain))
        .withNativeFunction("setOutputChannelDirectInputDelay",
                            directInputSetter(bridge, &vt::DirectInputReader::setDelay))
        .withNativeFunction("removeOutputChannelDirectInput",
                            [&bridge](const Arguments& arguments, web::NativeFunctionCompletion)
                            {
                                if (arguments.size() != 2)
                                    return;
                                const auto inputChannel = web::intArgument(arguments, 1);
                                auto directInputs = directInputsOf(bridge, arguments);
                                // Removal also goes by input channel, so taking one direct input
                                // away does not change how the page addresses the others.
                                if (inputChannel && directInputs)
                                    directInputs->removeDirectInput(*inputChannel);
                            })
        .withNativeFunction("resetInputChannelsSolo",
                            [&bridge](const Arguments&, web::NativeFunctionCompletion)
                            { releaseSolos(bridge.getInputChannelsReader()); })
        .withNativeFunction("resetOutputChannelsSolo",
                            [&bridge](const Arguments&, web::NativeFunctionCompletion)
                            { releaseSolos(bridge.getOutputChannelsReader()); });
}

} // namespace selvane
