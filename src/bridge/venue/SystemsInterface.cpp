/*
 * Turns calls from the page into edits of the venue's system trees, and those trees into a JSON
 * document. A handler that edits a system finds it by the uuid in argument 0, checks the remaining
 * arguments and writes through the reader; it does not announce the change itself, since the tree
 * listener does that. Opening or closing a show points both readers at other trees and then
 * announces the data set. The loudspeakers are held just to clear their references when a system
 * is removed.
 */
#include "bridge/venue/SystemsInterface.h"

#include "bridge/venue/DocumentValues.h"
#include "bridge/venue/FadePropertiesJson.h"
#include "bridge/venue/PageArguments.h"
#include "common/log/Log.h"
#include "model/venue/SystemKinds.h"
#include "show/access/Apps.h"

namespace selvane
{

namespace
{
void logRefusal(const char* function, const char* reason)
{
    LOG_ERROR("{} refused: {}", function, reason);
}

ShowManager& applicationShowManager()
{
    auto* apps = Apps::getInstance();
    // The Apps instance must exist before the default constructor runs.
    Expects(apps != nullptr);
    return apps->getShowManager();
}

/** Empty for the empty text, otherwise the text read as a uuid. */
std::optional<juce::Uuid> referenceFrom(const juce::String& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return juce::Uuid(text);
}

/** Removes the system's tree from its collection. */
template <typename Collection, typename System>
void removeFrom(Collection& collection, const System& system)
{
    // The tree is looked up by identity, and indexOf gives -1 for one that is no child of this
    // collection; then nothing is removed.
    const auto index = collection.getValueTree().indexOf(system.getValueTree());
    if (index >= 0)
        collection.removeAt(index);
}

// The type comes in as text, since performer and spatial systems each have their own enum and
// table; the other members are read through getters both readers share.
template <typename System>
void addCommonMembers(const System& system, const juce::String& type, rapidjson::Value& object,
                      documents::Allocator& allocator)
{
    object.AddMember("uuid", documents::text(system.getUuid().toString(), allocator), allocator);
    object.AddMember("name", documents::text(system.getName(), allocator), allocator);
    object.AddMember("type", documents::text(type, allocator), allocator);
    object.AddMember("assignedSpeakersCount", system.getAssignedSpeakersCount().get(), allocator);
    object.AddMember("maxSpeakersCount", system.getMaxSpeakersCount().get(), allocator);
    object.AddMember("sizeMultiplier", documents::number(system.getSizeMultiplier()), allocator);
}
} // namespace

// The names the page calls, paired with their handlers. buildOptions walks this table, so a new
// function needs a line here besides its method.
const SystemsInterface::Function SystemsInterface::functions[]{
    {"addPerformerSystem", &SystemsInterface::addPerformerSystem},
    {"removePerformerSystem", &SystemsInterface::removePerformerSystem},
    {"addSpatialSystem", &SystemsInterface::addSpatialSystem},
    {"removeSpatialSystem", &SystemsInterface::removeSpatialSystem},
    {"setSpatialSystemName", &SystemsInterface::setSpatialSystemName},
    {"setSpatialSystemSizeMultiplier", &SystemsInterface::setSpatialSystemSizeMultiplier},
    {"setPerformerSystemName", &SystemsInterface::setPerformerSystemName},
    {"setPerformerSystemSizeMultiplier", &SystemsInterface::setPerformerSystemSizeMultiplier},
    {"setPerformerSystemAudienceLayer", &SystemsInterface::setPerformerSystemAudienceLayer},
    {"setPerformerSystemToAlignTo", &SystemsInterface::setPerformerSystemToAlignTo},
    {"setSpatialSystemPropertyFloat", &SystemsInterface::setSpatialSystemPropertyFloat},
    {"setSpatialSystemPropertyBool", &SystemsInterface::setSpatialSystemPropertyBool},
    {"setPerformerSystemPropertyFloat", &SystemsInterface::setPerformerSystemPropertyFloat},
    {"setPerformerSystemPropertyBool", &SystemsInterface::setPerformerSystemPropertyBool},
};

SystemsInterface::SystemsInterface()
    : SystemsInterface(applicationShowManager())
{
}

SystemsInterface::SystemsInterface(ShowManager& manager)
    : showManager(manager)
{
    // A show that is already open is followed by calling showOpened directly, so the readers do
    // not wait on the detached trees for the next show to open.
    showManager.addListener(this);
    if (auto* show = showManager.getCurrentShow())
        showOpened(*show);
}

SystemsInterface::~SystemsInterface()
{
    // Both registrations hold a pointer to this object and have to go before it does, or a later
    // show or tree event would call into a destroyed object.
    showManager.removeListener(this);
    systemsReader.removeListener(this);
}

web::Options SystemsInterface::buildOptions(const web::Options& initialOptions)
{
    auto options = initialOptions;
    for (const auto& function : functions)
    {
        // The lambda keeps its own copy of the member pointer and the raw this, so the interface
        // must outlive whatever can still call the functions. The completion stays unnamed and is
        // not called.
        const auto handler = function.handler;
        options = options.withNativeFunction(
            function.name, [this, handler](const Arguments& arguments, web::NativeFunctionCompletion)
            { (this->*handler)(arguments); });
    }
    return options;
}

void SystemsInterface::showOpened(Show& show)
{
    // The listener comes off while systemsReader still refers to the previous tree; after the
    // assignment that tree could not be reached through it.
    systemsReader.removeListener(this);
    const auto venue = show.getVenueReader();
    systemsReader = venue.getSystems();
    systemsReader.addListener(this);
    loudspeakersReader = venue.getLoudspeakers();
    notify(dataSetName);
}

void SystemsInterface::showAboutToClose(Show&)
{
    systemsReader.removeListener(this);
    // Default readers take the place of the closing show's, so later calls from the page do not
    // edit the show on its way out.
    systemsReader = vt::venue::SystemsReader();
    loudspeakersReader = vt::LoudspeakersReader();
    notify(dataSetName);
}

// Which tree or property changed is not passed on: the data set is announced as a whole, here and
// in the two callbacks below.
void SystemsInterface::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&)
{
    notify(dataSetName);
}

