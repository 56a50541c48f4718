/*
 * Builds the show's trees; channelsReader reads showReader, which must be constructed first.
 */
#include "model/show/Show.h"

namespace selvane
{

Show::Show(ShowType type)
    : kind(type)
    , channelsReader(showReader)
    , debugTree(debugTreeType)
{
}

Show::~Show() = default;

} // namespace selvane
