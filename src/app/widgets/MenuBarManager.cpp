/*
 * Offers the application's commands as a menu. MenuBarManager builds the File menu afresh from the
 * command manager at each request, while its base class owns a MainMenuModel and replaces it on
 * each asynchronous update. That model names no menus and ignores selections.
 */
#include "app/widgets/MenuBarManager.h"

namespace selvane
{

MainMenuModel::~MainMenuModel()
{
    // Ends the model's registration with a command manager, which would otherwise keep a pointer
    // to it.
    setApplicationCommandManagerToWatch(nullptr);
}

juce::StringArray MainMenuModel::getMenuBarNames()
{
    return {};
}

juce::PopupMenu MainMenuModel::getMenuForIndex(int, const juce::String&)
{
    return {};
}

void MainMenuModel::menuItemSelected(int, int) {}

IMenuBarManager::IMenuBarManager(juce::ApplicationCommandManager* manager)
    : commandManager(manager)
{
}

IMenuBarManager::~IMenuBarManager()
{
    // An update still pending must not run on a destroyed object.
    cancelPendingUpdate();
}

void IMenuBarManager::handleAsyncUpdate()
{
    // Pointers handed out by getMenuBarModel become invalid here.
    menuBarModel.reset();
    menuBarModel = std::make_unique<MainMenuModel>();
}

MenuBarManager::MenuBarManager(juce::ApplicationCommandManager* manager)
    : IMenuBarManager(manager)
{
}

juce::StringArray MenuBarManager::getMenuBarNames()
{
    return {"File"};
}

juce::PopupMenu MenuBarManager::getMenu(const juce::String& menuName)
{
    juce::PopupMenu menu;
    if (menuName != "File" || commandManager == nullptr)
        return menu;
    // Commands the manager does not know add nothing; a separator after a separator is dropped.
    menu.addCommandItem(commandManager, newShowCommand);
    menu.addCommandItem(commandManager, openShowCommand);
    menu.addSeparator();
    menu.addSeparator();
    menu.addCommandItem(commandManager, quitCommand);
    return menu;
}

void MenuBarManager::menuItemSelected(int) {}

juce::PopupMenu MenuBarManager::getExtraMenuItems()
{
    return {};
}

} // namespace selvane
