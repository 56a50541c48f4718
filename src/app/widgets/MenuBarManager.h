#pragma once

// The menu bar over the application's commands: a "File" menu with New and Open.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace selvane
{

class MainMenuModel : public juce::MenuBarModel
{
public:
    MainMenuModel() = default;
    ~MainMenuModel() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;
};

class IMenuBarManager : public juce::AsyncUpdater
{
public:
    explicit IMenuBarManager(juce::ApplicationCommandManager* commandManager);
    ~IMenuBarManager() override;

    /** Builds a fresh model in place of the old one. */
    void handleAsyncUpdate() override;

    virtual juce::StringArray getMenuBarNames() = 0;
    virtual juce::PopupMenu getMenu(const juce::String& menuName) = 0;
    virtual void menuItemSelected(int menuItemID) = 0;
    virtual juce::PopupMenu getExtraMenuItems() = 0;

    /** The owned model, or null before the first update. */
    MainMenuModel* getMenuBarModel() const { return menuBarModel.get(); }
    void clearMenuBarModel() { menuBarModel.reset(); }

protected:
    juce::ApplicationCommandManager* commandManager;

private:
    std::unique_ptr<MainMenuModel> menuBarModel;
};

class MenuBarManager : public IMenuBarManager
{
public:
    // The application's commands that the File menu offers.
    static constexpr juce::CommandID newShowCommand = 0x300000;
    static constexpr juce::CommandID openShowCommand = 0x300003;
    static constexpr juce::CommandID quitCommand = 0x300008;

    explicit MenuBarManager(juce::ApplicationCommandManager* commandManager);

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenu(const juce::String& menuName) override;
    void menuItemSelected(int menuItemID) override;
    juce::PopupMenu getExtraMenuItems() override;
};

} // namespace selvane
