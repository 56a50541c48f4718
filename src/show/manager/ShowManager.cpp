/*
 * Carries every change of the current show. Each opener settles what it can beforehand, goes
 * through closeShowInternal, and makes the new show and hands it to openShow only once the old one
 * is gone. The save question and the dialogs answer by callback, so the rest of an operation often
 * runs after the method that began it has returned and must look at `show` afresh. Saving to a
 * file ends in saveToChosenLocation, which also feeds the recent shows. A cancelled question or a
 * failed save leaves the current show in place.
 */
#include "show/manager/ShowManager.h"

#include "common/contracts/Contracts.h"
#include "common/helpers/Helpers.h"
#include "common/log/Log.h"
#include "corelink/remote/RemoteShow.h"
#include "show/access/Apps.h"
#include "show/archive/ArchiveUnpacker.h"
#include "show/dialogs/ShowHelpers.h"
#include "show/local/OfflineShow.h"
#include "snapshots/file/SnapshotDocument.h"

#include <utility>

namespace selvane
{

namespace
{

// The Services refer to objects of Apps without owning them, so those must outlive the manager
// built from them.
ShowManager::Services servicesOfTheApplication()
{
    auto* apps = Apps::getInstance();
    Expects(apps != nullptr);
    return {apps->getSettings().getPropertiesFile(), apps->getSavePrompt(), apps->getFileDialogs(),
            apps->getExampleShowArchives()};
}

// Callbacks are optional here (closeShow passes an empty one), and calling an empty std::function
// would throw.
template <typename Callback, typename Value>
void callIfSet(const Callback& callback, Value value)
{
    if (callback)
        callback(value);
}

/** The whole entry read within bounds and parsed, or null. */
std::unique_ptr<juce::XmlElement> readDocument(juce::InputStream& stream)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out(bytes, false);
    // One byte more than the limit is let through, so an entry that is too large can be told from
    // one that fits exactly.
    out.writeFromInputStream(stream, snapshots::maxDocumentBytes + 1);
    // The stream grows its block ahead of the data; flush trims it, so that getSize below counts
    // only bytes of the entry.
    out.flush();
    juce::String fault;
    return snapshots::readXmlBytes(bytes.getData(), bytes.getSize(), false, fault);
}

} // namespace

ShowManager::ShowManager()
    : ShowManager(servicesOfTheApplication())
{
}

ShowManager::ShowManager(const Services& services)
    : recentlyOpenedShows(services.settings)
    , savePrompt(services.savePrompt)
    , fileChooser(services.fileDialogs)
    , examples(services.examples)
{
}

ShowManager::~ShowManager()
{
    // Done while all members still exist. Left to the members' own destruction, the show would go
    // last, after the listener list, and no follower would hear of it.
    closeCurrentShow();
}

Show& ShowManager::getShow()
{
    Expects(show != nullptr);
    return *show;
}

// The question ----------------------------------------------------------------------------------

SaveQuestion ShowManager::getSaveQuestion(SavePopupReason reason)
{
    juce::String message;
    switch (reason)
    {
    case SavePopupReason::newShow:
        message = "Would you like to save your changes before creating a new show?";
        break;
    case SavePopupReason::openingAnotherShow:
        message = "Would you like to save your changes before opening another show?";
        break;
    case SavePopupReason::closingCurrentShow:
        message = "Would you like to save your changes before closing the current show?";
        break;
    case SavePopupReason::closingApplication:
        message = "Would you like to save your changes before closing the application?";
        break;
    default:
        message = "Would you like to save your changes before proceeding?";
        break;
    }
    return {"Save changes?", message, {"Yes", "Discard changes", "Cancel"}};
}

void ShowManager::askToSaveIfNeeded(SavePopupReason reason, SavePopupCallback onDone, bool skipRemote)
{
    if (show == nullptr || !show->isDirty())
    {
        // On this path the callback runs before the method returns, so callers must have their
        // state in order before they call.
        callIfSet(onDone, SavePopupResult::proceed);
        return;
    }
    if (show->getType() == ShowType::remote)
    {
        auto* remote = dynamic_cast<RemoteShow*>(show.get());
        // Changes on a remote show matter only while its Core has a show loaded; otherwise there
        // is nothing to save. With skipRemote the changes are passed over without looking at the
        // Core.
        if (skipRemote || (remote != nullptr && !remote->getCoreShowManagerInfo().getIsShowLoaded()))
        {
            callIfSet(onDone, SavePopupResult::proceed);
            return;
        }
    }
    askToSaveAsync(reason, std::move(onDone));
}

