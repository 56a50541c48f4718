#pragma once

// Tells the page at once, without waiting for a timer tick, that the recent-shows list has
// changed: "data-changed" with "recentlyOpenedShows". Each change of the list sends one event.
// Message thread only.

#include "bridge/kit/EventSink.h"
#include "show/recent/RecentlyOpenedShows.h"

class RecentlyOpenedFilesChangeEmitter : public selvane::RecentlyOpenedShows::Listener
{
public:
    /** Follows the list until destruction; both must outlive the emitter. */
    RecentlyOpenedFilesChangeEmitter(selvane::web::EventSink& browser,
                                     selvane::RecentlyOpenedShows& recentShows);
    ~RecentlyOpenedFilesChangeEmitter() override;

    RecentlyOpenedFilesChangeEmitter(const RecentlyOpenedFilesChangeEmitter&) = delete;
    RecentlyOpenedFilesChangeEmitter& operator=(const RecentlyOpenedFilesChangeEmitter&) = delete;

    void recentlyOpenedShowsChanged() override;

private:
    selvane::web::EventSink& browser;
    selvane::RecentlyOpenedShows& recentShows;
    const juce::var payload;
};
