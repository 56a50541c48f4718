#include "app/window/WindowManager.h"

#include "app/window/MainWindow.h"

namespace selvane
{

bool BasicWindowManager::addWindow(std::unique_ptr<juce::Component> window)
{
    return addTo(windows, std::move(window));
}

void BasicWindowManager::closeAll()
{
    while (!windows.isEmpty())
        windows.removeLast();
}

juce::Component* BasicWindowManager::findWindow(const juce::String& name) const
{
    for (auto* window : windows)
        if (window->getName() == name)
            return window;
    return nullptr;
}

void BasicWindowManager::removeWindow(juce::Component* window)
{
    removeFrom(windows, window);
}

bool BasicWindowManager::addTo(juce::OwnedArray<juce::Component>& list,
                               std::unique_ptr<juce::Component> window)
{
    if (window == nullptr)
        return false;
    const auto name = window->getName();
    for (auto* open : list)
    {
        if (open->getName() == name)
        {
            open->toFront(true);
            return false; // the new window goes here
        }
    }
    list.add(window.release());
    return true;
}

void BasicWindowManager::removeFrom(juce::OwnedArray<juce::Component>& list, juce::Component* window)
{
    if (list.contains(window))
        list.removeObject(window);
}

WindowManager::WindowManager()
    : WindowManager([](const juce::String& name) { return std::make_unique<MainWindow>(name); })
{
}

WindowManager::WindowManager(MainWindowFactory factory)
    : makeMainWindow(std::move(factory))
{
}

WindowManager::~WindowManager()
{
    // Each list deletes its windows from the last added to the first.
    while (!thirdWindows.isEmpty())
        thirdWindows.removeLast();
    while (!secondWindows.isEmpty())
        secondWindows.removeLast();
    closeAll();
}

void WindowManager::showMainWindow()
{
    // The main window holds the web UI with all the page's bridges: with one open, a second
    // request only brings it forward, so no second web UI is ever built.
    if (auto* open = getMainWindow())
    {
        open->toFront(true);
        return;
    }
    addWindow(makeMainWindow(mainWindowName));
}

} // namespace selvane