void ShowManager::askToSaveAsync(SavePopupReason reason, SavePopupCallback onDone)
{
    // Numbers the question. If question 1 is still open when question 2 is asked, the counter
    // stands at 2, the answer to 1 no longer matches, and the callback of question 1 is never
    // called.
    const auto question = ++*latestQuestion;
    // The manager holds the only lasting reference to the counter, so a weak pointer that cannot
    // be locked means the manager is gone, and `this` is not touched.
    savePrompt.ask(getSaveQuestion(reason),
                   [this, latest = std::weak_ptr<std::uint64_t>(latestQuestion), question,
                    onDone = std::move(onDone)](int answer)
                   {
                       // A replaced question, or one whose manager is gone, is not answered.
                       const auto current = latest.lock();
                       if (current == nullptr || *current != question)
                           return;
                       // Uses the question up before acting on it: after question 2 is answered
                       // the counter is 3, so a second answer to the same question is dropped.
                       ++*current;
                       const auto callback = onDone; // the call may destroy this function
                       handleSaveAnswer(answer, callback);
                   });
}

void ShowManager::handleSaveAnswer(int answer, const SavePopupCallback& onDone)
{
    switch (answer)
    {
    case static_cast<int>(SaveAnswer::yes):
        // The outcome waits for the save, which for a show without a file means the save dialog
        // first. Whatever wasSaved does not accept is passed on as saveFailed, so the caller does
        // not go on to close the show.
        saveShow(
            [onDone](SaveResult result) {
                callIfSet(onDone, wasSaved(result) ? SavePopupResult::proceed : SavePopupResult::saveFailed);
            });
        break;
    case static_cast<int>(SaveAnswer::discard):
        // Nothing is undone here; the changes are lost only when the caller goes on to close the
        // show.
        callIfSet(onDone, SavePopupResult::proceed);
        break;
    default: // "Cancel", the box dismissed, or a code no button has
        callIfSet(onDone, SavePopupResult::cancelled);
        break;
    }
}

// The shared first half of opening and closing. With no current show the question is skipped,
// closeCurrentShow does nothing and onDone still gets `closed`, so the openers need no special
// case for an empty start.
void ShowManager::closeShowInternal(SavePopupReason reason, CloseCallback&& onDone, bool skipRemote)
{
    askToSaveIfNeeded(
        reason,
        [this, onDone = std::move(onDone)](SavePopupResult result)
        {
            // A failed save is reported as `cancelled` too: to an opener both mean that the old
            // show stays and nothing new is made.
            if (result != SavePopupResult::proceed)
            {
                callIfSet(onDone, CloseResult::cancelled);
                return;
            }
            // Must come before the callback, because the openers call openShow there, which
            // requires that no show is current.
            closeCurrentShow();
            callIfSet(onDone, CloseResult::closed);
        },
        skipRemote);
}

// Opening ------------------------------------------------------------------------------------

void ShowManager::openNewShow()
{
    closeShowInternal(
        SavePopupReason::newShow,
        [this](CloseResult result)
        {
            if (result != CloseResult::closed)
                return;
            auto newShow = std::make_unique<OfflineShow>(juce::File());
            // An untouched new show must not bring up the save question when it is replaced or
            // closed.
            newShow->clearDirtyFlag();
            openShow(std::move(newShow));
        },
        true);
}

void ShowManager::openLocalShow(const juce::File& file)
{
    if (file == juce::File())
    {
        // The chosen file comes back through this same method and so passes the same checks as a
        // file given directly.
        promptUserToChooseOpenLocation([this](juce::File chosen) { openLocalShow(chosen); });
        return;
    }
    if (!file.existsAsFile())
        return;

    // A file that is no sound show document would leave a default show bound to it, which the
    // next save would write over the file: it is refused before anything changes.
    // What was checked is what opens: the file is not read a second time.
    juce::String fault;
    std::shared_ptr<const juce::XmlElement> document = LocalShow::readShowDocument(file, fault);
    if (document != nullptr)
    {
        // The fault of reading and the fault of the content end up in the same string, so the one
        // test below refuses the file for either.
        if (const auto refused = LocalShow::findShowDocumentFault(*document))
            fault = *refused;
    }
    if (fault.isNotEmpty())
    {
        LOG_ERROR("Show file {} is not opened: {}", file.getFullPathName(), fault);
        return;
    }

    // The document is held by the callback for as long as the save question stays open. It is a
    // shared pointer because a std::function needs a callable that can be copied.
    closeShowInternal(
        SavePopupReason::openingAnotherShow,
        [this, file, document](CloseResult result)
        {
            if (result != CloseResult::closed)
                return;
            openShow(std::make_unique<OfflineShow>(file, document));
            recentlyOpenedShows.add(file);
        },
        true);
}

