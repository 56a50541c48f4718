#pragma once

// Owns the application's top-level windows and keys them by component name: asking for a window
// whose name is open already brings that one to the front instead of opening a second.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace selvane
{

class BasicWindowManager
{
public:
    virtual ~BasicWindowManager() = default;

    /** Takes the window. False when a window of the same name (exact, case-sensitive) is in the
        list: that one comes to the front with focus and the given one is deleted. */
    virtual bool addWindow(std::unique_ptr<juce::Component> window);
    /** Deletes every window of the list, the last added first. */
    virtual void closeAll();

    /** The first window of that exact name, or null. */
    juce::Component* findWindow(const juce::String& name) const;
    /** Deletes the window when it is in the list; otherwise nothing. */
    void removeWindow(juce::Component* window);

    int getNumWindows() const { return windows.size(); }

protected:
    static bool addTo(juce::OwnedArray<juce::Component>& list, std::unique_ptr<juce::Component> window);
    static void removeFrom(juce::OwnedArray<juce::Component>& list, juce::Component* window);

    juce::OwnedArray<juce::Component> windows;
};

class WindowManager : public BasicWindowManager
{
public:
    static constexpr const char* mainWindowName = "Orvik::Lumeno";

    /** How the main window is made; tests give a lighter one. */
    using MainWindowFactory = std::function<std::unique_ptr<juce::Component>(const juce::String& name)>;

    /** Makes a MainWindow. */
    WindowManager();
    explicit WindowManager(MainWindowFactory factory);
    ~WindowManager() override;

    /** Brings an open main window to the front; otherwise makes and shows one. A main window
        that is open already means no second one (and no second web UI) is built. */
    void showMainWindow();
    juce::Component* getMainWindow() const { return findWindow(mainWindowName); }

    bool addToSecondList(std::unique_ptr<juce::Component> window)
    {
        return addTo(secondWindows, std::move(window));
    }
    bool addToThirdList(std::unique_ptr<juce::Component> window)
    {
        return addTo(thirdWindows, std::move(window));
    }
    void removeFromSecondList(juce::Component* window) { removeFrom(secondWindows, window); }
    void removeFromThirdList(juce::Component* window) { removeFrom(thirdWindows, window); }

private:
    MainWindowFactory makeMainWindow;
    juce::OwnedArray<juce::Component> secondWindows;
    juce::OwnedArray<juce::Component> thirdWindows;
};

} // namespace selvane
