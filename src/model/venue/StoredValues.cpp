/*
 * Turns a stored integer into a bounded speaker count.
 */
#include "model/venue/StoredValues.h"

#include "common/log/Log.h"

#include <algorithm>

namespace selvane::vt::venue
{

Count<256> readSpeakerCount(const ReaderBase& reader, const juce::Identifier& property)
{
    const auto stored = reader.getProperty<int>(property);
    // Clamped before Count<256> is built: -3 reads as 0 and 300 as 256. The stored value itself
    // stays unchanged.
    const auto count = std::clamp(stored, 0, Count<256>::max.get());
    if (count != stored)
        LOG_WARNING("{} property {} holds {}, outside 0 to {}; read as {}",
                    reader.getValueTree().getType().toString(), property.toString(), stored,
                    Count<256>::max.get(), count);
    return Count<256>(count);
}

} // namespace selvane::vt::venue
