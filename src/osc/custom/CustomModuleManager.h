#pragma once

// Keeps one live custom OSC module per CUSTOM_OSC_MODULE tree of the show's
// CUSTOM_OSC_MODULES collection, following the collection exactly.

#include "model/immersive/ImmersiveReader.h"
#include "model/vt/ChildObjectList.h"
#include "osc/custom/CustomModule.h"

#include <map>
#include <memory>

namespace selvane::osc
{

/** Modules are kept by their "id". The manager follows the trees themselves, not their ids: a
    module tree removed loses its module whatever its "id" says now, a changed "id" rebuilds the
    module under the new id, and when two trees share an id the one added last has the module;
    when it goes, the other gets one again. So no module outlives its tree or keeps a port open
    for a tree that is gone. Message thread only. */
class CustomModuleManager
{
public:
    /** The live modules by id, in id order; the manager owns them. */
    using Modules = std::map<juce::String, CustomModule*>;

    /** Follows the collection from now on; module trees already in it get their modules at
        once (a local show builds the manager before it loads its file, so there are none). */
    CustomModuleManager(const vt::CustomOscModulesReader& collection, LockedQueue<Action>& actionQueue,
                        const vt::ChannelsReader& channels, const vt::ImmersiveReader& immersive,
                        const vt::VenueReader& venue, SnapshotHub& hub);

    CustomModuleManager(const CustomModuleManager&) = delete;
    CustomModuleManager& operator=(const CustomModuleManager&) = delete;

    /** The module of that id, or null. */
    CustomModule* getCustomModule(const juce::String& id) const;
    const Modules& getModules() const { return modules; }

    /** The local address the modules' ports are bound to from their next opening on (empty,
        the default: every interface). */
    void setBindAddress(const juce::String& address);

private:
    /** A module and the id it was built under. */
    struct BuiltModule
    {
        juce::String id;
        std::unique_ptr<CustomModule> module;
    };

    /** Destroys the modules whose tree's "id" changed or whose id another tree added later
        also holds, and builds the modules that are missing. */
    void reconcile();

    LockedQueue<Action>& actionQueue;
    vt::ChannelsReader channels;
    vt::ImmersiveReader immersive;
    vt::VenueReader venue;
    SnapshotHub& hub;
    juce::String bindAddress;
    Modules modules;
    /** The module trees in the order they were added; reconcile gives the owners of their ids
        a module. Last, so that it goes first. */
    vt::ChildObjectList<BuiltModule> moduleTrees;
};

} // namespace selvane::osc
