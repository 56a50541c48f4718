/*
 * Turns the state of the current show into JSON for the page. Functions that take a show accept
 * null and branch on its type: a remote show is read through its client, readers and receivers, a
 * local one directly, and where neither applies the answer is still valid JSON with empty or zero
 * content. The writers build a rapidjson tree, whose helpers must use the target document's own
 * allocator because adding a value moves it without copying its memory. Texts that are already
 * JSON go through textResource without being parsed.
 */
#include "webhost/documents/HostDocuments.h"

#include "bridge/kit/Json.h"
#include "corelink/remote/RemoteShow.h"
#include "show/local/LocalShow.h"

#include <cmath>
#include <cstring>

namespace selvane
{

namespace
{
using Allocator = web::JsonAllocator;

// Gives null for no show and for a show of another type, so callers need a single test; the cast
// is tried only after the type matches.
RemoteShow* asRemote(Show* show)
{
    return show != nullptr && show->getType() == ShowType::remote ? dynamic_cast<RemoteShow*>(show) : nullptr;
}

// The caller's read access must stay open for the whole call. Reserving the full size first avoids
// regrowing the array inside the document's allocator.
rapidjson::Value bankArray(const MeterBank::ReadAccess& bank, Allocator& allocator)
{
    rapidjson::Value array(rapidjson::kArrayType);
    array.Reserve(static_cast<rapidjson::SizeType>(bank.size()), allocator);
    for (const auto value : bank.values())
        array.PushBack(std::isfinite(value) ? static_cast<double>(value) : 0.0, allocator);
    return array;
}

void addModuleStatus(rapidjson::Value& array, const juce::String& id, const OSCModule& module, juce::Time now,
                     Allocator& allocator)
{
    const auto status = module.getStatus(); // one consistent copy
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("id", web::jsonText(id, allocator), allocator);
    // StringRef keeps the pointer and copies nothing, so the text from statusText has to outlive
    // the document.
    object.AddMember("status", rapidjson::StringRef(statusText(status)), allocator);
    // With a last message at 10000 ms and now at 12500 ms the age is 2500. In other states the key
    // is absent, not 0.
    if (const auto* connected = std::get_if<OSCModule::Connected>(&status))
        object.AddMember(
            "lastMessageAge",
            static_cast<std::int64_t>(now.toMilliseconds() - connected->lastMessageTime.toMilliseconds()),
            allocator);
    array.PushBack(object, allocator);
}
} // namespace

// The side selects one bank for each of the three arrays. The accesses are local objects, so all
// three banks stay open until the last array has been copied; the early return opens none.
rapidjson::Document writeMetering(Show* show, MeteringSide side)
{
    rapidjson::Document document;
    document.SetObject();
    auto* remote = asRemote(show);
    if (remote == nullptr)
        return document;

    auto& data = remote->getMeteringClient().getMeterData();
    const bool input = side == MeteringSide::input;
    // Opened in this order, released in the reverse order when the document is complete.
    const MeterBank::ReadAccess levels(
        data.getMeterData(input ? MeterDataType::inputLevels : MeterDataType::outputLevels));
    const MeterBank::ReadAccess expander(data.getMeterData(
        input ? MeterDataType::inputExpanderGainReduction : MeterDataType::outputExpanderGainReduction));
    const MeterBank::ReadAccess compressor(data.getMeterData(
        input ? MeterDataType::inputCompressorGainReduction : MeterDataType::outputCompressorGainReduction));

    auto& allocator = document.GetAllocator();
    document.AddMember("levels", bankArray(levels, allocator), allocator);
    document.AddMember("expanderGainReduction", bankArray(expander, allocator), allocator);
    document.AddMember("compressorGainReduction", bankArray(compressor, allocator), allocator);
    return document;
}

// Both counts start at 0 and keep that value when neither branch applies. A local show gets fixed
// numbers and no hardware reader is created for it.
rapidjson::Document writeHardwareChannels(Show* show)
{
    int inputs = 0;
    int outputs = 0;
    if (show != nullptr && show->getType() == ShowType::local)
        inputs = outputs = 512;
    else if (auto* remote = asRemote(show))
    {
        const auto hardware = remote->getAudioHardwareReader();
        inputs = hardware.getNumHardwareInputs().get();
        outputs = hardware.getNumHardwareOutputs().get();
    }
    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();
    document.AddMember("numInputChannels", inputs, allocator);
    document.AddMember("numOutputChannels", outputs, allocator);
    return document;
}

// Every age is measured against the same now, so the modules can be compared with each other. An
// entry without a module object is skipped, which makes the array shorter than the manager's
// collection.
rapidjson::Document writeOscModuleStatuses(OSCManager& manager, juce::Time now)
{
    rapidjson::Document document;
    document.SetArray();
    auto& allocator = document.GetAllocator();
    addModuleStatus(document, "main", manager.getMainModule(), now, allocator);
    // The manager keeps its custom modules ordered by id.
    for (const auto& [id, module] : manager.getCustomModuleManager().getModules())
        if (module != nullptr)
            addModuleStatus(document, id, module->getModule(), now, allocator);
    return document;
}

web::Resource textResource(const juce::String& text)
{
    web::Resource resource;
    // The byte count leaves out the terminating zero, so the body holds the text alone: "[]" gives
    // 2 bytes, and a letter such as "é" counts as 2.
    const auto bytes = text.getNumBytesAsUTF8();
    resource.data.resize(bytes);
    std::memcpy(resource.data.data(), text.toRawUTF8(), bytes);
    resource.mimeType = "application/json";
    return resource;
}

web::Resource oscDataResource(Show* show)
{
    if (auto* local = dynamic_cast<LocalShow*>(show))
        return web::toJsonResource(
            writeOscModuleStatuses(local->getOSCManager(), juce::Time::getCurrentTime()));
    // Reached for a remote show and for no show at all, since the cast above gives null for null.
    // The text stays empty unless the receiver supplies one.
    juce::String text;
    if (auto* remote = asRemote(show))
        text = remote->getOSCStatusReceiver().getStatus();
    return textResource(text.isEmpty() ? juce::String("[]") : text);
}

web::Resource availableRemoteShowsResource(Show* show)
{
    juce::String text;
    if (auto* remote = asRemote(show))
        text = remote->getCoreShowManagerInfo().getAvailableProjectsListJson();
    // An empty body would not parse as JSON, so the page gets an empty list in its place.
    return textResource(text.isEmpty() ? juce::String("[]") : text);
}

// Nothing is sorted here: the order of the document is the order of getEntries.
rapidjson::Document writeRecentlyOpenedShows(const RecentlyOpenedShows& recent)
{
    rapidjson::Document document;
    document.SetArray();
    auto& allocator = document.GetAllocator();
    for (const auto& entry : recent.getEntries())
    {
        rapidjson::Value object(rapidjson::kObjectType);
        object.AddMember("path", web::jsonText(entry.path, allocator), allocator);
        object.AddMember("showName", web::jsonText(entry.showName, allocator), allocator);
        document.PushBack(object, allocator);
    }
    return document;
}

} // namespace selvane