void SystemsInterface::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&)
{
    notify(dataSetName);
}

void SystemsInterface::valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int)
{
    notify(dataSetName);
}

rapidjson::Document SystemsInterface::getSystemsState() const
{
    rapidjson::Document document;
    document.SetObject();
    // The values are built with the document's own allocator, because AddMember and PushBack move
    // them in without a deep copy and their memory has to live as long as the document.
    auto& allocator = document.GetAllocator();

    rapidjson::Value performer(rapidjson::kArrayType);
    for (const auto system : systemsReader.getPerformerSystems())
    {
        rapidjson::Value object(rapidjson::kObjectType);
        addCommonMembers(system, enumTable<PerformerSystemKind>().toString(system.getType()), object,
                         allocator);
        // venueLayer and systemToAlignTo are left out when unset, not written as null, so the page
        // has to test for their presence.
        if (const auto layer = system.getVenueLayer())
            object.AddMember("venueLayer", documents::text(layer->toString(), allocator), allocator);
        if (const auto aligned = system.getSystemToAlignTo())
            object.AddMember("systemToAlignTo", documents::text(aligned->toString(), allocator), allocator);
        object.AddMember("fadeProperties", fadePropertiesToJson(system.getFades(), allocator), allocator);
        performer.PushBack(object, allocator);
    }

    rapidjson::Value spatial(rapidjson::kArrayType);
    for (const auto system : systemsReader.getSpatialSystems())
    {
        rapidjson::Value object(rapidjson::kObjectType);
        addCommonMembers(system, enumTable<SpatialSystemKind>().toString(system.getType()), object,
                         allocator);
        object.AddMember("fadeProperties", fadePropertiesToJson(system.getFades(), allocator), allocator);
        spatial.PushBack(object, allocator);
    }

    document.AddMember("performer", performer, allocator);
    document.AddMember("spatial", spatial, allocator);
    return document;
}

// An empty result has two causes: argument 0 is missing or no text, which is logged here, or no
// performer system has that uuid, which stays quiet. Handlers treat both alike and do not log the
// lookup again.
std::optional<vt::venue::PerformerSystemReader> SystemsInterface::findPerformer(const Arguments& arguments,
                                                                                const char* function) const
{
    const auto uuid = pageargs::uuid(arguments, 0);
    if (!uuid)
    {
        logRefusal(function, "argument 0 is no uuid text");
        return std::nullopt;
    }
    return systemsReader.getPerformerSystems().findByUuid(*uuid);
}

