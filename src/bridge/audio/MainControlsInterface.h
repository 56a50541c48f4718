#pragma once

// The page's two master gains: the output gain (CHANNEL_SETTINGS "outputGain_dB") and the
// immersive gain (IMMERSIVE_SETTINGS "immersiveGain_dB"), set by "mainControls/setOutputGain"
// and "mainControls/setImmersiveGain" and reported in "mainControls.json". Without a show the
// readers stand on default trees of their own (gains 0), which every show close brings back.
//
// A call without exactly one number changes nothing. Message thread only.

#include "bridge/kit/WebOptions.h"
#include "model/immersive/ImmersiveReader.h"
#include "model/show/ChannelReaders.h"
#include "show/manager/ShowManager.h"

#include <rapidjson/document.h>

namespace selvane
{

class MainControlsInterface : public web::OptionsBuilder<web::Options>, public ShowManager::Listener
{
public:
    MainControlsInterface();
    explicit MainControlsInterface(ShowManager& manager);
    ~MainControlsInterface() override;

    MainControlsInterface(const MainControlsInterface&) = delete;
    MainControlsInterface& operator=(const MainControlsInterface&) = delete;

    web::Options buildOptions(const web::Options& initialOptions) override;

    void showOpened(Show& show) override;
    void showAboutToClose(Show& show) override;

    /** {"immersiveGain_dB":..,"outputGain_dB":..}. */
    rapidjson::Document getMainControlsState() const;

private:
    ShowManager* showManager;
    vt::ChannelSettingsReader channelSettings;
    vt::ImmersiveSettingsReader immersiveSettings;
};

} // namespace selvane
