/*
 * Lets the page drive and read an audio test through one reader, audioTest. Page calls are checked
 * for argument count and kind and then write to that reader, and getAudioTestState turns the same
 * reader into JSON. Opening a remote show points the reader at that show's tree, and a closing
 * show swaps in a fresh one. The page functions reach the reader through this object, so they
 * follow each swap without being registered again, but the object has to outlive anything that can
 * still call them.
 */
#include "bridge/audio/AudioTestInterface.h"

#include "bridge/kit/Arguments.h"
#include "bridge/kit/Json.h"
#include "bridge/kit/ShowManagerAccess.h"
#include "corelink/remote/RemoteShow.h"
#include "model/vocabulary/Vocabulary.h"

#include <algorithm>

namespace selvane
{
namespace
{

using Arguments = juce::Array<juce::var>;

enum Mode
{
    single = 0,
    selected = 1,
    all = 2,
};

// Any other text, even an empty one or "Single" with a capital, selects all instead of being
// refused.
int modeFromText(const juce::String& text)
{
    if (text == "single")
        return single;
    if (text == "selected")
        return selected;
    return all;
}

// A number outside the three modes reads as "all", in line with modeFromText. The result is always
// a literal, which getAudioTestState relies on.
const char* modeText(int mode)
{
    switch (mode)
    {
    case single:
        return "single";
    case selected:
        return "selected";
    default:
        return "all";
    }
}

/** The indices of an array of whole numbers; nothing when the argument is no array or an element
    is no whole number. Indices outside 0..511 are left out. */
std::optional<vt::AudioTestChannels> readSelection(const juce::var& value)
{
    const auto* elements = value.getArray();
    if (elements == nullptr)
        return std::nullopt;
    vt::AudioTestChannels channels;
    for (const auto& element : *elements)
    {
        // One bad element refuses the whole call: [3, "4"] gives nothing, while [3, 700, 3] gives
        // channel 3 alone. An empty array is valid and clears the selection.
        if (!element.isInt() && !element.isInt64())
            return std::nullopt;
        // Kept at 64 bits until the range check, so a huge index cannot wrap round to a valid
        // channel.
        const auto index = static_cast<juce::int64>(element);
        if (index >= 0 && index < vt::audioTestChannelCount)
            channels.set(static_cast<std::size_t>(index));
    }
    return channels;
}

} // namespace

AudioTestInterface::AudioTestInterface()
    : AudioTestInterface(applicationShowManager())
{
}

AudioTestInterface::AudioTestInterface(ShowManager& manager)
    : showManager(&manager)
{
    // The manager is not owned and must outlive this object, whose destructor still calls it. A
    // show that is already open is taken up directly below.
    showManager->addListener(this);
    if (showManager->hasShow())
        showOpened(showManager->getShow());
}

AudioTestInterface::~AudioTestInterface()
{
    showManager->removeListener(this);
}

web::Options AudioTestInterface::buildOptions(const web::Options& initialOptions)
{
    // Each takes exactly one argument of its kind; anything else changes nothing.
    const auto withOne = [](auto read, auto write)
    {
        // Both callables are captured by copy because the handler is called after buildOptions has
        // returned.
        return [read, write](const Arguments& arguments, web::NativeFunctionCompletion)
        {
            if (arguments.size() != 1)
                return;
            // This tests whether a value was read, not the value itself, so false, 0 and an empty
            // selection are still written.
            if (const auto value = read(arguments))
                write(*value);
        };
    };
    const auto number = [](const Arguments& a) { return web::floatArgument(a, 0); };
    const auto whole = [](const Arguments& a) { return web::intArgument(a, 0); };
    const auto flag = [](const Arguments& a) { return web::boolArgument(a, 0); };
    const auto text = [](const Arguments& a) { return web::textArgument(a, 0); };
    const auto selection = [](const Arguments& a) { return readSelection(web::argument(a, 0)); };

    return initialOptions
        .withNativeFunction("setAudioTestGain",
                            withOne(number, [this](float gain) { audioTest.setOutputGain(gain, nullptr); }))
        .withNativeFunction("setAudioTestDuration", withOne(number, [this](float seconds)
                                                            { audioTest.setDuration(seconds, nullptr); }))
        .withNativeFunction("setAudioTestIsPlaying",
                            withOne(flag, [this](bool playing) { audioTest.setPlaying(playing, nullptr); }))
        .withNativeFunction("setAudioTestMode", withOne(text, [this](const juce::String& mode)
                                                        { audioTest.setMode(modeFromText(mode), nullptr); }))
        .withNativeFunction(
            "setAudioTestSingleChannel",
            withOne(whole, [this](int channel) { audioTest.setSingleChannel(channel, nullptr); }))
        .withNativeFunction("setAudioTestSelectedChannels",
                            withOne(selection, [this](const vt::AudioTestChannels& channels)
                                    { audioTest.setSelectedChannels(channels, nullptr); }));
}

void AudioTestInterface::showOpened(Show& show)
{
    // For any other kind of show the cast gives null and the reader stays on the tree it had.
    if (auto* remote = dynamic_cast<RemoteShow*>(&show))
        audioTest = remote->getAudioTestReader();
}

void AudioTestInterface::showAboutToClose(Show&)
{
    // Letting go of the show's tree here keeps later page calls from writing to a show that is
    // closing.
    audioTest = vt::AudioTestReader();
}

rapidjson::Document AudioTestInterface::getAudioTestState() const
{
    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();
    document.AddMember("isPlaying", audioTest.isPlaying(), allocator);
    document.AddMember("gain_dB", web::jsonNumber(audioTest.getOutputGain()), allocator);
    document.AddMember("duration_s", web::jsonNumber(audioTest.getDuration()), allocator);
    document.AddMember("currentChannel", audioTest.getCurrentChannel(), allocator);
    // StringRef stores the pointer without copying, so the text must outlive the document; a
    // temporary string here would dangle.
    document.AddMember("mode", rapidjson::StringRef(modeText(audioTest.getMode())), allocator);
    document.AddMember("singleChannel", audioTest.getSingleChannel(), allocator);

    // A missing property reads as empty text, which gives no channels.
    const auto channels = readSelectedChannels(
        audioTest.getValueTree().getProperty(ids::AUDIO_TEST::selectedChannels).toString());
    rapidjson::Value selectedChannels(rapidjson::kArrayType);
    selectedChannels.Reserve(static_cast<rapidjson::SizeType>(channels.count()), allocator);
    for (int index = 0; index < vt::audioTestChannelCount; ++index)
        if (channels.test(static_cast<std::size_t>(index)))
            selectedChannels.PushBack(index, allocator);
    document.AddMember("selectedChannels", selectedChannels, allocator);
    return document;
}

vt::AudioTestChannels AudioTestInterface::readSelectedChannels(const juce::String& text)
{
    vt::AudioTestChannels channels;
    const auto length = std::min(text.length(), vt::audioTestChannelCount);
    // In "0110" the length is 4, so positions 1 and 2 set channels 2 and 1. With 600 characters,
    // position 511 becomes channel 0 and the last 88 are ignored.
    for (int position = 0; position < length; ++position)
        if (text[position] == '1')
            channels.set(static_cast<std::size_t>(length - 1 - position));
    return channels;
}

} // namespace selvane