std::optional<vt::venue::SpatialSystemReader> SystemsInterface::findSpatial(const Arguments& arguments,
                                                                            const char* function) const
{
    const auto uuid = pageargs::uuid(arguments, 0);
    if (!uuid)
    {
        logRefusal(function, "argument 0 is no uuid text");
        return std::nullopt;
    }
    return systemsReader.getSpatialSystems().findByUuid(*uuid);
}

void SystemsInterface::addPerformerSystem(const Arguments& arguments)
{
    const auto text = pageargs::text(arguments, 0);
    const auto kind = text ? enumTable<PerformerSystemKind>().tryFromString(*text) : std::nullopt;
    if (!kind)
        return logRefusal("addPerformerSystem", "argument 0 is no performer system kind");
    auto systems = systemsReader.getPerformerSystems();
    vt::venue::createPerformerSystem(systems, *kind);
}

void SystemsInterface::addSpatialSystem(const Arguments& arguments)
{
    const auto text = pageargs::text(arguments, 0);
    const auto kind = text ? enumTable<SpatialSystemKind>().tryFromString(*text) : std::nullopt;
    if (!kind)
        return logRefusal("addSpatialSystem", "argument 0 is no spatial system kind");
    auto systems = systemsReader.getSpatialSystems();
    vt::venue::createSpatialSystem(systems, *kind);
}

// Clears references to the system along with it: first the alignments, then the tree itself, then
// the loudspeakers' assignments. For a main system A with B aligned to it and two loudspeakers
// assigned, that is four separate edits: B, A and the two loudspeakers. The uuid is taken before
// the removal because the loops compare against it. The null undo manager keeps the cleared
// references out of any undo history.
void SystemsInterface::removePerformerSystem(const Arguments& arguments)
{
    const auto system = findPerformer(arguments, "removePerformerSystem");
    if (!system)
        return;
    const auto uuid = system->getUuid();
    auto systems = systemsReader.getPerformerSystems();

    // Systems aligned to a main system lose that alignment with it.
    const auto kind = system->getType();
    // Alignments are searched for these two kinds alone. An unset alignment is an empty optional,
    // which does not equal a uuid, so systems without one are left as they are.
    if (kind == PerformerSystemKind::mainSpaced || kind == PerformerSystemKind::mainStereo)
        for (auto other : systems)
            if (other.getSystemToAlignTo() == uuid)
                other.setSystemToAlignTo(std::nullopt, nullptr);

    removeFrom(systems, *system);
    for (auto loudspeaker : loudspeakersReader)
        if (loudspeaker.getImmersivePerformerSystem() == uuid)
            loudspeaker.setImmersivePerformerSystem(std::nullopt, nullptr);
}

// No alignment is cleared here; just the tree and the loudspeakers' spatial assignments are
// touched.
void SystemsInterface::removeSpatialSystem(const Arguments& arguments)
{
    const auto system = findSpatial(arguments, "removeSpatialSystem");
    if (!system)
        return;
    const auto uuid = system->getUuid();
    auto systems = systemsReader.getSpatialSystems();
    removeFrom(systems, *system);
    for (auto loudspeaker : loudspeakersReader)
        if (loudspeaker.getImmersiveSpatialSystem() == uuid)
            loudspeaker.setImmersiveSpatialSystem(std::nullopt, nullptr);
}

void SystemsInterface::setSpatialSystemName(const Arguments& arguments)
{
    // The setters look the system up first but test it last, so a wrong value is logged even when
    // the uuid is unknown. With a bad uuid argument and a bad name, both refusals are logged; with
    // a good name and an unknown uuid, nothing is.
    auto system = findSpatial(arguments, "setSpatialSystemName");
    const auto name = pageargs::text(arguments, 1);
    if (!name)
        return logRefusal("setSpatialSystemName", "argument 1 is no text");
    if (system)
        system->setName(*name, nullptr);
}

void SystemsInterface::setSpatialSystemSizeMultiplier(const Arguments& arguments)
{
    auto system = findSpatial(arguments, "setSpatialSystemSizeMultiplier");
    const auto multiplier = pageargs::number(arguments, 1);
    if (!multiplier)
        return logRefusal("setSpatialSystemSizeMultiplier", "argument 1 is no number");
    if (system)
        system->setSizeMultiplier(*multiplier, nullptr);
}

void SystemsInterface::setPerformerSystemName(const Arguments& arguments)
{
    auto system = findPerformer(arguments, "setPerformerSystemName");
    const auto name = pageargs::text(arguments, 1);
    if (!name)
        return logRefusal("setPerformerSystemName", "argument 1 is no text");
    if (system)
        system->setName(*name, nullptr);
}

