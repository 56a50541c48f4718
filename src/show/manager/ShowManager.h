#pragma once

// The one current show of the application and its life cycle: a new show, a show opened from a
// file, a show that lives on a Core, an example show, saving, saving under a new name, closing,
// and the question that offers to save unsaved changes first. At any time there is no show, one
// offline show or one remote show; the old show is always destroyed before a new one is made.
//
// Followers (ShowManager::Listener) are told, in the order they registered, when a show has
// opened, is about to close and has closed. A replaced show goes: showAboutToClose with it, the
// show destroyed, showClosed, the new show made, showOpened with it. showOpened is not replayed
// to a follower that registers later: it asks hasShow and getShow itself.
//
// The save question and the file dialogs are asynchronous: the operation goes on when the user
// answers, and only the latest question and the latest dialog are answered; an answer of one
// that a later one has replaced is ignored.
//
// Message thread only. Nothing blocks except making a remote show, which connects to the Core
// for at most 5000 ms.

#include "common/listeners/OrderedListenerList.h"
#include "model/show/Show.h"
#include "show/dialogs/FileDialogs.h"
#include "show/dialogs/SavePrompt.h"
#include "show/examples/ExampleShowArchives.h"
#include "show/recent/RecentlyOpenedShows.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace selvane
{

class LocalShow;

class ShowManager
{
public:
    class Listener
    {
    public:
        /** Does not unregister itself: a follower removes itself in its own destructor. */
        virtual ~Listener() = default;
        /** The show has become current; it stays valid until showAboutToClose. */
        virtual void showOpened(Show& show) = 0;
        /** The show is about to be destroyed: let go of everything of it. */
        virtual void showAboutToClose(Show& show) = 0;
        /** The show has been destroyed. */
        virtual void showClosed() {}
    };

    using SaveCallback = std::function<void(SaveResult)>;
    using CloseCallback = std::function<void(CloseResult)>;
    using SavePopupCallback = std::function<void(SavePopupResult)>;

    /** What the manager needs of the program. */
    struct Services
    {
        juce::PropertiesFile& settings;
        SavePrompt& savePrompt;
        FileDialogs& fileDialogs;
        ExampleShowArchives examples = ExampleShowArchives::embedded();
    };

    /** Takes its services from the running application (Apps::getInstance, which must exist). */
    ShowManager();
    /** No show, no listeners, the recent-shows list read from the settings. */
    explicit ShowManager(const Services& services);
    /** Closes the current show without a question (followers are told). */
    ~ShowManager();

    ShowManager(const ShowManager&) = delete;
    ShowManager& operator=(const ShowManager&) = delete;

    /** Adds at the end; a null pointer and a listener already there are ignored. */
    void addListener(Listener* listener) { listeners.add(listener); }
    /** Safe during a notification: a removed listener is not called afterwards. */
    void removeListener(Listener* listener) { listeners.remove(listener); }

    bool hasShow() const { return show != nullptr; }
    /** Only while hasShow. */
    Show& getShow();
    /** The current show, or null. */
    Show* getCurrentShow() const { return show.get(); }
    RecentlyOpenedShows& getRecentlyOpenedShows() { return recentlyOpenedShows; }

    /** After the question (reason newShow; a remote show is not asked), a new empty offline
        show without a file. */
    void openNewShow();
    /** The empty file: the "Open Show" dialog first, then the chosen file. A file that exists
        and holds a show document: after the question, the offline show of that file, which then
        heads the recent shows. A missing path or a folder does nothing; a file that is no sound
        show document is refused with an ERROR line before anything changes. */
    void openLocalShow(const juce::File& file);
    /** After the question (also for a remote show whose Core has a show loaded), the remote
        show of the Core at host:port; it becomes current whether it could connect or not. */
    void openRemoteConnection(const juce::String& host, int port);
    /** "SelvaneOffice", "VantaLab" or "GrandTheatre" (letter case counts): after the question,
        that example as a new offline show without a file, its snapshots unpacked into the
        show's temporary snapshot folder. Failures are logged. */
    void loadExampleShow(const juce::String& name);

    /** An offline show with a file is written to it; one without asks for a location in the
        "Save Show" dialog; a remote show is saved by the Core. Failure at once with no show. A
        save to a file puts the file first in the recent shows. A save to another file that had
        to leave snapshot files out (LocalShow::saveAs) ends in savedWithoutSomeSnapshots. */
    void saveShow(SaveCallback onDone);
    /** An offline show: the "Save Show As" dialog, then as saveShow. Anything else fails at
        once. */
    void saveShowAs(SaveCallback onDone);
    /** After the question (a remote show is not asked), no show is current. */
    void closeShow();
    /** Closes the Core's show of a remote show after the question (asked when the Core has a
        show loaded); the remote show stays current and connected. The callback gets the Core's
        answer; it is not called when there is no remote show, on "Cancel" or when the save
        fails. */
    void closeRemoteShow(CloseCallback onDone);

    /** proceed at once when there is no show, it has no unsaved changes, or it is a remote show
        and skipRemote holds or its Core has no show loaded; otherwise the question for the
        reason: proceed after a successful save or "Discard changes", cancelled after "Cancel",
        saveFailed when the save failed. */
    void askToSaveIfNeeded(SavePopupReason reason, SavePopupCallback onDone, bool skipRemote);

    /** The question's title, buttons ("Yes", "Discard changes", "Cancel") and text for the
        reason. */
    static SaveQuestion getSaveQuestion(SavePopupReason reason);

private:
    void closeShowInternal(SavePopupReason reason, CloseCallback&& onDone, bool skipRemote);
    void askToSaveAsync(SavePopupReason reason, SavePopupCallback onDone);
    void handleSaveAnswer(int answer, const SavePopupCallback& onDone);
    void promptUserToChooseOpenLocation(std::function<void(juce::File)> onChosen);
    void saveToChosenLocation(const std::optional<juce::File>& chosen, const SaveCallback& onDone);

    void closeCurrentShow();
    /** Makes the new show current and tells the followers. */
    void openShow(std::unique_ptr<Show> newShow);
    void notifyShowOpened(Show& openedShow);
    void notifyShowAboutToClose(Show& closingShow);
    void notifyShowClosed();

    std::shared_ptr<juce::ZipFile> getExampleShowArchive(const juce::String& name) const;
    void openExampleShow(juce::ZipFile& archive, const juce::String& name);

    // Declaration order is construction order; the destructor closes the show first, then these
    // go in reverse order.
    std::unique_ptr<Show> show;
    selvane::OrderedListenerList<Listener> listeners;
    RecentlyOpenedShows recentlyOpenedShows;
    SavePrompt& savePrompt;
    /** Counts questions; only the answer to the latest is taken. */
    std::shared_ptr<std::uint64_t> latestQuestion = std::make_shared<std::uint64_t>(0);
    FileDialogHolder fileChooser;
    ExampleShowArchives examples;
};

} // namespace selvane
