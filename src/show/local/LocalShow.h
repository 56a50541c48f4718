#pragma once

// The show the program edits by itself: its trees live in the process, it is stored as one
// ".orvikshow" XML file, and its snapshots are files in the folder "snapshots" beside it.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <SelvaneOrvikShow treeVersion="3" name="Gala" numInputChannels="64" numOutputChannels="32">
//     <snapshotFile type="selvane-snapshot" version="1" name="session_snapshot">
//       <data>Base64 of the session snapshot: /CHANNELS, /VENUE, /IMMERSIVE, /OSC</data>
//     </snapshotFile>
//   </SelvaneOrvikShow>
//
// The root carries the SHOW properties except "isDirty"; the snapshot lists are rebuilt from
// the snapshot folder (SnapshotDirectoryWatcher) and are not stored. A show without a file
// keeps its snapshots in a temporary folder until it is first saved.
//
// The show owns its OSC control (OSCManager), its snapshot hub with the four section managers
// and the snapshot folder watcher, and builds them in this order before it loads its file.
//
// A show file is outside input: it is read within bounds, and one that is damaged (no XML, a
// wrong root, a channel count outside 0 to 512, session snapshot data that does not decode or
// does not fit the show, channel collections of other sizes than the counts) is refused whole
// with an ERROR line, and the show is left as it was.
//
// "isDirty" on SHOW marks unsaved changes: any change in SHOW, CHANNELS, VENUE, IMMERSIVE or
// OSC sets it (not the snapshot lists, not DEBUG); loading and saving clear it.
//
// Message thread only.

