#pragma once

// Keeps the simulated Core's synchronised trees in step with its store of shows, as a Core does:
// CORE_SHOW_MANAGER_INFO says whether a show is loaded and lists the stored shows, SHOW carries
// the loaded show's name (and is clean after a save), and SNAPSHOTS_LIST holds the loaded show's
// snapshots and the last one loaded per section. Changes go to the clients like any change of
// the Core's trees, so they arrive before the answer to the request that caused them.

#include "coresim/ShowStore.h"
#include "coresim/TreeSyncHandler.h"

namespace selvane::coresim
{

class ShowStoreMirror
{
public:
    /** Writes the store's state into the trees at once and after every change of the store. */
    ShowStoreMirror(ShowStore& store, TreeSyncHandler& trees);
    ~ShowStoreMirror();
    ShowStoreMirror(const ShowStoreMirror&) = delete;
    ShowStoreMirror& operator=(const ShowStoreMirror&) = delete;

    void update();

private:
    void updateSnapshots();

    ShowStore& store;
    TreeSyncHandler& trees;
    int savesSeen = 0;
};

} // namespace selvane::coresim