void ShowManager::openRemoteConnection(const juce::String& host, int port)
{
    // The old show is closed before the connection is tried, so a Core that cannot be reached does
    // not bring it back. Passing false means a remote show with unsaved changes is asked about
    // here, unlike in the other openers.
    closeShowInternal(
        SavePopupReason::openingAnotherShow,
        [this, host, port](CloseResult result)
        {
            if (result == CloseResult::closed)
                openShow(std::make_unique<RemoteShow>(host, port));
        },
        false);
}

void ShowManager::promptUserToChooseOpenLocation(std::function<void(juce::File)> onChosen)
{
    ShowHelpers::promptUserToChooseOpenLocation(fileChooser, std::move(onChosen), "Open Show");
}

// Example shows -------------------------------------------------------------------------------

std::shared_ptr<juce::ZipFile> ShowManager::getExampleShowArchive(const juce::String& name) const
{
    const auto bytes = examples.find(name);
    if (!bytes.has_value() || bytes->data == nullptr)
        return nullptr;
    // The stream reads the embedded bytes in place (false: no copy) and the ZipFile deletes the
    // stream (true). The bytes must therefore stay valid as long as the archive does.
    return std::make_shared<juce::ZipFile>(new juce::MemoryInputStream(bytes->data, bytes->size, false),
                                           true);
}

void ShowManager::loadExampleShow(const juce::String& name)
{
    // Looked up before the question, so an unknown name neither bothers the user nor closes the
    // current show.
    auto archive = getExampleShowArchive(name);
    if (archive == nullptr)
    {
        LOG_ERROR("Example show not found: {}", name);
        return;
    }
    // The callback shares ownership of the archive, which keeps it open until the question is
    // answered.
    closeShowInternal(
        SavePopupReason::openingAnotherShow,
        [this, archive = std::move(archive), name](CloseResult result)
        {
            if (result == CloseResult::closed)
                openExampleShow(*archive, name);
        },
        true);
}

// Runs after the old show has been closed, so each early return below leaves the application
// without a current show.
void ShowManager::openExampleShow(juce::ZipFile& archive, const juce::String& name)
{
    const auto documentName = name + ShowHelpers::getShowFileExtension();
    const auto* entry = archive.getEntry(documentName);
    if (entry == nullptr)
    {
        LOG_ERROR("Example show file not found in zip: {}", name);
        return;
    }
    // createStreamForEntry hands over a stream that the caller has to delete. It reads from the
    // archive, which must outlive it.
    const std::unique_ptr<juce::InputStream> stream(archive.createStreamForEntry(*entry));
    if (stream == nullptr)
    {
        LOG_ERROR("Failed to create input stream for example show: {}", name);
        return;
    }
    const auto document = readDocument(*stream);
    if (document == nullptr)
    {
        LOG_ERROR("Failed to parse XML for example show: {}", name);
        return;
    }

    auto example = std::make_unique<OfflineShow>(juce::File());
    // The session is loaded before the show becomes current: a refused example is simply destroyed
    // and followers never see it.
    if (!example->loadSession(*document))
    {
        LOG_ERROR("Example show {} is not opened: its show document is refused", name);
        return;
    }

    // The snapshot files land in the section folders of the new, empty temporary folder.
    const auto folder = example->getSnapshotDirectory();
    // A failure here is only logged. The document has already loaded, so the show still opens,
    // with whatever files did arrive.
    if (const auto unpacked = archive::unpackArchive(archive, folder); unpacked.failed())
        LOG_ERROR("Example show {} is not fully unpacked: {}", name, unpacked.getErrorMessage());
    // The archive carries the show document next to the snapshots. It was read straight from the
    // archive above, so its unpacked copy is not left among the snapshot files.
    if (const auto unpackedDocument = Helpers::joinToFolder(folder, documentName);
        unpackedDocument.has_value() && unpackedDocument->existsAsFile())
        unpackedDocument->deleteFile();

    openShow(std::move(example));
}

// Saving ------------------------------------------------------------------------------------