void SystemsInterface::setPerformerSystemSizeMultiplier(const Arguments& arguments)
{
    auto system = findPerformer(arguments, "setPerformerSystemSizeMultiplier");
    const auto multiplier = pageargs::number(arguments, 1);
    if (!multiplier)
        return logRefusal("setPerformerSystemSizeMultiplier", "argument 1 is no number");
    if (system)
        system->setSizeMultiplier(*multiplier, nullptr);
}

void SystemsInterface::setPerformerSystemAudienceLayer(const Arguments& arguments)
{
    auto system = findPerformer(arguments, "setPerformerSystemAudienceLayer");
    // Read as text rather than through pageargs::uuid, because the empty text has a meaning of its
    // own here: referenceFrom turns it into no layer.
    const auto layer = pageargs::text(arguments, 1);
    if (!layer)
        return logRefusal("setPerformerSystemAudienceLayer", "argument 1 is no text");
    if (system)
        system->setVenueLayer(referenceFrom(*layer), nullptr);
}

void SystemsInterface::setPerformerSystemToAlignTo(const Arguments& arguments)
{
    auto system = findPerformer(arguments, "setPerformerSystemToAlignTo");
    const auto other = pageargs::text(arguments, 1);
    if (!other)
        return logRefusal("setPerformerSystemToAlignTo", "argument 1 is no text");
    if (system)
        system->setSystemToAlignTo(referenceFrom(*other), nullptr);
}

// Shared by the four property functions. The system is null when the lookup found none; the
// argument checks still run and log, and just the write is skipped.
void SystemsInterface::setFadeProperty(vt::ReaderBase* system, const Arguments& arguments,
                                       const char* function, bool flag)
{
    const auto name = pageargs::text(arguments, 1);
    // The text is tested first because a juce::Identifier must be built from a valid name.
    const auto kind = name && juce::Identifier::isValidIdentifier(*name)
                          ? vt::venue::getFadePropertyKind(juce::Identifier(*name))
                          : std::nullopt;
    const auto wanted = flag ? vt::venue::FadePropertyKind::flag : vt::venue::FadePropertyKind::number;
    // kind is optional, so a name that is no fade property differs from wanted as well. A flag's
    // name sent to a ...Float function compares flag with number and is refused before argument 2
    // is read.
    if (kind != wanted)
        return logRefusal(function,
                          flag ? "argument 1 names no fade flag" : "argument 1 names no fade value");

    if (flag)
    {
        const auto value = pageargs::boolean(arguments, 2);
        if (!value)
            return logRefusal(function, "argument 2 is no boolean");
        if (system != nullptr)
            system->setProperty(juce::Identifier(*name), *value, nullptr);
        return;
    }

    const auto value = pageargs::number(arguments, 2);
    if (!value)
        return logRefusal(function, "argument 2 is no number");
    if (system != nullptr)
        system->setProperty(juce::Identifier(*name), *value, nullptr);
}

void SystemsInterface::setSpatialSystemPropertyFloat(const Arguments& arguments)
{
    auto system = findSpatial(arguments, "setSpatialSystemPropertyFloat");
    // Passes the address of the reader inside the local optional, which lives until the call
    // returns; null stands for a system that was not found.
    setFadeProperty(system ? &*system : nullptr, arguments, "setSpatialSystemPropertyFloat", false);
}

void SystemsInterface::setSpatialSystemPropertyBool(const Arguments& arguments)
{
    auto system = findSpatial(arguments, "setSpatialSystemPropertyBool");
    // The last argument picks the kind: true demands a fade flag and a boolean, false a fade value
    // and a number.
    setFadeProperty(system ? &*system : nullptr, arguments, "setSpatialSystemPropertyBool", true);
}

void SystemsInterface::setPerformerSystemPropertyFloat(const Arguments& arguments)
{
    auto system = findPerformer(arguments, "setPerformerSystemPropertyFloat");
    setFadeProperty(system ? &*system : nullptr, arguments, "setPerformerSystemPropertyFloat", false);
}

void SystemsInterface::setPerformerSystemPropertyBool(const Arguments& arguments)
{
    auto system = findPerformer(arguments, "setPerformerSystemPropertyBool");
    setFadeProperty(system ? &*system : nullptr, arguments, "setPerformerSystemPropertyBool", true);
}

} // namespace selvane
