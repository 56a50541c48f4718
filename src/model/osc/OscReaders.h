#pragma once

#include "model/osc/OscTypes.h"

#include <optional>

namespace selvane::vt
{

/** The names of the module and translation arrays in the page's documents. */
inline const juce::String customOscModules_json_name{"customOscModules"};
inline const juce::String customOscModuleTranslations_json_name{"translations"};

/** How the OSC readers read a stored port: an int, a whole number or a text of one (the
    defaults store "9999") up to 65535; negative values mean closed. A missing port, or one
    that is no such number, reads as -1 (closed), the latter with a WARNING line. */
int readOscPort(const juce::ValueTree& tree, const juce::Identifier& property);

/** Reader of the MainOSC tree. */
class MainOscReader : public Reader<MainOscType>
{
public:
    /** Follows the MainOSC tree's property changes through one hook. */
    class Listener : public PropertyChangeListener
    {
    };

    using Reader::Reader;

    int getPort() const;
    void setPort(int port, juce::UndoManager* undoManager);
    bool isEnabled() const;
    void setEnabled(bool enabled, juce::UndoManager* undoManager);
};

/** Reader of one CUSTOM_OSC_MODULE_TRANSLATION tree; the default constructor makes a
    standalone default translation that belongs to no module. */
class TranslationReader : public Reader<CustomOscModuleTranslationType>,
                          public JsonableProperties<TranslationReader>
{
public:
    using Reader::Reader;

    juce::Uuid getUuid() const;
    juce::String getId() const;
    void setId(const juce::String& id, juce::UndoManager* undoManager);
    juce::String getSource() const;
    void setSource(const juce::String& source, juce::UndoManager* undoManager);
    juce::String getTranslation() const;
    void setTranslation(const juce::String& translation, juce::UndoManager* undoManager);
    /** A JSON text with the target's options. */
    juce::String getProperties() const;
    void setProperties(const juce::String& properties, juce::UndoManager* undoManager);

    /** Writes uuid, id, source and translation; "properties" keeps its default. */
    void setFromDto(const dtos::CustomOscModuleTranslationDto& dto);
};

/** The "CUSTOM_OSC_MODULE_TRANSLATIONS" collection of a module. */
class TranslationsReader
    : public UuidCollectionReader<TranslationReader>,
      public JsonableCollection<customOscModuleTranslations_json_name, TranslationsReader>
{
public:
    using UuidCollectionReader::UuidCollectionReader;

    /** Appends a new translation listening to the source address; returns its id. */
    juce::String addTranslation(const juce::String& source);
    /** The first translation whose "id" is the text (exact), or empty. */
    std::optional<TranslationReader> findById(const juce::String& id) const;
    /** Removes the first translation whose "id" is the text; nothing when there is none. */
    void removeById(const juce::String& id);
};

/** Reader of one CUSTOM_OSC_MODULE tree. */
class CustomOscModuleReader : public Reader<CustomOscModuleType>,
                              public JsonableProperties<CustomOscModuleReader>
{
public:
    /** Follows the module's tree and its translations (see TreeChangeListener). */
    class Listener : public TreeChangeListener
    {
    };

    using Reader::Reader;

    juce::Uuid getUuid() const;
    /** The module's name in OSC status and forwarding texts. */
    juce::String getId() const;
    void setId(const juce::String& id, juce::UndoManager* undoManager);
    juce::String getName() const;
    void setName(const juce::String& name, juce::UndoManager* undoManager);
    bool isEnabled() const;
    void setEnabled(bool enabled, juce::UndoManager* undoManager);
    /** See readOscPort; -1 means closed. */
    int getPort() const;
    void setPort(int port, juce::UndoManager* undoManager);
    /** False when the property is missing. */
    bool isSelvaneInterface() const;
    void setSelvaneInterface(bool selvaneInterface, juce::UndoManager* undoManager);

    /** The module's translations; their absence is a fault of the program (contract failure). */
    TranslationsReader getTranslations() const;

    /** Writes uuid, id, name, enabled, port and selvaneInterface. */
    void setFromDto(const dtos::CustomOscModuleDto& dto);
};

/** The "CUSTOM_OSC_MODULES" collection of the OSC tree. */
class CustomOscModulesReader : public UuidCollectionReader<CustomOscModuleReader>,
                               public JsonableCollection<customOscModules_json_name, CustomOscModulesReader>
{
public:
    /** Follows the module list and everything below it (see TreeChangeListener). */
    class Listener : public TreeChangeListener
    {
    };

    using UuidCollectionReader::UuidCollectionReader;

    /** Appends a new module with the defaults; returns its id. */
    juce::String addModule();
    /** The first module whose "id" is the text (exact), or empty. */
    std::optional<CustomOscModuleReader> findById(const juce::String& id) const;
    /** Removes the first module whose "id" is the text; nothing when there is none. */
    void removeById(const juce::String& id);
};

/** Reader of an OSC tree; the default constructor makes a new default tree. */
class OscReader : public Reader<OscType>
{
public:
    OscReader();
    explicit OscReader(juce::ValueTree tree);

    /** The MainOSC child, or a reader over an invalid tree when there is none. */
    MainOscReader getMainOsc() const;
    /** The "CUSTOM_OSC_MODULES" collection; its absence is a contract failure. */
    CustomOscModulesReader getCustomModules() const;
};

} // namespace selvane::vt
