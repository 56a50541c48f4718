/*
 * Ties the channel strips of the current show to the page. Opening a show points both readers at
 * its collections and attaches the notifiers; closing it detaches them and puts empty readers in
 * place. The state functions and the page's handlers work on these same two readers, so they
 * follow the show without being told of a change.
 */
#include "bridge/channels/ChannelsInterface.h"

#include "bridge/channels/ChannelDocuments.h"
#include "bridge/channels/ChannelFunctions.h"
#include "bridge/kit/ShowManagerAccess.h"

namespace selvane
{

ChannelsInterface::ChannelsInterface()
    : ChannelsInterface(applicationShowManager())
{
}

ChannelsInterface::ChannelsInterface(ShowManager& manager)
    : showManager(&manager)
{
    showManager->addListener(this);
    // A show that is already open is bound in the same way as one opened later.
    if (showManager->hasShow())
        showOpened(showManager->getShow());
}

ChannelsInterface::~ChannelsInterface()
{
    inputChannelsReader.removeListener(&inputChannelsNotifier);
    outputChannelsReader.removeListener(&outputChannelsNotifier);
    showManager->removeListener(this);
}

web::Options ChannelsInterface::buildOptions(const web::Options& initialOptions)
{
    return addChannelFunctions(initialOptions, *this);
}

void ChannelsInterface::showOpened(Show& show)
{
    inputChannelsReader = show.getChannelsReader().getInputChannels();
    outputChannelsReader = show.getChannelsReader().getOutputChannels();
    inputChannelsReader.addListener(&inputChannelsNotifier);
    outputChannelsReader.addListener(&outputChannelsNotifier);
    // The readers were swapped while no notifier was attached, so the page is told by hand to
    // fetch the new state.
    inputChannelsNotifier.notify();
    outputChannelsNotifier.notify();
}

void ChannelsInterface::showAboutToClose(Show&)
{
    inputChannelsReader.removeListener(&inputChannelsNotifier);
    outputChannelsReader.removeListener(&outputChannelsNotifier);
    // Dropping the old views keeps later page calls from reaching the closing show's channels.
    inputChannelsReader = vt::InputChannelsReader();
    outputChannelsReader = vt::OutputChannelsReader();
    inputChannelsNotifier.notify();
    outputChannelsNotifier.notify();
}

rapidjson::Document ChannelsInterface::getInputChannelsState() const
{
    rapidjson::Document document;
    document.SetObject();
    // The array must use the document's own allocator, because AddMember moves it in without
    // copying its memory.
    auto channels = writeInputChannels(inputChannelsReader, document.GetAllocator());
    document.AddMember("inputChannels", channels, document.GetAllocator());
    return document;
}

rapidjson::Document ChannelsInterface::getOutputChannelsState() const
{
    rapidjson::Document document;
    document.SetObject();
    auto channels = writeOutputChannels(outputChannelsReader, document.GetAllocator());
    document.AddMember("outputChannels", channels, document.GetAllocator());
    return document;
}

} // namespace selvane
