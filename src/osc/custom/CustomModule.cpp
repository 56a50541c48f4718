/*
 * Runs one custom OSC module from its stored tree. The constructor sets up the input, then listens
 * to the tree; later changes update the port, the enabled state, the optional SelvaneHandler or
 * the translators. The handlers belong to the inner module, and this class keeps raw pointers to
 * them for later removal. The translators list pairs each translation tree with its handler, and
 * syncTranslations brings that list into line with the stored collection.
 */
#include "osc/custom/CustomModule.h"

#include "common/log/Log.h"
#include "osc/handlers/selvane/SelvaneHandler.h"

#include <algorithm>

namespace selvane::osc
{

CustomModule::CustomModule(const vt::CustomOscModuleReader& moduleToFollow,
                           LockedQueue<Action>& actionQueueToUse, const vt::ChannelsReader& channelsToUse,
                           const vt::immersive::SourcesReader& sourcesToUse,
                           const vt::BoundariesReader& boundariesToUse, SnapshotHub& hubToUse,
                           const juce::String& bindAddress)
    : moduleReader(moduleToFollow)
    , actionQueue(actionQueueToUse)
    , channels(channelsToUse)
    , sources(sourcesToUse)
    , boundaries(boundariesToUse)
    , hub(hubToUse)
    , id(moduleReader.getId())
{
    auto ownForwarder = std::make_unique<MessageForwarder>(id);
    forwarder = ownForwarder.get();
    module.addHandler(std::move(ownForwarder));

    // A bind address takes effect at the next opening of a port, so it is set before the port and
    // the enabled state.
    module.setBindAddress(bindAddress);
    module.setPort(moduleReader.getPort());
    module.setEnabled(moduleReader.isEnabled());
    updateSelvaneInterface();
    // Only a warning: syncTranslations copes with a missing collection, and one added later is
    // picked up through childAdded.
    if (!findTranslations().isValid())
        LOG_WARNING("Custom OSC module {} has no translations collection", id);
    syncTranslations();

    // Registered last, so that no tree change calls back into a half-built object.
    moduleReader.addListener(this);
}

CustomModule::~CustomModule()
{
    moduleReader.removeListener(this);
}

void CustomModule::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    // ValueTree equality means the same underlying node, not equal content, so this singles out
    // the module's own node from the nodes below it.
    if (tree == moduleReader.getValueTree())
    {
        if (property == ids::CUSTOM_OSC_MODULE::port)
            module.setPort(moduleReader.getPort());
        else if (property == ids::CUSTOM_OSC_MODULE::enabled)
            module.setEnabled(moduleReader.isEnabled());
        else if (property == ids::CUSTOM_OSC_MODULE::selvaneInterface)
            updateSelvaneInterface();
        return;
    }

    if (tree.getType() != vt::types::CUSTOM_OSC_MODULE_TRANSLATION)
        return;
    // The translation function is made from the tree, so a change to any property replaces the
    // whole translator. A translation without an entry is ignored.
    if (const auto entry = findEntry(tree); entry != translators.end())
        rebuildTranslator(*entry);
}

void CustomModule::childAdded(juce::ValueTree&)
{
    // The added child is not examined: a full sync also covers the arrival of the collection
    // itself, and repeating it changes nothing.
    syncTranslations();
}

void CustomModule::childRemoved(juce::ValueTree&, int)
{
    syncTranslations();
}

void CustomModule::updateSelvaneInterface()
{
    const bool wanted = moduleReader.isSelvaneInterface();
    // selvaneHandler doubles as the record of whether the handler is installed, so a repeated call
    // neither adds a second one nor removes it twice.
    if (wanted && selvaneHandler == nullptr)
    {
        auto handler = std::make_unique<SelvaneHandler>(channels, sources, boundaries, hub);
        selvaneHandler = handler.get();
        module.addHandler(std::move(handler));
    }
    else if (!wanted && selvaneHandler != nullptr)
    {
        module.removeHandler(selvaneHandler);
        selvaneHandler = nullptr;
    }
}

void CustomModule::addTranslation(const vt::TranslationReader& translation)
{
    const auto tree = translation.getValueTree();
    // Adding a known tree rebuilds its entry, so a translation never has two. An entry is stored
    // even when makeTranslator gives null, so that a later property change can find it and try
    // again.
    if (const auto entry = findEntry(tree); entry != translators.end())
        rebuildTranslator(*entry);
    else
        translators.push_back({tree, makeTranslator(tree)});
}

std::size_t CustomModule::getNumTranslators() const
{
    // Entries whose tree gave no function are not counted: three translations, one of them
    // unusable, give 2.
    return static_cast<std::size_t>(std::count_if(translators.begin(), translators.end(),
                                                  [](const TranslationEntry& e)
                                                  { return e.translator != nullptr; }));
}

juce::ValueTree CustomModule::findTranslations() const
{
    const auto tree = moduleReader.getValueTree();
    for (const auto& child : tree)
        if (child.hasType(vt::types::_special::UUID_COLLECTION) &&
            child[ids::_special::id].toString() == vt::collections::CUSTOM_OSC_MODULE_TRANSLATIONS)
            return child;
    return {};
}

// Drops stale entries first, then adds missing ones. With entries A and B and a collection of B
// and C, A goes, B keeps its translator untouched and C is added.
void CustomModule::syncTranslations()
{
    const auto collection = findTranslations();

    for (auto entry = translators.begin(); entry != translators.end();)
    {
        // The validity test matters: a detached tree has an invalid parent, and two invalid trees
        // compare equal, so without it such entries would survive the loss of the collection.
        if (collection.isValid() && entry->tree.getParent() == collection)
        {
            ++entry;
            continue;
        }
        // Must come before the erase, which drops only the raw pointer and would leave the handler
        // working in the module.
        removeTranslator(*entry);
        entry = translators.erase(entry);
    }

    if (!collection.isValid())
        return;
    for (const auto& child : collection)
    {
        if (!child.hasType(vt::types::CUSTOM_OSC_MODULE_TRANSLATION))
            continue;
        if (findEntry(child) == translators.end())
            addTranslation(vt::TranslationReader(child));
    }
}

Translator* CustomModule::makeTranslator(const juce::ValueTree& translation)
{
    auto function = createTranslation(vt::TranslationReader(translation));
    if (!function)
        return nullptr;
    auto translator = std::make_unique<Translator>(actionQueue, std::move(function));
    // Taken before the move, since the module owns the translator afterwards.
    auto* raw = translator.get();
    module.addHandler(std::move(translator));
    return raw;
}

std::vector<CustomModule::TranslationEntry>::iterator CustomModule::findEntry(const juce::ValueTree& tree)
{
    // The result is invalidated when translators grows or an entry is erased, so use it at once.
    return std::find_if(translators.begin(), translators.end(),
                        [&](const TranslationEntry& entry) { return entry.tree == tree; });
}

void CustomModule::rebuildTranslator(TranslationEntry& entry)
{
    // The old handler goes first, so the two are never installed together. If the new tree gives
    // no function, the entry stays with a null translator.
    removeTranslator(entry);
    entry.translator = makeTranslator(entry.tree);
}

void CustomModule::removeTranslator(TranslationEntry& entry)
{
    if (entry.translator != nullptr)
        module.removeHandler(entry.translator);
    // Cleared so that no pointer to a removed handler remains and a second call does nothing.
    entry.translator = nullptr;
}

} // namespace selvane::osc
