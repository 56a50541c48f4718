#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace selvane::test
{

/** The first component of type T on the desktop (a top-level window), or null. */
template <typename T>
T* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = dynamic_cast<T*>(desktop.getComponent(i)))
            return found;
    return nullptr;
}

/** How many components of type T the desktop holds. */
template <typename T>
int countOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    int count = 0;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<T*>(desktop.getComponent(i)) != nullptr)
            ++count;
    return count;
}

/** Every component of type T inside `parent`, depth first in child order. */
template <typename T>
std::vector<T*> findInside(juce::Component& parent)
{
    std::vector<T*> found;
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<T*>(child))
            found.push_back(typed);
        for (auto* inner : findInside<T>(*child))
            found.push_back(inner);
    }
    return found;
}

/** The visible text button inside `parent` with this text, or null. */
juce::TextButton* findButton(juce::Component& parent, const juce::String& text);

/** Presses a key as the window's peer would deliver it from the keyboard. */
bool pressKey(juce::Component& window, const juce::KeyPress& key);

} // namespace selvane::test