void ShowManager::saveShow(SaveCallback onDone)
{
    if (show == nullptr)
    {
        callIfSet(onDone, SaveResult::failure);
        return;
    }

    if (show->getType() == ShowType::local)
    {
        auto* local = dynamic_cast<LocalShow*>(show.get());
        // The type and the class are tested separately; a show that calls itself local without
        // being a LocalShow ends in failure instead of a null access.
        if (local == nullptr)
        {
            callIfSet(onDone, SaveResult::failure);
        }
        else if (local->hasFile())
        {
            // Takes the same way as a file picked in the dialog, so an ordinary save also moves
            // the show to the front of the recent shows. No dialog comes between, and the callback
            // is not delayed by one.
            saveToChosenLocation(local->getFile(), onDone);
        }
        else
        {
            ShowHelpers::promptUserToChooseSaveLocation(
                fileChooser,
                [this, onDone](std::optional<juce::File> chosen) { saveToChosenLocation(chosen, onDone); },
                "Save Show");
        }
        return;
    }

    if (show->getType() == ShowType::remote && dynamic_cast<RemoteShow*>(show.get()) != nullptr)
    {
        // The show itself reports the result. There is no file on this side, so the recent shows
        // stay as they are.
        show->save(std::move(onDone));
        return;
    }
    callIfSet(onDone, SaveResult::failure);
}

void ShowManager::saveShowAs(SaveCallback onDone)
{
    // Refused before a dialog appears, so the user is not asked for a location that could not be
    // used.
    if (show == nullptr || show->getType() != ShowType::local)
    {
        callIfSet(onDone, SaveResult::failure);
        return;
    }
    ShowHelpers::promptUserToChooseSaveLocation(
        fileChooser,
        [this, onDone](std::optional<juce::File> chosen) { saveToChosenLocation(chosen, onDone); },
        "Save Show As");
}

void ShowManager::saveToChosenLocation(const std::optional<juce::File>& chosen, const SaveCallback& onDone)
{
    // The show current now, which need not be the one the dialog was opened for.
    auto* local = dynamic_cast<LocalShow*>(show.get());
    // The cast also gives null when there is no show. A show closed or replaced by a remote one
    // while the dialog was open, or a dialog that brought no location, ends in failure; if the
    // save came from the answer "Yes", that keeps the show from being closed.
    if (local == nullptr || !chosen.has_value())
    {
        callIfSet(onDone, SaveResult::failure);
        return;
    }
    // The result is tested as a success flag for the recent shows and then turned into a
    // SaveResult, which can say more than yes or no.
    const auto saved = local->saveAs(*chosen);
    if (saved)
        recentlyOpenedShows.add(*chosen);
    callIfSet(onDone, saved.toSaveResult());
}

// Closing ------------------------------------------------------------------------------------

void ShowManager::closeShow()
{
    closeShowInternal(SavePopupReason::closingCurrentShow, {}, true);
}

void ShowManager::closeRemoteShow(CloseCallback onDone)
{
    if (show == nullptr || show->getType() != ShowType::remote)
        return;
    // Asks directly instead of using closeShowInternal, which would destroy the RemoteShow and
    // with it the connection that is to stay.
    askToSaveIfNeeded(
        SavePopupReason::closingCurrentShow,
        [this, onDone = std::move(onDone)](SavePopupResult result)
        {
            if (result != SavePopupResult::proceed)
                return;
            // Looked up again because a save chosen with "Yes" may finish later, when another show
            // or none may be current.
            if (auto* remote = dynamic_cast<RemoteShow*>(show.get()))
                remote->closeShow(onDone);
        },
        false);
}

void ShowManager::closeCurrentShow()
{
    if (show == nullptr)
        return;
    // A question still open was asked about this show: its answer must not act on the next.
    ++*latestQuestion;
    // The order is the contract with followers: during showAboutToClose the show is alive and
    // still current, so they can let go of it; by showClosed it is destroyed and hasShow is false.
    notifyShowAboutToClose(*show);
    show.reset();
    notifyShowClosed();
}

void ShowManager::openShow(std::unique_ptr<Show> newShow)
{
    // Two shows never exist at once: the old one was closed before the new one was made.
    Expects(show == nullptr);
    // Set before the followers are told, so that getShow already returns the new show inside
    // showOpened.
    show = std::move(newShow);
    notifyShowOpened(*show);
}

// Followers -----------------------------------------------------------------------------------

void ShowManager::notifyShowOpened(Show& openedShow)
{
    listeners.call([&](Listener& listener) { listener.showOpened(openedShow); });
}

void ShowManager::notifyShowAboutToClose(Show& closingShow)
{
    listeners.call([&](Listener& listener) { listener.showAboutToClose(closingShow); });
}

void ShowManager::notifyShowClosed()
{
    listeners.call([](Listener& listener) { listener.showClosed(); });
}

} // namespace selvane
