// The File menu over the application's commands and the floating tool window's life in its list.

#include "app/widgets/FloatingToolWindow.h"
#include "app/widgets/MenuBarManager.h"

#include "app/support/Gui.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace selvane;
using namespace selvane::test;

namespace
{

/** Registers New and Open... as the application does, and nothing else. */
class FileCommands : public juce::ApplicationCommandTarget
{
public:
    // Null ends the chain of targets here, so no other object is asked for commands.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override
    {
        commands.add(MenuBarManager::newShowCommand);
        commands.add(MenuBarManager::openShowCommand);
    }
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // The second name covers every other id, which is enough because getAllCommands lists just
        // these two.
        info.setInfo(id == MenuBarManager::newShowCommand ? "New" : "Open...", "", "File", 0);
    }
    bool perform(const InvocationInfo&) override { return true; }
};

// Flattens a menu into its labels in order, with "---" for a separator, so a whole menu can be
// compared with one list. Submenus are not entered.
std::vector<std::string> itemsOf(const juce::PopupMenu& menu)
{
    std::vector<std::string> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        items.push_back(it.getItem().isSeparator ? "---" : it.getItem().text.toStdString());
    return items;
}

} // namespace

TEST(MenuBarManager, TheFileMenuOffersTheKnownCommands)
{
    juce::ApplicationCommandManager commands;
    FileCommands target;
    // Registered before the menu is asked for, since the items come from what the command manager
    // knows.
    commands.registerAllCommandsForTarget(&target);
    MenuBarManager manager(&commands);

    EXPECT_EQ(manager.getMenuBarNames(), juce::StringArray{"File"});
    EXPECT_EQ(itemsOf(manager.getMenu("File")), (std::vector<std::string>{"New", "Open...", "---"}));
    EXPECT_TRUE(itemsOf(manager.getMenu("Edit")).empty());
    // Menu names are matched with their case, so "file" gives an empty menu like an unknown name.
    EXPECT_TRUE(itemsOf(manager.getMenu("file")).empty());
    EXPECT_TRUE(itemsOf(manager.getExtraMenuItems()).empty());

    // A null command manager is accepted and leaves even the File menu empty.
    MenuBarManager withoutCommands(nullptr);
    EXPECT_TRUE(itemsOf(withoutCommands.getMenu("File")).empty());
}

TEST(MenuBarManager, EachUpdateBuildsAFreshEmptyModel)
{
    MenuBarManager manager(nullptr);
    EXPECT_EQ(manager.getMenuBarModel(), nullptr);

    // The model is built in the asynchronous callback, so the message loop has to run before it
    // can appear.
    manager.triggerAsyncUpdate();
    ASSERT_TRUE(pumpUntil([&] { return manager.getMenuBarModel() != nullptr; }));
    EXPECT_TRUE(manager.getMenuBarModel()->getMenuBarNames().isEmpty());

    manager.clearMenuBarModel();
    EXPECT_EQ(manager.getMenuBarModel(), nullptr);
    manager.triggerAsyncUpdate();
    EXPECT_TRUE(pumpUntil([&] { return manager.getMenuBarModel() != nullptr; }));
}

TEST(FloatingToolWindow, TheEscapeKeyClosesAndDeletesTheWindow)
{
    // The array owns its windows, so taking one out of it also deletes it.
    juce::OwnedArray<juce::Component> windows;
    auto content = std::make_unique<juce::Label>("content", "Tool");
    auto* window = new FloatingToolWindow("Tools", "unused", std::move(content), &windows, true, 300, 200,
                                          100, 80, 800, 600);
    // The window gets the list's address in its constructor, but the test adds it to the list
    // itself.
    windows.add(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_EQ(window->getContentComponent()->getName(), "content");

    // After this call `window` points to a deleted object, so the checks below look only at the
    // list and the desktop.
    EXPECT_TRUE(window->escapeKeyPressed());
    EXPECT_EQ(windows.size(), 0);
    EXPECT_EQ(countOnDesktop<FloatingToolWindow>(), 0);
}

TEST(FloatingToolWindow, AWindowOutsideItsListStaysOpen)
{
    juce::OwnedArray<juce::Component> windows;
    // The list never holds this window, so the unique_ptr owns it. The null content shows that a
    // window can be made without any.
    std::unique_ptr<FloatingToolWindow> stray(
        new FloatingToolWindow("Tools", "", nullptr, &windows, false, 300, 200, 100, 80, 800, 600));
    // The key still counts as handled although nothing closes, and the close button leaves the
    // window open as well.
    EXPECT_TRUE(stray->escapeKeyPressed());
    stray->closeButtonPressed();
    EXPECT_TRUE(stray->isVisible());
    EXPECT_EQ(countOnDesktop<FloatingToolWindow>(), 1);
}
