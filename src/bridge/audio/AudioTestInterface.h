#pragma once

// The page's access to the Core's audio test: six functions set level, duration, play state,
// mode and channels, and "audioTest.json" reports them with the channel the test is on. A remote
// show's AUDIO_TEST tree is used while one is current, so changes go to the Core; otherwise the
// bridge works on a tree of its own that nothing else reads. Every show close resets it.
//
// The page's arguments are outside input: a call without exactly one argument of the right kind
// changes nothing. Message thread only.

#include "bridge/kit/WebOptions.h"
#include "model/core/CoreTrees.h"
#include "show/manager/ShowManager.h"

#include <rapidjson/document.h>

namespace selvane
{

class AudioTestInterface : public web::OptionsBuilder<web::Options>, public ShowManager::Listener
{
public:
    AudioTestInterface();
    explicit AudioTestInterface(ShowManager& manager);
    ~AudioTestInterface() override;

    AudioTestInterface(const AudioTestInterface&) = delete;
    AudioTestInterface& operator=(const AudioTestInterface&) = delete;

    /** "setAudioTestGain", "setAudioTestDuration", "setAudioTestIsPlaying", "setAudioTestMode",
        "setAudioTestSingleChannel", "setAudioTestSelectedChannels". */
    web::Options buildOptions(const web::Options& initialOptions) override;

    void showOpened(Show& show) override;
    void showAboutToClose(Show& show) override;

    /** "audioTest.json", built anew from the tree the bridge views. */
    rapidjson::Document getAudioTestState() const;

    /** The selection a "selectedChannels" text stands for: read from its right end (the last
        character is channel 0), at most its first 512 characters; any character but '1' is
        unselected. */
    static vt::AudioTestChannels readSelectedChannels(const juce::String& text);

private:
    ShowManager* showManager;
    vt::AudioTestReader audioTest;
};

} // namespace selvane
