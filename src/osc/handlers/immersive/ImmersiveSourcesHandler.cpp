/*
 * Turns messages for immersive sources into queued actions by reusing the translation functions of
 * custom translations. The constructor builds one function per sub-address from a fixed table. On
 * the receiver thread, handle splits the address, puts the target in front of the arguments and
 * queues what the function returns. The timer later drains the queue into the processor, so the
 * source trees are written on the message thread only.
 */
#include "osc/handlers/immersive/ImmersiveSourcesHandler.h"

#include "osc/OSCUtils.h"
#include "osc/translations/ImmersiveTranslationFactory.h"

#include <array>

namespace selvane::osc
{

namespace
{
struct Record
{
    const char* subAddress;
    const char* target;
    const char* property; ///< null: no options
};

const std::array<Record, 13> records{{
    {"/xyz", "immersive/source/position", "xyz"},
    {"/x", "immersive/source/position", "x"},
    {"/y", "immersive/source/position", "y"},
    {"/z", "immersive/source/position", "z"},
    {"/xy", "immersive/source/position", "xy"},
    {"/xz", "immersive/source/position", "xz"},
    {"/yz", "immersive/source/position", "yz"},
    {"/size", "immersive/source/size", nullptr},
    {"/gain", "immersive/source/gain", nullptr},
    {"/yaw", "immersive/source/rotation", "yaw"},
    {"/pitch", "immersive/source/rotation", "pitch"},
    {"/roll", "immersive/source/rotation", "roll"},
    {"/width", "immersive/source/width", nullptr},
}};

// Builds the options text for a translation: "xy" gives a JSON object whose "property" is "xy",
// and null gives an empty object.
juce::String propertiesText(const char* property)
{
    if (property == nullptr)
        return "{}";
    // The object is reference counted: the var below takes it over and deletes it, so it needs no
    // delete here.
    auto* object = new juce::DynamicObject();
    object->setProperty("property", juce::String(property));
    return juce::JSON::toString(juce::var(object));
}
} // namespace

ImmersiveSourcesHandler::ImmersiveSourcesHandler(const vt::immersive::SourcesReader& sources,
                                                 const vt::BoundariesReader& boundaries)
    : processor(sources, boundaries)
{
    for (const auto& record : records)
    {
        // A translation of our own that belongs to no show tree.
        vt::TranslationReader translation;
        translation.setSource(record.subAddress, nullptr);
        translation.setTranslation(record.target, nullptr);
        translation.setProperties(propertiesText(record.property), nullptr);
        subAddresses.emplace(record.subAddress, ImmersiveTranslationFactory::createTranslation(translation));
    }
    // Started last, when the table of functions is complete.
    startTimer(timerIntervalMs);
}

ImmersiveSourcesHandler::~ImmersiveSourcesHandler()
{
    // Stopped here because the Timer base is destroyed only after the queue and the processor that
    // the callback uses.
    stopTimer();
}

bool ImmersiveSourcesHandler::handle(std::string_view address, const juce::OSCMessage& message)
{
    const auto sourceSegment = popFirstSegment(address);
    if (sourceSegment.empty() || sourceSegment == "/")
        return false;
    const auto subAddress = popFirstSegment(address); // anything after it is ignored

    // The id or name becomes the first argument, so that the record's function reads it as
    // a custom translation reads its target. An id beyond int names no source.
    const auto target = parseTargetSegment(sourceSegment);
    // The address is a mere placeholder, since the function is given the sub-address separately.
    juce::OSCMessage rewritten{juce::OSCAddressPattern("/")};
    // For "/7/xy" with 0.5 and -0.5 the rewritten arguments are 7, 0.5 and -0.5.
    if (target)
    {
        if (const auto* number = std::get_if<int>(&*target))
            rewritten.addInt32(*number);
        else
        {
            const auto& name = std::get<std::string>(*target);
            rewritten.addString(juce::String::fromUTF8(name.data(), static_cast<int>(name.size())));
        }
        for (const auto& argument : message)
            rewritten.addArgument(argument);
    }

    // Held through translation and push as well as the lookup, so concurrent calls queue their
    // actions one at a time.
    const std::scoped_lock lock(mutex);
    const auto entry = subAddresses.find(subAddress);
    if (entry == subAddresses.end())
        return false;
    if (target)
        if (auto action = entry->second(subAddress, rewritten))
            queue.push(std::move(*action));
    return true;
}

void ImmersiveSourcesHandler::timerCallback()
{
    drainActions(queue, processor);
}

} // namespace selvane::osc
