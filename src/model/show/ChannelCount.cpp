/*
 * Turns a raw count into a bounded Count, so callers holding a result need no range check of their
 * own; 512 passes, 513 is refused.
 */
#include "model/show/ChannelCount.h"

#include "common/log/Log.h"

namespace selvane::vt
{

std::optional<Count<maxChannelCount>> checkedChannelCount(long long count, const char* what,
                                                          const char* where)
{
    const auto checked = Count<maxChannelCount>::tryFrom(count);
    if (!checked)
        LOG_ERROR("{}: refused {} count {}; counts run from 0 to {}", where, what, count, maxChannelCount);
    return checked;
}

} // namespace selvane::vt
