#include "osc/custom/CustomModuleManager.h"

#include "common/log/Log.h"

#include <algorithm>

namespace selvane::osc
{

CustomModuleManager::CustomModuleManager(const vt::CustomOscModulesReader& collectionToFollow,
                                         LockedQueue<Action>& actionQueueToUse,
                                         const vt::ChannelsReader& channelsToUse,
                                         const vt::ImmersiveReader& immersiveToUse,
                                         const vt::VenueReader& venueToUse, SnapshotHub& hubToUse)
    : actionQueue(actionQueueToUse)
    , collection(collectionToFollow)
    , channels(channelsToUse)
    , immersive(immersiveToUse)
    , venue(venueToUse)
    , hub(hubToUse)
{
    for (const auto& child : collection.getValueTree())
        if (child.hasType(vt::types::CUSTOM_OSC_MODULE))
            moduleTrees.push_back(child);
    reconcile();
    collection.addListener(this);
}

CustomModuleManager::~CustomModuleManager()
{
    collection.removeListener(this);
    modules.clear();
}

void CustomModuleManager::propertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == ids::CUSTOM_OSC_MODULE::id && isFollowed(tree))
        reconcile();
}

void CustomModuleManager::childAdded(juce::ValueTree& child)
{
    // Translations added inside a module are the module's business.
    if (child.getParent() != collection.getValueTree() || !child.hasType(vt::types::CUSTOM_OSC_MODULE))
        return;
    if (!isFollowed(child))
        moduleTrees.push_back(child);
    reconcile();
}

void CustomModuleManager::childRemoved(juce::ValueTree& child, int)
{
    const auto found = std::find(moduleTrees.begin(), moduleTrees.end(), child);
    if (found == moduleTrees.end())
        return;
    moduleTrees.erase(found);
    reconcile();
}

CustomModule* CustomModuleManager::getCustomModule(const juce::String& id) const
{
    const auto found = modules.find(id);
    return found == modules.end() ? nullptr : found->second.get();
}

void CustomModuleManager::setBindAddress(const juce::String& address)
{
    bindAddress = address;
    for (auto& [id, module] : modules)
        module->getModule().setBindAddress(address);
}

bool CustomModuleManager::isFollowed(const juce::ValueTree& tree) const
{
    return std::find(moduleTrees.begin(), moduleTrees.end(), tree) != moduleTrees.end();
}

void CustomModuleManager::reconcile()
{
    // Each id belongs to the tree added last that holds it now.
    std::map<juce::String, juce::ValueTree> owners;
    for (const auto& tree : moduleTrees)
        owners.insert_or_assign(vt::CustomOscModuleReader(tree).getId(), tree);

    for (auto module = modules.begin(); module != modules.end();)
    {
        const auto owner = owners.find(module->first);
        if (owner != owners.end() && owner->second == module->second->getTree())
            ++module;
        else
        {
            const auto tree = module->second->getTree();
            if (owner != owners.end() && isFollowed(tree) &&
                vt::CustomOscModuleReader(tree).getId() == module->first)
                LOG_WARNING("Custom OSC module id {} is used twice; the module added last is used",
                            module->first);
            module = modules.erase(module); // closes its port
        }
    }

    for (const auto& [id, tree] : owners)
    {
        if (modules.count(id) != 0)
            continue;
        modules.emplace(id, std::make_unique<CustomModule>(vt::CustomOscModuleReader(tree), actionQueue,
                                                           channels, immersive.getSources(),
                                                           venue.getBoundaries(), hub, bindAddress));
    }
}

} // namespace selvane::osc
