/*
 * Ties the show manager, the windows, the single-instance claim and JUCE's commands into one run
 * of the program. A show file can come from the command line in the constructor or from a later
 * start through anotherInstanceStarted; both ways meet in openShowFromArgument, which has the path
 * checked before the show manager sees it. Text from a later start arrives on the listener's
 * thread and is moved to the message thread before it touches the application. initialise and
 * shutdown mirror each other: what the first starts, the second stops.
 */
#include "app/application/AppsApplication.h"

#include "app/instance/SingleInstance.h"
#include "app/settings/SettingsFile.h"
#include "app/settings/VersionInfo.h"
#include "app/webui/PageArchive.h"
#include "common/contracts/Contracts.h"
#include "common/log/Log.h"
#include "common/stats/StatsLogger.h"
#include "common/terminate/TerminateHandler.h"
#include "show/local/LocalShow.h"

#include <exception>

namespace selvane
{

// Members are built in the order the header declares them, not the order written here. The
// settings must stay declared before the log file and the show manager, and the two dialogs before
// the show manager, because each is used to build the later ones.
AppsApplication::AppsApplication(SingleInstance* claimedInstance)
    : settings(openSettingsFile())
    , logFile(createLogFile(settings.getPropertiesFile().getFile().getParentDirectory()))
    , showManager(ShowManager::Services{settings.getPropertiesFile(), savePrompt, fileDialogs})
    , instance(claimedInstance)
{
    LOG_INFO("Lumeno started with version {}", getVersionInfo().toString());
    releaseChecker = std::make_unique<NewReleaseChecker>(releaseSettings);
    std::set_terminate(&TerminateHandler::handleTerminate);
    StatsLogger::instance().startReporting(60000);

    // Before the window exists: the page's first documents already describe the show.
    const auto arguments = getCommandLineParameterArray();
    // Only the first argument is looked at; further ones are ignored.
    if (!arguments.isEmpty())
        openShowFromArgument(arguments[0]);
}

AppsApplication::~AppsApplication() = default;

DocumentProvider::ArchiveLookup AppsApplication::getPageArchive() const
{
    // Captures nothing, so the lookup does not depend on this object's lifetime.
    return [](const juce::String& name) { return readPageEntry(name); };
}

AppsApplication* AppsApplication::getRunning()
{
    // The cast gives null both when no application object exists and when the process runs a
    // different application class.
    return dynamic_cast<AppsApplication*>(juce::JUCEApplicationBase::getInstance());
}

// With the current folder /data, 'a.show' in quotes becomes /data/a.show, and ~/a.show becomes
// /data/~/a.show. The leading slash is tested as well because JUCE also counts a path starting
// with "~" as absolute, and the "./" in front keeps getChildFile from doing the same.
std::optional<juce::File> AppsApplication::showFileFromArgument(juce::String argument)
{
    if (argument.startsWithChar('"') || argument.startsWithChar('\''))
    {
        const auto quote = argument[0];
        argument = argument.substring(1);
        // A closing quote goes only if it matches the opening one; a lone quote leaves an empty
        // argument, which is refused below.
        if (argument.endsWithChar(quote))
            argument = argument.dropLastCharacters(1);
    }
    if (argument.isEmpty() || argument.containsChar(0))
        return std::nullopt;
    // Taken as a path as it stands: "~" means nothing special here.
    const auto file = juce::File::isAbsolutePath(argument) && argument.startsWithChar('/')
                          ? juce::File(argument)
                          : juce::File::getCurrentWorkingDirectory().getChildFile("./" + argument);
    // A folder fails this test too.
    if (!file.existsAsFile())
        return std::nullopt;
    return file;
}

void AppsApplication::openShowFromArgument(const juce::String& argument)
{
    if (const auto file = showFileFromArgument(argument))
    {
        // With unsaved changes the user is asked first; the show may open later, or not at all.
        showManager.openLocalShow(*file);
        // The current show is compared with the file because openLocalShow may return before
        // anything is opened; the line is logged only if the show is already there.
        if (const auto* local = dynamic_cast<const LocalShow*>(showManager.getCurrentShow());
            local != nullptr && local->getFile() == *file)
            LOG_INFO("Opened the show file {}", file->getFullPathName());
    }
    else
        LOG_INFO("The argument {} names no show file; nothing opened", argument.substring(0, 300));
}

void AppsApplication::initialise(const juce::String&)
{
    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    // JUCE calls getAllCommands and getCommandInfo from here, so both must work before the window
    // is shown.
    commandManager->registerAllCommandsForTarget(this);
    windowManager.showMainWindow();

    if (instance != nullptr)
    {
        // The listener's thread only carries this reference along; it is read in the posted call,
        // on the message thread, where a destroyed application shows up as null.
        juce::WeakReference<AppsApplication> self(this);
        instance->startListening(
            [self](std::string text)
            {
                juce::MessageManager::callAsync(
                    [self, text = std::move(text)]
                    {
                        if (auto* application = self.get())
                            application->anotherInstanceStarted(
                                juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
                    });
            });
    }
}

void AppsApplication::shutdown()
{
    // Comes first so that no new text is taken in while the windows close.
    if (instance != nullptr)
        instance->stopListening();
    StatsLogger::instance().stopReporting();
    // The windows go while the command manager still exists, since getCommandManager fails its
    // contract once it is reset.
    windowManager.closeAll();
    commandManager.reset();
}

void AppsApplication::anotherInstanceStarted(const juce::String& commandLine)
{
    juce::StringArray tokens;
    // Spaces inside double quotes do not split, and the quotes stay on the token: "my show" extra
    // gives two tokens, the first still quoted. showFileFromArgument then removes the quotes.
    tokens.addTokens(commandLine, " \t\r\n", "\"");
    tokens.removeEmptyStrings();
    if (tokens.isEmpty())
        return;
    openShowFromArgument(tokens[0]);
}

void AppsApplication::systemRequestedQuit()
{
    // A remote show's data lives on the Core: only a local show with changes is asked about.
    showManager.askToSaveIfNeeded(
        SavePopupReason::closingApplication,
        [](SavePopupResult result)
        {
            // Any other answer leaves the program running.
            if (result == SavePopupResult::proceed)
                juce::JUCEApplicationBase::quit();
        },
        true);
}

juce::ApplicationCommandManager& AppsApplication::getCommandManager()
{
    Expects(commandManager != nullptr);
    return *commandManager;
}

void AppsApplication::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    // Keeps JUCE's own quit command in the list.
    juce::JUCEApplication::getAllCommands(commands);
    commands.add(newCommand);
    commands.add(openCommand);
}

void AppsApplication::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID == newCommand)
    {
        result.setInfo("New", "Is a Demo for New", "General", 0);
        result.addDefaultKeypress('n', juce::ModifierKeys::commandModifier);
    }
    else if (commandID == openCommand)
    {
        result.setInfo("Open...", "Is a Demo for Open", "General", 0);
        result.addDefaultKeypress('o', juce::ModifierKeys::commandModifier);
    }
    else
    {
        juce::JUCEApplication::getCommandInfo(commandID, result);
    }
}

bool AppsApplication::perform(const InvocationInfo& info)
{
    // New and open are the page's business; the commands only claim their keys.
    if (info.commandID == newCommand || info.commandID == openCommand)
        return true;
    // JUCE's quit command ends up in systemRequestedQuit, so the keyboard way out asks about
    // unsaved changes too.
    return juce::JUCEApplication::perform(info);
}

} // namespace selvane
