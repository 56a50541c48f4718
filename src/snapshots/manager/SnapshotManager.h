#pragma once

// Captures a fixed, named set of subtrees of the show into a snapshot (a tree, and the snapshot
// document that carries it; snapshots/file/SnapshotDocument.h) and lays such a snapshot back
// onto the live trees with applyTree. On recall a source's x, y, z and size glide over the
// transition time; every other property changes at once.
//
// A recall first checks the whole snapshot (document, data, entry count, paths and types, each
// entry's own check, and that every stored item brings the collections its reader requires) and
// applies nothing when any of it fails; the failure is logged as an ERROR. Message thread only.

#include "common/paths/ValueTreePath.h"
#include "model/vt/Reader.h"
#include "snapshots/transitions/ValueTreeTransitionManager.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace selvane
{

class SnapshotManager
{
public:
    /** An owner's own test of a stored subtree against the live one it would be laid onto:
        empty to accept, else why it is refused. */
    using EntryCheck = std::function<std::optional<juce::String>(const juce::ValueTree& live,
                                                                 const juce::ValueTree& stored)>;

    /** An owner's way of fitting checked stored data to the live subtree just before it is
        laid on: returns the data to apply (the stored data itself, or a changed copy). */
    using EntryFit =
        std::function<juce::ValueTree(const juce::ValueTree& live, const juce::ValueTree& stored)>;

    /** One captured subtree. */
    struct Entry
    {
        std::shared_ptr<vt::ReaderBase> root;    ///< shares the tree of the reader given to addEntry
        vt::ValueTreePath path;                  ///< from the root to the captured node
        std::vector<vt::ValueTreePath> excluded; ///< relative to the captured node
        EntryCheck check;                        ///< may be empty
        EntryFit fit;                            ///< may be empty
    };

    /** Told of every recall; called in the order of registration. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void entryApplied(const vt::ReaderBase& root, const juce::String& path, juce::ValueTree data,
                                  bool ok) = 0;
        virtual void snapshotApplied(const juce::String& name, juce::ValueTree snapshot, bool ok) = 0;
    };

    /** The name must be a valid file name (a contract check); it is written into every
        snapshot. */
    explicit SnapshotManager(const juce::String& name);
    /** Test seam: the transitions run on `clock`. */
    SnapshotManager(const juce::String& name, ValueTreeTransitionManager::Clock clock);

    SnapshotManager(const SnapshotManager&) = delete;
    SnapshotManager& operator=(const SnapshotManager&) = delete;

    const juce::String& getName() const { return name; }

    /** Appends an entry over the reader's tree. The path and the exclusions are path texts
        (malformed text is a contract failure); `check` is asked on every recall, and `fit`
        shapes the data of every recall that passed its checks. */
    void addEntry(const vt::ReaderBase& root, const juce::String& path,
                  const juce::StringArray& excluded = {}, EntryCheck check = {}, EntryFit fit = {});
    /** The same as addEntry. */
    void addReaderEntry(const vt::ReaderBase& root, const juce::String& path,
                        const juce::StringArray& excluded = {});

    const std::vector<Entry>& getEntries() const { return entries; }

    /** The snapshot tree of the live trees; entries whose path does not resolve are left out. */
    juce::ValueTree createSnapshotTree() const;
    /** The snapshot document of the live trees. */
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** Checks, decodes and applies a snapshot document; true when every entry was applied.
        Without a transition time the document's "transitionTime_s" is used (0 when absent). */
    bool loadXml(const juce::XmlElement& document, std::optional<double> transitionTime);

    // The steps of loadXml one by one, for an owner that must know a document is sound before
    // it changes anything else (the show file: its SHOW properties and session snapshot).

    /** The snapshot tree a document carries, or an invalid tree with the reasons (the lines
        loadXml logs) in `faults`. Checks the document, its data and the tree's root; logs
        nothing and applies nothing. */
    juce::ValueTree decodeXml(const juce::XmlElement& document, juce::StringArray& faults) const;
    /** Empty when applySnapshotTree would lay the decoded snapshot onto the live trees as they
        are now, else why not (entry count, paths, types, each entry's own check and the
        required collections). Logs nothing. */
    std::optional<juce::String> checkSnapshot(const juce::ValueTree& snapshot) const;
    /** Checks and applies a decoded snapshot as loadXml does; true when every entry was
        applied. */
    bool applySnapshotTree(juce::ValueTree snapshot, double transitionTime);

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /** The transitions of recalled sources. */
    ValueTreeTransitionManager& getTransitions() { return transitions; }

private:
    bool applySnapshot(juce::ValueTree snapshot, double transitionTime);
    bool applyRecalledSource(const juce::ValueTree& source, juce::ValueTree& target, double transitionTime);
    void notifyEntryApplied(const Entry& entry, juce::ValueTree data, bool ok);
    void notifySnapshotApplied(const juce::String& snapshotName, juce::ValueTree snapshot, bool ok);
    bool refuse(const juce::String& message, const juce::String& snapshotName, juce::ValueTree snapshot);

    juce::String name;
    std::vector<Entry> entries;
    ValueTreeTransitionManager transitions;
    std::vector<Listener*> listeners;
};

} // namespace selvane
