/*
 * Looks up a visible text button by its exact label in a component tree, and sends a key through a
 * window's native peer.
 */
#include "app/support/Gui.h"

namespace selvane::test
{

juce::TextButton* findButton(juce::Component& parent, const juce::String& text)
{
    for (auto* button : findInside<juce::TextButton>(parent))
        if (button->isVisible() && button->getButtonText() == text)
            return button;
    return nullptr;
}

bool pressKey(juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    return peer != nullptr && peer->handleKeyPress(key);
}

} // namespace selvane::test
