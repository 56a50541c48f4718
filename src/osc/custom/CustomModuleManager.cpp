/*
 * Brings the running modules in line with the module trees in a single pass, reconcile, which runs
 * at construction, when the tree list reports a change and when a tree's id changes. The pass
 * picks an owner for each id, destroys modules whose tree is not the owner, then builds the
 * missing ones. The entries of moduleTrees own the modules, while the lookup map holds plain
 * pointers to them and is refilled at the end of each pass.
 */
#include "osc/custom/CustomModuleManager.h"

#include "common/log/Log.h"

namespace selvane::osc
{

CustomModuleManager::CustomModuleManager(const vt::CustomOscModulesReader& collectionToFollow,
                                         LockedQueue<Action>& actionQueueToUse,
                                         const vt::ChannelsReader& channelsToUse,
                                         const vt::ImmersiveReader& immersiveToUse,
                                         const vt::VenueReader& venueToUse, SnapshotHub& hubToUse)
    : actionQueue(actionQueueToUse)
    , channels(channelsToUse)
    , immersive(immersiveToUse)
    , venue(venueToUse)
    , hub(hubToUse)
    , moduleTrees(collectionToFollow.getValueTree(), vt::types::CUSTOM_OSC_MODULE,
                  {.make = [](const juce::ValueTree&) { return std::unique_ptr<BuiltModule>(); },
                   .propertyChanged =
                       [this](auto&, const juce::Identifier& property)
                   {
                       if (property == ids::CUSTOM_OSC_MODULE::id)
                           reconcile();
                   },
                   .changed = [this] { reconcile(); }})
{
    // The make callback returns null for every tree, so trees already present have no module until
    // this pass, which can compare all the ids first.
    reconcile();
}

CustomModule* CustomModuleManager::getCustomModule(const juce::String& id) const
{
    const auto found = modules.find(id);
    return found == modules.end() ? nullptr : found->second;
}

void CustomModuleManager::setBindAddress(const juce::String& address)
{
    // Kept as well as passed on, because modules built later get it in their constructor.
    bindAddress = address;
    for (auto& [id, module] : modules)
        module->getModule().setBindAddress(address);
}

void CustomModuleManager::reconcile()
{
    using Entry = vt::ChildObjectList<BuiltModule>::Entry;
    auto& entries = moduleTrees.getEntries();

    // Each id belongs to the tree added last that holds it now.
    std::map<juce::String, Entry*> owners;
    for (auto& entry : entries)
        owners.insert_or_assign(vt::CustomOscModuleReader(entry.tree).getId(), &entry);

    // Removals finish before any build, so a module never coexists with the one replacing it under
    // the same id.
    for (auto& entry : entries)
    {
        if (!entry.object)
            continue;
        // This reference points into the object, so it must not be used after the reset below.
        const auto& builtId = entry.object->id;
        const auto owner = owners.find(builtId);
        if (owner != owners.end() && owner->second == &entry)
            continue;
        // Only a tree still claiming the id is a duplicate; one that was renamed loses its module
        // without a warning.
        if (owner != owners.end() && vt::CustomOscModuleReader(entry.tree).getId() == builtId)
            LOG_WARNING("Custom OSC module id {} is used twice; the module added last is used", builtId);
        entry.object.reset(); // closes its port
    }

    for (auto& [id, entry] : owners)
    {
        if (entry->object)
            continue;
        entry->object = std::make_unique<BuiltModule>(
            BuiltModule{id, std::make_unique<CustomModule>(vt::CustomOscModuleReader(entry->tree),
                                                           actionQueue, channels, immersive.getSources(),
                                                           venue.getBoundaries(), hub, bindAddress)});
    }

    // Until this clear the map may point at modules destroyed above, so nothing earlier in the
    // pass may look one up.
    modules.clear();
    for (const auto& entry : entries)
        if (entry.object)
            modules.emplace(entry.object->id, entry.object->module.get());
}

} // namespace selvane::osc
