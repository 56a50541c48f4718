#pragma once

// The page's bridge to the input and output channel strips of the current show: the sixty
// channel functions (ChannelFunctions), the documents "inputChannels.json" and
// "outputChannels.json", and the notifiers "inputChannels" and "outputChannels", which pass on
// every change of the two channel collections.
//
// Bound while a show is current: the readers view the show's collections and each notifier
// listens to its reader's tree. Unbound otherwise: the readers hold empty collections of their
// own, so no channel position names a channel. A notifier is never left on a reader's handle
// while the reader is reassigned (a handle takes its listeners to the tree it is given).
//
// Message thread only; never copied or moved (the show manager and the handlers hold it).

#include "bridge/kit/WebOptions.h"
#include "bridge/notifiers/ValueTreeDataChangedNotifier.h"
#include "model/show/ChannelsReader.h"
#include "show/manager/ShowManager.h"

#include <rapidjson/document.h>

namespace selvane
{

class ChannelsInterface : public web::OptionsBuilder<web::Options>, public ShowManager::Listener
{
public:
    /** Follows the application's show manager. */
    ChannelsInterface();
    explicit ChannelsInterface(ShowManager& manager);
    ~ChannelsInterface() override;

    ChannelsInterface(const ChannelsInterface&) = delete;
    ChannelsInterface& operator=(const ChannelsInterface&) = delete;

    /** Adds the sixty channel functions in their fixed order. */
    web::Options buildOptions(const web::Options& initialOptions) override;

    void showOpened(Show& show) override;
    void showAboutToClose(Show& show) override;

    /** {"inputChannels":[...]} from the current readers, built anew. */
    rapidjson::Document getInputChannelsState() const;
    /** {"outputChannels":[...]}. */
    rapidjson::Document getOutputChannelsState() const;

    DataChangedNotifier& getInputChannelsNotifier() { return inputChannelsNotifier; }
    DataChangedNotifier& getOutputChannelsNotifier() { return outputChannelsNotifier; }

    /** What the handlers reach. */
    vt::InputChannelsReader& getInputChannelsReader() { return inputChannelsReader; }
    vt::OutputChannelsReader& getOutputChannelsReader() { return outputChannelsReader; }

private:
    ValueTreeDataChangedNotifier inputChannelsNotifier{"inputChannels"};
    ValueTreeDataChangedNotifier outputChannelsNotifier{"outputChannels"};
    ShowManager* showManager;
    vt::InputChannelsReader inputChannelsReader;
    vt::OutputChannelsReader outputChannelsReader;
};

} // namespace selvane
