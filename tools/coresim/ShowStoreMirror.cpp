/*
 * Copies the state of the show store into the synchronised trees, at construction and then
 * whenever the store calls `onChange`. An update reads the whole state again instead of following
 * single changes, and skips a tree that the handler does not hold.
 */
#include "coresim/ShowStoreMirror.h"

#include "corelink/sync/SyncTreeIds.h"
#include "model/core/CoreTrees.h"
#include "model/snapshotlist/SnapshotsList.h"
#include "model/vocabulary/Vocabulary.h"

namespace selvane::coresim
{

ShowStoreMirror::ShowStoreMirror(ShowStore& store_, TreeSyncHandler& trees_)
    : store(store_)
    , trees(trees_)
    , savesSeen(store_.getNumSaves())
{
    // The store has one callback slot, and the callback captures this object. The store must
    // therefore outlive the mirror, whose destructor empties the slot.
    store.onChange = [this] { update(); };
    update();
}

ShowStoreMirror::~ShowStoreMirror()
{
    store.onChange = nullptr;
}

void ShowStoreMirror::update()
{
    const auto* loaded = store.getLoadedShow();

    if (auto info = trees.getTree(syncTreeIds::coreShowManagerInfo); info.isValid())
    {
        namespace p = ids::CORE_SHOW_MANAGER_INFO;
        info.setProperty(p::isShowLoaded, loaded != nullptr, nullptr);
        info.setProperty(p::availableProjectsListJson, store.getAvailableShowsJson(), nullptr);
    }

    if (auto show = trees.getTree(syncTreeIds::show); show.isValid())
    {
        if (loaded != nullptr)
            show.setProperty(ids::SHOW::name, loaded->name, nullptr);
        // Only a save since the last update clears the flag, so storing a snapshot leaves it as it
        // was.
        if (store.getNumSaves() != savesSeen)
            show.setProperty(ids::SHOW::isDirty, false, nullptr);
    }
    savesSeen = store.getNumSaves();

    updateSnapshots();
}

void ShowStoreMirror::updateSnapshots()
{
    const auto tree = trees.getTree(syncTreeIds::snapshotsList);
    if (!tree.isValid())
        return;
    vt::SnapshotsListReader list(tree);

    list.forEachSection(
        [this](const juce::String& section, vt::SnapshotsReader snapshots)
        {
            const auto names = store.getSnapshots(section);
            // Backwards, so that a removal does not shift entries still to be checked. Names found
            // on both sides keep their entry: going from "Main" to "Main" and "Late" just adds
            // "Late".
            for (int i = snapshots.size(); --i >= 0;)
                if (!names.contains(snapshots[i].getName()))
                    snapshots.removeAt(i);
            for (const auto& name : names)
                if (!snapshots.findFirst(ids::SNAPSHOT::name, name))
                    snapshots.add(vt::dtos::Snapshot{juce::Uuid(), name, 0.0f});
        });

    const auto lastLoaded = [this](const juce::String& section)
    {
        const auto snapshot = store.getLastLoadedSnapshot(section);
        return snapshot ? snapshot->name : juce::String();
    };
    list.setLastLoadedInputSnapshot(lastLoaded(vt::sections::input), nullptr);
    list.setLastLoadedOutputSnapshot(lastLoaded(vt::sections::output), nullptr);
    list.setLastLoadedVenueSnapshot(lastLoaded(vt::sections::venue), nullptr);
    list.setLastLoadedImmersiveSnapshot(lastLoaded(vt::sections::immersive), nullptr);
}

} // namespace selvane::coresim
