#pragma once

// The collections below a channel, found without the model's contract checks: a channel the
// page names may be gone (a stale position, no show), and a remote show's channel trees come
// from the Core, so a missing EQ_BANDS or DIRECT_INPUTS collection is not our fault here. Both
// give nothing instead of ending the program.

#include "model/show/ChannelReaders.h"

#include <optional>

namespace selvane
{

std::optional<vt::EqBandsReader> findEqBands(const vt::EqReader& eq);
std::optional<vt::DirectInputsReader> findDirectInputs(const vt::OutputChannelReader& channel);

} // namespace selvane
