#include "model/vt/Reader.h"

#include "common/log/Log.h"

namespace selvane::vt
{

void detail::logRefusedValue(const juce::ValueTree& tree, const juce::Identifier& property)
{
    LOG_ERROR("Refused to store a value that is not a finite number in {} property {}",
              tree.getType().toString(), property.toString());
}

} // namespace selvane::vt
