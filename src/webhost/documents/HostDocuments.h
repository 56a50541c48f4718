#pragma once

// The documents the host writes itself, from the current show: the input and output metering,
// the hardware channel counts, the OSC module status, the shows on the Core and the recently
// opened shows. Each is built for one request from the show that is current at that moment.
//
// Message thread only (the meter banks and the OSC module status are read through their own
// thread-safe access).

#include "bridge/kit/WebOptions.h"
#include "osc/OSCManager.h"
#include "show/manager/ShowManager.h"

#include <rapidjson/document.h>

namespace selvane
{

enum class MeteringSide
{
    input,
    output
};

/** {} unless the show is remote; then "levels", "expanderGainReduction" and
    "compressorGainReduction", 512 numbers each in bank order. A value that is not finite is
    written as 0 in every array (JSON has no form for it). */
rapidjson::Document writeMetering(Show* show, MeteringSide side);

/** {"numInputChannels", "numOutputChannels"}: 0 and 0 without a show, 512 and 512 for a local
    show, the Core's counts (clamped to 0..512 by their reader) for a remote show. */
rapidjson::Document writeHardwareChannels(Show* show);

/** For a local show, the status of the main OSC module ("main") and then of each custom module
    in ascending order of its id: "id", "status" and, while connected, "lastMessageAge" in
    milliseconds. */
rapidjson::Document writeOscModuleStatuses(OSCManager& manager, juce::Time now);

/** "oscdata.json": the statuses above for a local show; for a remote show the Core's last OSC
    status text as it came; otherwise, and in place of an empty text, "[]". */
web::Resource oscDataResource(Show* show);

/** "availableRemoteShows.json": the Core's list of shows as it came for a remote show, "[]"
    otherwise and when the Core's tree has no list. */
web::Resource availableRemoteShowsResource(Show* show);

/** [{"path", "showName"}, ...] newest first. */
rapidjson::Document writeRecentlyOpenedShows(const RecentlyOpenedShows& recent);

/** A text answered unchanged as "application/json". */
web::Resource textResource(const juce::String& text);

} // namespace selvane
