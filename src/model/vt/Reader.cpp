/*
 * Writes the error lines for the reader templates, which keeps the logging header out of Reader.h.
 */
#include "model/vt/Reader.h"

#include "common/log/Log.h"

namespace selvane::vt
{

void detail::logRefusedValue(const juce::ValueTree& tree, const juce::Identifier& property)
{
    LOG_ERROR("Refused to store a value that is not a finite number in {} property {}",
              tree.getType().toString(), property.toString());
}

void detail::logUnknownText(const juce::ValueTree& tree, const juce::Identifier& property,
                            const juce::String& fallback)
{
    // The tree keeps its unknown text, since reading substitutes the fallback without storing it,
    // so later reads log again.
    LOG_ERROR("{} property {} holds the unknown text \"{}\"; read as \"{}\"", tree.getType().toString(),
              property.toString(), tree.getProperty(property).toString(), fallback);
}

} // namespace selvane::vt
