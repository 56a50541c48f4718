/*
 * Follows the recent-shows list from construction to destruction and answers each change callback
 * with one event. The payload names the data set, not its contents, and is built once because it
 * is the same for every change.
 */
#include "webhost/events/RecentlyOpenedFilesChangeEmitter.h"

#include "webhost/events/PageEvents.h"

RecentlyOpenedFilesChangeEmitter::RecentlyOpenedFilesChangeEmitter(
    selvane::web::EventSink& browserToUse, selvane::RecentlyOpenedShows& recentShowsToFollow)
    : browser(browserToUse)
    , recentShows(recentShowsToFollow)
    , payload(selvane::web::events::recentlyOpenedShowsDataSet)
{
    recentShows.addListener(this);
}

RecentlyOpenedFilesChangeEmitter::~RecentlyOpenedFilesChangeEmitter()
{
    recentShows.removeListener(this);
}

void RecentlyOpenedFilesChangeEmitter::recentlyOpenedShowsChanged()
{
    browser.emitEventIfBrowserIsVisible(selvane::web::events::dataChanged, payload);
}
