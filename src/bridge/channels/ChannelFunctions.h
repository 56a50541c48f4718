#pragma once

// The sixty channel functions of the page, in their fixed order: the input strip (27), the
// output strip (27, the same with "Output"), the four direct-input functions and the two solo
// releases. Each sets one property (or adds or removes one direct input, or clears solos)
// without an undo manager and never answers.
//
// The page's arguments are outside input: a call with another number of arguments than its
// function takes, or with a value of the wrong kind (a text where a number belongs), changes
// nothing. A channel, band or direct input that does not exist (a stale position, no show)
// changes nothing either.

#include "bridge/kit/WebOptions.h"

namespace selvane
{

class ChannelsInterface;

web::Options addChannelFunctions(const web::Options& options, ChannelsInterface& bridge);

} // namespace selvane
