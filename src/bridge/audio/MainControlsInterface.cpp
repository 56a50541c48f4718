/*
 * Lets the page set and read two gains that live in separate trees of the show. Opening a show
 * points both readers at its trees, and closing it puts both back on fresh ones. The page
 * functions and getMainControlsState go through the same two members, so a value set by the page
 * is the one reported next. The object must outlive anything that can still call those functions.
 */
#include "bridge/audio/MainControlsInterface.h"

#include "bridge/kit/Arguments.h"
#include "bridge/kit/Json.h"
#include "bridge/kit/ShowManagerAccess.h"

namespace selvane
{

MainControlsInterface::MainControlsInterface()
    : MainControlsInterface(applicationShowManager())
{
}

MainControlsInterface::MainControlsInterface(ShowManager& manager)
    : showManager(&manager)
{
    // The manager must outlive this object, which removes itself as a listener when destroyed. A
    // show opened earlier is picked up by the direct call below.
    showManager->addListener(this);
    if (showManager->hasShow())
        showOpened(showManager->getShow());
}

MainControlsInterface::~MainControlsInterface()
{
    showManager->removeListener(this);
}

web::Options MainControlsInterface::buildOptions(const web::Options& initialOptions)
{
    using Arguments = juce::Array<juce::var>;
    return initialOptions
        .withNativeFunction("mainControls/setImmersiveGain",
                            [this](const Arguments& arguments, web::NativeFunctionCompletion)
                            {
                                const auto gain = web::floatArgument(arguments, 0);
                                // The second condition tests that a number was read, so a gain of
                                // 0 is still set.
                                if (arguments.size() == 1 && gain)
                                    immersiveSettings.setImmersiveGain(*gain, nullptr);
                            })
        .withNativeFunction("mainControls/setOutputGain",
                            [this](const Arguments& arguments, web::NativeFunctionCompletion)
                            {
                                const auto gain = web::floatArgument(arguments, 0);
                                if (arguments.size() == 1 && gain)
                                    channelSettings.setOutputGain(*gain, nullptr);
                            });
}

void MainControlsInterface::showOpened(Show& show)
{
    // Both readers have to change together, or the page would mix gains of two shows.
    channelSettings = show.getChannelsReader().getChannelSettings();
    immersiveSettings = show.getImmersiveReader().getImmersiveSettings();
}

void MainControlsInterface::showAboutToClose(Show&)
{
    channelSettings = vt::ChannelSettingsReader();
    immersiveSettings = vt::ImmersiveSettingsReader();
}

rapidjson::Document MainControlsInterface::getMainControlsState() const
{
    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();
    document.AddMember("immersiveGain_dB", web::jsonNumber(immersiveSettings.getImmersiveGain()), allocator);
    document.AddMember("outputGain_dB", web::jsonNumber(channelSettings.getOutputGain()), allocator);
    return document;
}

} // namespace selvane