#include "common/listeners/OrderedListenerList.h"
#include "model/show/ChannelCountUpkeep.h"
#include "model/show/Show.h"
#include "osc/OSCManager.h"
#include "snapshots/folder/SnapshotDirectoryWatcher.h"
#include "snapshots/hub/SnapshotHub.h"
#include "snapshots/manager/SnapshotManager.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace selvane
{

class LocalShow : public Show, public juce::ValueTree::Listener
{
public:
    /** Told after the trees that depend on the channel counts have been brought in line with
        new counts (each -1 when the stored count was refused). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void channelCountsChanged(int numInputChannels, int numOutputChannels) = 0;
    };

    /** The extension of show files. */
    static const juce::String fileExtension;
    /** The folder beside the show file that holds its snapshots. */
    static const juce::String snapshotFolderName;
    /** The name of the session snapshot inside the show file. */
    static const juce::String sessionSnapshotName;
    /** The replies of the snapshot operations. */
    static const juce::String successReply;
    static const juce::String errorReply;

    /** Builds the default show, loads `file` when it is not the empty file (see loadFromFile)
        and points the snapshot folder watcher at the folder "snapshots" beside it, or at a new
        temporary folder for a show without a file. Reports nothing: a file that cannot be
        loaded leaves the default show, with an ERROR line when the file exists. The show is
        not dirty afterwards. A `document` already read from `file` is loaded instead of
        reading the file again. */
    LocalShow(ShowType type, const juce::File& file,
              std::shared_ptr<const juce::XmlElement> document = nullptr);
    /** Lets the snapshot folder go (a temporary one is deleted) and unregisters the trees. */
    ~LocalShow() override;

    LocalShow(const LocalShow&) = delete;
    LocalShow& operator=(const LocalShow&) = delete;

    /** "SelvaneOrvikShow". */
    static juce::String getRootTagName();

    // Show ---------------------------------------------------------------------------------

    /** Saves to the show's own file; failure at once when the show has none. The callback,
        when set, is called before this returns. */
    void save(SaveCallback onDone) override;
    void forEachSnapshotSection(SectionFunction fn) const override;
    void loadSnapshot(const juce::String& section, const juce::String& name,
                      std::optional<double> transitionTime, ReplyCallback onDone) override;
    void saveSnapshot(const juce::String& section, const juce::String& name, ReplyCallback onDone) override;
    void deleteSnapshot(const juce::String& section, const juce::String& name, ReplyCallback onDone) override;

    // Show file ----------------------------------------------------------------------------

    /** What saveAs did: whether the show was saved, and which snapshot files and folders (their
        paths in the old snapshot folder) it left out because their names would lead outside
        the new snapshot folder. */
    struct SaveAsResult
    {
        bool saved = false;
        juce::StringArray leftOut;

        explicit operator bool() const { return saved; }
        /** failure, success, or savedWithoutSomeSnapshots when something was left out. */
        SaveResult toSaveResult() const;
    };

    /** Writes the show file to `file` (the empty file: the show's own file). The file is
        written beside the target and then moved over it, so a failed save leaves the previous
        file as it was. Saving to another file (a move) also names an unnamed show after the
        file, copies the snapshot folder to the folder "snapshots" beside the new file, checks
        every copied file and only then lets the old folder go (a temporary one is deleted).
        A snapshot file or folder whose name would lead outside the new folder (Helpers::
        joinToFolder) is left out with a WARNING and named in the result; nothing is ever
        written outside the new folder. Not saved, with an ERROR line, when there is no
        target, the file cannot be written or the snapshot folder cannot be copied; the show's
        file, its snapshot folder and "isDirty" then stay as they were. On success "isDirty"
        is cleared. */
    SaveAsResult saveAs(const juce::File& file);

    /** Loads a parsed show document (its root element) into the show: the SHOW "name" and
        channel counts from the root's attributes, then the session snapshot, and clears
        "isDirty". The whole document is checked first (findShowDocumentFault): a damaged one
        is refused with an ERROR line and nothing of the show changes. Returns whether it was
        loaded. */
    bool loadSession(const juce::XmlElement& root);
    /** Reads the show file within bounds and loads it with loadSession. False, with an ERROR
        line, when the file cannot be read or is refused; false without a message when the show
        has no file or the file does not exist. */
    bool loadFromFile();

    /** The document saveAs writes. */
    std::unique_ptr<juce::XmlElement> createShowXml() const;
    /** A snapshot manager named "session_snapshot" over /CHANNELS, /VENUE, /IMMERSIVE and /OSC
        of this show, in this order, without exclusions. On recall its /CHANNELS entry must hold
        as many input and output channels as SHOW counts. */
    std::unique_ptr<SnapshotManager> createSessionSnapshotManager() const;

    /** The show document in a file, read within bounds, or null with `fault` set. */
    static std::unique_ptr<juce::XmlElement> readShowDocument(const juce::File& file, juce::String& fault);
    /** Empty when loadSession would load the document into a show, else why not. Needs no
        show: the show manager can check a file before it closes the current show. */
    static std::optional<juce::String> findShowDocumentFault(const juce::XmlElement& root);

    // Parts --------------------------------------------------------------------------------

    bool hasFile() const { return showFile != juce::File(); }
    const juce::File& getFile() const { return showFile; }
    /** The snapshot folder the watcher mirrors. */
    juce::File getSnapshotDirectory() const { return watcher.getDirectory(); }
    SnapshotDirectoryWatcher& getSnapshotDirectoryWatcher() { return watcher; }
    SnapshotHub& getSnapshotHub() { return snapshotHub; }
    /** The OSC control of this show (its ports open while the show lives). */
    OSCManager& getOSCManager() { return oscManager; }
    const OSCManager& getOSCManager() const { return oscManager; }

    /** Adds at the end; a null pointer and a listener already there are ignored. */
    void addListener(Listener* listener) { listeners.add(listener); }
    /** Safe during a notification. */
    void removeListener(Listener* listener) { listeners.remove(listener); }

private:
    /** The counts a session snapshot's /CHANNELS must hold. */
    struct ChannelCounts
    {
        int inputs = 0;
        int outputs = 0;
    };
    /** What a checked show document gives: the SHOW properties to copy and the decoded
        session snapshot (invalid when the document has none). */
    struct CheckedDocument
    {
        juce::ValueTree showProperties;
        juce::ValueTree sessionSnapshot;
    };

    static std::unique_ptr<SnapshotManager>
    createSessionSnapshotManager(const vt::ChannelsReader& channels, const vt::VenueReader& venue,
                                 const vt::ImmersiveReader& immersive, const vt::OscReader& osc,
                                 std::function<ChannelCounts()> expectedCounts);
    /** Checks the document against the trees the session manager is built over. */
    static std::optional<juce::String> checkShowDocument(const juce::XmlElement& root,
                                                         const vt::ShowReader& show,
                                                         const vt::ChannelsReader& channels,
                                                         const vt::VenueReader& venue,
                                                         const vt::ImmersiveReader& immersive,
                                                         const vt::OscReader& osc, CheckedDocument& checked);
    bool copySnapshotFolder(const juce::File& from, const juce::File& to, juce::StringArray& leftOut);
    /** loadSession of the show file's document, with an ERROR line when it is refused. */
    bool loadDocument(const juce::XmlElement& document);

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void markDirty();

    juce::File showFile;
    /** SHOW, CHANNELS, VENUE, IMMERSIVE and OSC: changes here make the show dirty. */
    std::array<juce::ValueTree, 5> watchedTrees;
    /** Installed once the constructor has loaded the file, so that loading does not run it. */
    std::optional<vt::ChannelCountUpkeep> channelCountUpkeep;

    /** Built before the snapshot hub, which it only keeps a reference to, and before the file
        is loaded: stored OSC settings and custom modules reach it as tree changes. */
    OSCManager oscManager;
    SnapshotDirectoryWatcher watcher;
    SnapshotHub snapshotHub;
    selvane::OrderedListenerList<Listener> listeners;
};

} // namespace selvane
