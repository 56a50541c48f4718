/*
 * Cross-casts JUCE's application instance to the Apps interface, null if that fails.
 */
#include "show/access/Apps.h"

#include <juce_events/juce_events.h>

namespace selvane
{

Apps* Apps::getInstance()
{
    return dynamic_cast<Apps*>(juce::JUCEApplicationBase::getInstance());
}

} // namespace selvane
