#pragma once

// The names of the events the native side sends to the page, and the two one-shot events that
// need no object of their own. The page is never sent a document: "data-changed" names the data
// set whose document it should fetch again ("loudspeakers" for "loudspeakers.json").

#include "bridge/kit/EventSink.h"

#include <juce_core/juce_core.h>

namespace selvane::web::events
{

inline const juce::Identifier dataChanged{"data-changed"};
inline const juce::Identifier prepareClose{"prepare-close"};
inline const juce::Identifier oscData{"osc-data"};

/** The data-set names of the two lists that the host announces itself. */
inline const juce::String recentlyOpenedShowsDataSet{"recentlyOpenedShows"};
inline const juce::String releasesDataSet{"releases"};

/** "data-changed" with "releases": the release list has changed. */
void sendReleasesChanged(EventSink& browser);

/** "prepare-close" with a void payload: asks the page to wind down before the window closes. */
void sendPrepareClose(EventSink& browser);

} // namespace selvane::web::events
