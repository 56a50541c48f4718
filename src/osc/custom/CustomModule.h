#pragma once

// One custom OSC module: a user-made OSC input on a port of its own that forwards what it
// receives to the page, turns the addresses of its translations into actions for the OSC
// manager's queue and, when its tree says "selvaneInterface", also serves the built-in address
// space. It follows its CUSTOM_OSC_MODULE tree: port, enabled flag, the built-in switch and
// its translations.

#include "model/immersive/SourcesReader.h"
#include "model/osc/OscReaders.h"
#include "model/show/ChannelsReader.h"
#include "model/venue/VenueReader.h"
#include "osc/forwarding/MessageForwarder.h"
#include "osc/module/OSCModule.h"
#include "osc/translations/Translator.h"

#include <vector>

namespace selvane
{
class SnapshotHub;
}

namespace selvane::osc
{

class SelvaneHandler;

/** Handler order inside the module: the forwarder (first, never removed), then the built-in
    handler and the translators in the order they were added; a rebuilt translation or a
    built-in handler switched on later goes to the end. Message thread only, except the
    handlers, which run on the module's receiver thread. */
class CustomModule : public vt::CustomOscModuleReader::Listener
{
public:
    /** Opens nothing at once: the port is tried one reconnect interval later (OSCModule).
        `bindAddress` is the local address the port is bound to (empty: every interface). */
    CustomModule(const vt::CustomOscModuleReader& module, LockedQueue<Action>& actionQueue,
                 const vt::ChannelsReader& channels, const vt::immersive::SourcesReader& sources,
                 const vt::BoundariesReader& boundaries, SnapshotHub& hub,
                 const juce::String& bindAddress = {});
    ~CustomModule() override;

    CustomModule(const CustomModule&) = delete;
    CustomModule& operator=(const CustomModule&) = delete;

    /** "port", "enabled" and "selvaneInterface" of the module tree; any property of one of its
        translations rebuilds that translation's translator. */
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    /** Translations added or removed anywhere below the module tree. */
    void childAdded(juce::ValueTree& child) override;
    void childRemoved(juce::ValueTree& child, int formerIndex) override;

    /** Adds or removes the built-in handler as "selvaneInterface" says. */
    void updateSelvaneInterface();
    /** Builds the translation's translator and appends it; a target no factory knows gets
        none (the translation is still followed, so a later change may give it one). */
    void addTranslation(const vt::TranslationReader& translation);

    OSCModule& getModule() { return module; }
    const OSCModule& getModule() const { return module; }
    /** The module's forwarder, for attaching the page's listener. */
    MessageForwarder* getMessageForwarder() const { return forwarder; }
    /** The "id" the module was built with; fixed for its life. */
    const juce::String& getId() const { return id; }
    /** The CUSTOM_OSC_MODULE tree the module follows. */
    juce::ValueTree getTree() const { return moduleReader.getValueTree(); }

    bool hasSelvaneInterface() const { return selvaneHandler != nullptr; }
    /** How many of its translations have a translator. */
    std::size_t getNumTranslators() const;

private:
    struct TranslationEntry
    {
        juce::ValueTree tree;
        /** Owned by the module's handler list; null when no factory knows the target. */
        Translator* translator;
    };

    /** The module's CUSTOM_OSC_MODULE_TRANSLATIONS collection, or an invalid tree when a damaged
        show lacks it (the module then has no translations). */
    juce::ValueTree findTranslations() const;
    /** Brings `translators` in line with the translations collection: translations gone lose
        their translators, new ones get theirs, in collection order. */
    void syncTranslations();
    /** The entry that follows this very tree, or the end of `translators`. */
    std::vector<TranslationEntry>::iterator findEntry(const juce::ValueTree& tree);
    /** Builds the entry's translator from scratch with its tree's values; it goes to the end
        of the handler list. */
    void rebuildTranslator(TranslationEntry& entry);
    Translator* makeTranslator(const juce::ValueTree& translation);
    void removeTranslator(TranslationEntry& entry);

    OSCModule module;
    vt::CustomOscModuleReader moduleReader;
    LockedQueue<Action>& actionQueue;
    MessageForwarder* forwarder = nullptr;
    SelvaneHandler* selvaneHandler = nullptr;
    /** Every translation followed, by tree identity (two translations may share an "id", and
        an "id" may change). */
    std::vector<TranslationEntry> translators;
    vt::ChannelsReader channels;
    vt::immersive::SourcesReader sources;
    vt::BoundariesReader boundaries;
    SnapshotHub& hub;
    const juce::String id;
};

} // namespace selvane::osc
