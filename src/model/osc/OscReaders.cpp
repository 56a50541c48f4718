/*
 * Gives typed access to the OSC tree: getters turn stored properties into C++ values and setters
 * write them back, with undo when the caller passes an undo manager. OscReader leads to the main
 * input and to the module collection, and each module leads to its own translations. Modules and
 * translations are looked up by their "id" text, a property separate from their uuid, through two
 * shared helpers. Both kinds of port are read through readOscPort, so a port stored as text or as
 * int comes out as one int.
 */
#include "model/osc/OscReaders.h"

#include "common/log/Log.h"

#include <limits>

namespace selvane::vt
{

namespace
{
constexpr long long highestPort = 65535;
// The lower bound only keeps the cast to int from overflowing; negative ports are let through, as
// they mean closed.
constexpr long long lowestInt = std::numeric_limits<int>::min();

template <typename CollectionReader>
std::optional<typename CollectionReader::Item>
findItemById(const CollectionReader& collection, const juce::Identifier& idProperty, const juce::String& id)
{
    // A linear scan in tree order. An item without the property compares as an empty text, so
    // searching for an empty id finds it.
    for (auto item : collection)
        if (item.getValueTree().getProperty(idProperty).toString() == id)
            return item;
    return std::nullopt;
}

template <typename CollectionReader>
void removeItemById(CollectionReader& collection, const juce::Identifier& idProperty, const juce::String& id)
{
    // The search has ended before anything is removed, so the collection is not changed while it
    // is being iterated. indexOf looks for the very same node, not an equal one, so of two items
    // with the same id only the first goes.
    if (const auto item = findItemById(collection, idProperty, id))
        collection.removeAt(collection.getValueTree().indexOf(item->getValueTree()));
}
} // namespace

int readOscPort(const juce::ValueTree& tree, const juce::Identifier& property)
{
    // An invalid tree has no properties, so a MainOscReader without a MainOSC child reports closed
    // here, without a log line.
    if (!tree.hasProperty(property))
        return -1;
    const auto& value = tree.getProperty(property);
    // The range is checked before narrowing to int. The text "9999" gives 9999 and -5 stays -5,
    // while 65536 falls through to the warning and gives -1.
    if (const auto number = counting::toWholeNumber(value);
        number && *number >= lowestInt && *number <= highestPort)
        return static_cast<int>(*number);
    // The stored value is left as it is, so each further read of the same bad port logs again.
    LOG_WARNING("{} \"{}\" holds \"{}\", which is no port number; the port stays closed",
                tree.getType().toString(), property.toString(), value.toString());
    return -1;
}

// MainOscReader

int MainOscReader::getPort() const
{
    return readOscPort(getValueTree(), ids::MainOSC::port);
}

// No range check happens here; the port is judged when it is read, so 70000 comes back from
// getPort as -1.
void MainOscReader::setPort(int port, juce::UndoManager* undoManager)
{
    setProperty(ids::MainOSC::port, port, undoManager);
}

bool MainOscReader::isEnabled() const
{
    return getProperty<bool>(ids::MainOSC::enabled);
}

void MainOscReader::setEnabled(bool enabled, juce::UndoManager* undoManager)
{
    setProperty(ids::MainOSC::enabled, enabled, undoManager);
}

// TranslationReader

juce::Uuid TranslationReader::getUuid() const
{
    return getProperty<juce::Uuid>(ids::_special::uuid);
}

juce::String TranslationReader::getId() const
{
    return getProperty<juce::String>(ids::CUSTOM_OSC_MODULE_TRANSLATION::id);
}

void TranslationReader::setId(const juce::String& id, juce::UndoManager* undoManager)
{
    setProperty(ids::CUSTOM_OSC_MODULE_TRANSLATION::id, id, undoManager);
}

juce::String TranslationReader::getSource() const
{
    return getProperty<juce::String>(ids::CUSTOM_OSC_MODULE_TRANSLATION::source);
}

void TranslationReader::setSource(const juce::String& source, juce::UndoManager* undoManager)
{
    setProperty(ids::CUSTOM_OSC_MODULE_TRANSLATION::source, source, undoManager);
}

juce::String TranslationReader::getTranslation() const
{
    return getProperty<juce::String>(ids::CUSTOM_OSC_MODULE_TRANSLATION::translation);
}

void TranslationReader::setTranslation(const juce::String& translation, juce::UndoManager* undoManager)
{
    setProperty(ids::CUSTOM_OSC_MODULE_TRANSLATION::translation, translation, undoManager);
}

juce::String TranslationReader::getProperties() const
{
    return getProperty<juce::String>(ids::CUSTOM_OSC_MODULE_TRANSLATION::properties);
}

void TranslationReader::setProperties(const juce::String& properties, juce::UndoManager* undoManager)
{
    setProperty(ids::CUSTOM_OSC_MODULE_TRANSLATION::properties, properties, undoManager);
}

// The null undo managers keep the filling out of the undo history. A default record replaces the
// empty translation of the type's defaults with "-".
void TranslationReader::setFromDto(const dtos::CustomOscModuleTranslationDto& dto)
{
    setUuid(dto.uuid);
    setId(dto.id, nullptr);
    setSource(dto.source, nullptr);
    setTranslation(dto.translation, nullptr);
}

// TranslationsReader

juce::String TranslationsReader::addTranslation(const juce::String& source)
{
    dtos::CustomOscModuleTranslationDto dto;
    dto.source = source;
    add(dto);
    // The id was made together with the record, so it is known here without reading the new tree
    // back, and it is the key for findById and removeById.
    return dto.id;
}

std::optional<TranslationReader> TranslationsReader::findById(const juce::String& id) const
{
    return findItemById(*this, ids::CUSTOM_OSC_MODULE_TRANSLATION::id, id);
}

void TranslationsReader::removeById(const juce::String& id)
{
    removeItemById(*this, ids::CUSTOM_OSC_MODULE_TRANSLATION::id, id);
}

// CustomOscModuleReader

juce::Uuid CustomOscModuleReader::getUuid() const
{
    return getProperty<juce::Uuid>(ids::_special::uuid);
}

juce::String CustomOscModuleReader::getId() const
{
    return getProperty<juce::String>(ids::CUSTOM_OSC_MODULE::id);
}

// Uniqueness is not checked here; with two equal ids, findById and removeById act on the first
// module only.
void CustomOscModuleReader::setId(const juce::String& id, juce::UndoManager* undoManager)
{
    setProperty(ids::CUSTOM_OSC_MODULE::id, id, undoManager);
}

juce::String CustomOscModuleReader::getName() const
{
    return getProperty<juce::String>(ids::CUSTOM_OSC_MODULE::name);
}

void CustomOscModuleReader::setName(const juce::String& name, juce::UndoManager* undoManager)
{
    setProperty(ids::CUSTOM_OSC_MODULE::name, name, undoManager);
}

bool CustomOscModuleReader::isEnabled() const
{
    return getProperty<bool>(ids::CUSTOM_OSC_MODULE::enabled);
}

void CustomOscModuleReader::setEnabled(bool enabled, juce::UndoManager* undoManager)
{
    setProperty(ids::CUSTOM_OSC_MODULE::enabled, enabled, undoManager);
}

int CustomOscModuleReader::getPort() const
{
    return readOscPort(getValueTree(), ids::CUSTOM_OSC_MODULE::port);
}

void CustomOscModuleReader::setPort(int port, juce::UndoManager* undoManager)
{
    setProperty(ids::CUSTOM_OSC_MODULE::port, port, undoManager);
}

bool CustomOscModuleReader::isSelvaneInterface() const
{
    return getProperty<bool>(ids::CUSTOM_OSC_MODULE::selvaneInterface, false);
}

void CustomOscModuleReader::setSelvaneInterface(bool selvaneInterface, juce::UndoManager* undoManager)
{
    setProperty(ids::CUSTOM_OSC_MODULE::selvaneInterface, selvaneInterface, undoManager);
}

TranslationsReader CustomOscModuleReader::getTranslations() const
{
    // The collection is looked up again on each call. CustomOscModuleType::addDefaultChildren puts
    // it into new modules; a module tree built in another way must bring it along.
    return TranslationsReader(
        findUuidCollection(getValueTree(), collections::CUSTOM_OSC_MODULE_TRANSLATIONS));
}

// The module's translations are not touched. A default record gives an enabled module whose port
// is -1, so it stays closed until a port is set.
void CustomOscModuleReader::setFromDto(const dtos::CustomOscModuleDto& dto)
{
    setUuid(dto.uuid);
    setId(dto.id, nullptr);
    setName(dto.name, nullptr);
    setEnabled(dto.enabled, nullptr);
    setPort(dto.port, nullptr);
    setSelvaneInterface(dto.selvaneInterface, nullptr);
}

// CustomOscModulesReader

juce::String CustomOscModulesReader::addModule()
{
    const dtos::CustomOscModuleDto dto;
    add(dto);
    return dto.id;
}

std::optional<CustomOscModuleReader> CustomOscModulesReader::findById(const juce::String& id) const
{
    return findItemById(*this, ids::CUSTOM_OSC_MODULE::id, id);
}

void CustomOscModulesReader::removeById(const juce::String& id)
{
    removeItemById(*this, ids::CUSTOM_OSC_MODULE::id, id);
}

// OscReader

OscReader::OscReader()
    : Reader(createDefaultOscTree())
{
}

OscReader::OscReader(juce::ValueTree tree)
    : Reader(std::move(tree))
{
}

MainOscReader OscReader::getMainOsc() const
{
    return MainOscReader(getChild(types::MainOSC));
}

CustomOscModulesReader OscReader::getCustomModules() const
{
    // createDefaultOscTree appends this collection; a tree handed to the other constructor must
    // already contain it when this is called.
    return CustomOscModulesReader(findUuidCollection(getValueTree(), collections::CUSTOM_OSC_MODULES));
}

} // namespace selvane::vt
