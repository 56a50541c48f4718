/*
 * Lets the page edit the loudspeakers of the current show and supplies their state as JSON. A page
 * call goes through the function table to a handler, which checks its arguments and writes through
 * the readers. The resulting tree changes come back as listener callbacks, and these announce the
 * data set, so handlers do not notify by themselves. Opening or closing a show swaps the readers
 * that the handlers share. Debug delays are kept apart from the loudspeakers and joined to them by
 * uuid text when the state is built.
 */
#include "bridge/venue/LoudspeakersInterface.h"

#include "bridge/venue/DocumentValues.h"
#include "bridge/venue/PageArguments.h"
#include "common/log/Log.h"
#include "model/venue/LoudspeakerPlacement.h"
#include "model/venue/SpeakerAssignment.h"
#include "show/access/Apps.h"

#include <vector>

namespace selvane
{

namespace
{
// The identifiers are built once, because constructing one looks its text up in JUCE's shared
// string pool.
const juce::Identifier delayMatrixDebugData{"delayMatrixDebugData"};
const juce::Identifier positionKey{"position"};
const juce::Identifier orientationKey{"orientation"};
const juce::Identifier xKey{"x"};
const juce::Identifier yKey{"y"};
const juce::Identifier zKey{"z"};
const juce::Identifier verticalKey{"vertical"};
const juce::Identifier horizontalKey{"horizontal"};
const juce::Identifier rollKey{"roll"};

// Returns nothing, which lets a void handler log and leave in one statement.
void logRefusal(const char* function, const char* reason)
{
    LOG_ERROR("{} refused: {}", function, reason);
}

// The application object must exist before the default constructor runs; the check stands ahead of
// the first use of the pointer.
ShowManager& applicationShowManager()
{
    auto* apps = Apps::getInstance();
    Expects(apps != nullptr);
    return apps->getShowManager();
}

// One checked element of the page's array. It holds angles, while a loudspeaker stores a point to
// aim at, so addLoudspeakers converts them.
struct Placement
{
    Vec3 position;
    float horizontal = 0.0f;
    float vertical = 0.0f;
};

/** An object member that must be an object when present; a missing one reads as an empty object. */
std::optional<juce::var> objectMember(const juce::var& object, const juce::Identifier& name)
{
    // Not tested for null here: readPlacement has already made sure that the element is an object.
    const auto* dynamic = object.getDynamicObject();
    if (!dynamic->hasProperty(name))
        return juce::var(new juce::DynamicObject());
    const auto& member = dynamic->getProperty(name);
    // A member that is present but no object is treated differently from a missing one:
    // {"position": null} refuses the element, while {} goes on with an empty object.
    if (member.getDynamicObject() == nullptr)
        return std::nullopt;
    return member;
}

/** {"position": {"x", "y", "z"}, "orientation": {"vertical", "horizontal", "roll"}}; a missing
    member reads as 0, a member of another kind refuses the element. Roll is read and unused. */
std::optional<Placement> readPlacement(const juce::var& element)
{
    if (element.getDynamicObject() == nullptr)
        return std::nullopt;
    const auto position = objectMember(element, positionKey);
    const auto orientation = objectMember(element, orientationKey);
    if (!position || !orientation)
        return std::nullopt;
    // With {"position": {"x": 2}} the result is x 2, y 0 and z 0, and both angles are 0 because
    // the whole orientation is missing.
    const auto x = pageargs::numberMember(*position, xKey);
    const auto y = pageargs::numberMember(*position, yKey);
    const auto z = pageargs::numberMember(*position, zKey);
    const auto vertical = pageargs::numberMember(*orientation, verticalKey);
    const auto horizontal = pageargs::numberMember(*orientation, horizontalKey);
    const auto roll = pageargs::numberMember(*orientation, rollKey);
    // Roll counts in this test, so a roll of the wrong kind refuses the element although its value
    // goes nowhere.
    if (!x || !y || !z || !vertical || !horizontal || !roll)
        return std::nullopt;
    // Horizontal comes before vertical, following the fields of Placement and not the order in
    // which the two were read.
    return Placement{{*x, *y, *z}, *horizontal, *vertical};
}
} // namespace

// Pairs the name that the page calls with its handler. All handlers have the same signature, so
// buildOptions can register them in one loop; a new handler needs an entry here before the page
// can reach it.
const LoudspeakersInterface::Function LoudspeakersInterface::functions[]{
    {"addLoudspeaker", &LoudspeakersInterface::addLoudspeaker},
    {"addLoudspeakers", &LoudspeakersInterface::addLoudspeakers},
    {"removeLoudspeaker", &LoudspeakersInterface::removeLoudspeaker},
    {"setLoudspeakerName", &LoudspeakersInterface::setName},
    {"setLoudspeakerType", &LoudspeakersInterface::setType},
    {"setLoudspeakerSize", &LoudspeakersInterface::setSize},
    {"setLoudspeakerPosition", &LoudspeakersInterface::setPosition},
    {"setLoudspeakerOrientation", &LoudspeakersInterface::setOrientation},
    {"setLoudspeakerDispersion", &LoudspeakersInterface::setDispersion},
    {"setLoudspeakerReference", &LoudspeakersInterface::setReference},
    {"setLoudspeakerOutputChannel", &LoudspeakersInterface::setOutputChannel},
    {"setLoudspeakerGain", &LoudspeakersInterface::setGain},
    {"setLoudspeakerDelay", &LoudspeakersInterface::setDelay},
    {"setLoudspeakerImmersivePerformerSystem", &LoudspeakersInterface::setPerformerSystem},
    {"setLoudspeakerImmersiveSpatialSystem", &LoudspeakersInterface::setSpatialSystem},
    {"setLoudspeakerImmersivePerformerDelay", &LoudspeakersInterface::setPerformerDelay},
    {"setLoudspeakerImmersivePerformerGain", &LoudspeakersInterface::setPerformerGain},
    {"setLoudspeakerImmersiveSpatialDelay", &LoudspeakersInterface::setSpatialDelay},
    {"setLoudspeakerImmersiveSpatialGain", &LoudspeakersInterface::setSpatialGain},
    {"setLoudspeakerSourceDebug", &LoudspeakersInterface::setSourceDebug},
};

LoudspeakersInterface::LoudspeakersInterface()
    : LoudspeakersInterface(applicationShowManager())
{
}

// A show may already be open when this object is made, so after registering it takes that show
// over through the same path as a later opening.
LoudspeakersInterface::LoudspeakersInterface(ShowManager& manager)
    : showManager(manager)
{
    showManager.addListener(this);
    if (auto* show = showManager.getCurrentShow())
        showOpened(*show);
}

// Takes this object off the debug tree, the manager and the loudspeakers, so that none of them can
// call it while it is being destroyed.
LoudspeakersInterface::~LoudspeakersInterface()
{
    debugTree.removeListener(this);
    showManager.removeListener(this);
    loudspeakersReader.removeListener(this);
}

// Each registration yields a new options value, which must be assigned back or the functions added
// earlier would be lost.
web::Options LoudspeakersInterface::buildOptions(const web::Options& initialOptions)
{
    auto options = initialOptions;
    for (const auto& function : functions)
    {
        // The lambda keeps its own copy of the member pointer but refers to this object, which
        // must therefore outlive the browser built from the options. The completion is left
        // unnamed and uncalled, so the page gets no answer.
        const auto handler = function.handler;
        options = options.withNativeFunction(
            function.name, [this, handler](const Arguments& arguments, web::NativeFunctionCompletion)
            { (this->*handler)(arguments); });
    }
    return options;
}

// Detaching has to come first, while the members still refer to the previous trees. The
// notification comes last, so whoever reads the state in response finds the new show's
// loudspeakers.
void LoudspeakersInterface::showOpened(Show& show)
{
    detachFromShowTrees();
    const auto venue = show.getVenueReader();
    loudspeakersReader = venue.getLoudspeakers();
    loudspeakersReader.addListener(this);
    systemsReader = venue.getSystems();
    debugTree = show.getDebugTree();
    debugTree.addListener(this);
    notify(dataSetName);
}

// Fresh readers replace those of the closing show, so page calls that arrive between shows do not
// write into it.
void LoudspeakersInterface::showAboutToClose(Show&)
{
    detachFromShowTrees();
    systemsReader = vt::venue::SystemsReader();
    loudspeakersReader = vt::LoudspeakersReader();
    notify(dataSetName);
}

// Covers the two trees that this object listens to. The systems are only read and written, so they
// have no listener to remove.
void LoudspeakersInterface::detachFromShowTrees()
{
    loudspeakersReader.removeListener(this);
    debugTree.removeListener(this);
}

// JUCE reports each changed property by itself, so one page call that changes several properties
// can cause several notifications.
void LoudspeakersInterface::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier&)
{
    if (tree.hasType(vt::types::LOUDSPEAKER))
        notify(dataSetName);
    // This compares identity and not content: it holds only for the debug tree's own node. The
    // delays are refreshed before the notification, so that the state read next contains them.
    if (tree == debugTree)
    {
        updateDebugDelays();
        notify(dataSetName);
    }
}

// JUCE also reports children added deeper in a tree, and the debug tree uses this listener too, so
// the type of the child decides whether the loudspeaker list has changed.
void LoudspeakersInterface::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType(vt::types::LOUDSPEAKER))
        notify(dataSetName);
}

// The removed child is still a valid tree at this point, so its type can be tested although it has
// left its parent.
void LoudspeakersInterface::valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType(vt::types::LOUDSPEAKER))
        notify(dataSetName);
}

// Builds one object per loudspeaker in the order of the collection, using the document's own
// allocator throughout, so the texts live as long as the returned document.
rapidjson::Document LoudspeakersInterface::getLoudspeakersState() const
{
    rapidjson::Document document;
    document.SetArray();
    auto& allocator = document.GetAllocator();
    for (const auto loudspeaker : loudspeakersReader)
    {
        rapidjson::Value object(rapidjson::kObjectType);
        documents::addPropertiesOf(loudspeaker.getValueTree(), object, allocator);
        // The uuid text must match the spelling in the matrix's output list exactly. A loudspeaker
        // without an entry simply has no "debug_delay_ms" member, which keeps an unknown delay
        // apart from a delay of 0.
        const auto delay = debugDelays.find(loudspeaker.getUuid().toString());
        if (delay != debugDelays.end())
            object.AddMember("debug_delay_ms", documents::number(delay->second), allocator);
        document.PushBack(object, allocator);
    }
    return document;
}

// Replaces the whole map, so entries from an earlier matrix do not linger. If the property is
// missing, JUCE gives a void value, which is no text and so leaves the map empty.
void LoudspeakersInterface::updateDebugDelays()
{
    debugDelays = readDebugDelays(debugTree.getProperty(delayMatrixDebugData), debugSourceUuid);
}

// An empty result has two causes: a malformed uuid, which is logged here, and a uuid that matches
// no loudspeaker, which is not. Callers need not tell them apart.
std::optional<vt::LoudspeakerReader> LoudspeakersInterface::findLoudspeaker(const Arguments& arguments,
                                                                            const char* function) const
{
    const auto uuid = pageargs::uuid(arguments, 0);
    if (!uuid)
    {
        logRefusal(function, "argument 0 is no uuid text");
        return std::nullopt;
    }
    return loudspeakersReader.findByUuid(*uuid);
}

void LoudspeakersInterface::addLoudspeaker(const Arguments&)
{
    loudspeakersReader.addLoudspeaker(vt::venue::makeDefaultLoudspeaker());
}

void LoudspeakersInterface::addLoudspeakers(const Arguments& arguments)
{
    // The emptiness test must come before getReference, which needs an existing element. An empty
    // array passes the next check and adds nothing.
    const auto* elements = arguments.isEmpty() ? nullptr : arguments.getReference(0).getArray();
    if (elements == nullptr)
        return logRefusal("addLoudspeakers", "argument 0 is no array");

    // Every element is read before any is added, so a malformed one adds none.
    std::vector<Placement> placements;
    for (const auto& element : *elements)
    {
        const auto placement = readPlacement(element);
        if (!placement)
            return logRefusal("addLoudspeakers", "an element is no placement of numbers");
        placements.push_back(*placement);
    }
    for (const auto& placement : placements)
    {
        auto dto = vt::venue::makeDefaultLoudspeaker();
        dto.position = placement.position;
        // The aim point depends on the position as well as on the two angles, so equal angles at
        // different positions give different points.
        dto.reference = vt::venue::aimPointFor(placement.position, placement.horizontal, placement.vertical);
        loudspeakersReader.addLoudspeaker(dto);
    }
}

void LoudspeakersInterface::removeLoudspeaker(const Arguments& arguments)
{
    const auto loudspeaker = findLoudspeaker(arguments, "removeLoudspeaker");
    if (!loudspeaker)
        return;
    // Uuid and system memberships are read before the removal because the recounts afterwards
    // still need them. Recounting earlier would include the loudspeaker that is about to go.
    const auto uuid = loudspeaker->getUuid();
    const auto performer = loudspeaker->getImmersivePerformerSystem();
    const auto spatial = loudspeaker->getImmersiveSpatialSystem();
    loudspeakersReader.removeByUuid(uuid);

    // The systems it belonged to no longer count it.
    if (performer)
        vt::venue::recountPerformerSystem(loudspeakersReader, systemsReader.getPerformerSystems(),
                                          *performer);
    if (spatial)
        vt::venue::recountSpatialSystem(loudspeakersReader, systemsReader.getSpatialSystems(), *spatial);
}

// The name is checked even if no loudspeaker was found, so a bad argument is logged in either
// case. The null undo manager keeps the change out of any undo history, as in the other setters
// here.
void LoudspeakersInterface::setName(const Arguments& arguments)
{
    auto loudspeaker = findLoudspeaker(arguments, "setLoudspeakerName");
    const auto name = pageargs::text(arguments, 1);
    if (!name)
        return logRefusal("setLoudspeakerName", "argument 1 is no text");
    if (loudspeaker)
        loudspeaker->setName(*name, nullptr);
}

void LoudspeakersInterface::setType(const Arguments& arguments)
{
    auto loudspeaker = findLoudspeaker(arguments, "setLoudspeakerType");
    const auto text = pageargs::text(arguments, 1);
    // A missing argument, one of another kind and a text outside the table all end as an empty
    // value, so a single test below refuses all three.
    const auto kind = text ? enumTable<LoudspeakerKind>().tryFromString(*text) : std::nullopt;
    if (!kind)
        return logRefusal("setLoudspeakerType", "argument 1 is no loudspeaker kind");
    if (loudspeaker)
        loudspeaker->setType(*kind, nullptr);
}

void LoudspeakersInterface::setSize(const Arguments& arguments)
{
    auto loudspeaker = findLoudspeaker(arguments, "setLoudspeakerSize");
    const auto text = pageargs::text(arguments, 1);
    const auto size = text ? enumTable<LoudspeakerSize>().tryFromString(*text) : std::nullopt;
    if (!size)
        return logRefusal("setLoudspeakerSize", "argument 1 is no loudspeaker size");
    if (loudspeaker)
        loudspeaker->setSize(*size, nullptr);
}

void LoudspeakersInterface::setPosition(const Arguments& arguments)
{
    auto loudspeaker = findLoudspeaker(arguments, "setLoudspeakerPosition");
    const auto x = pageargs::number(arguments, 1);
    const auto y = pageargs::number(arguments, 2);
    const auto z = pageargs::number(arguments, 3);
    // All three numbers are checked before the first write: a call with 1, 2 and a text for z
    // leaves x and y as they were.
    if (!x || !y || !z)
        return logRefusal("setLoudspeakerPosition", "arguments 1 to 3 are not all numbers");
    if (!loudspeaker)
        return;
    loudspeaker->setX(*x, nullptr);
    loudspeaker->setY(*y, nullptr);
    loudspeaker->setZ(*z, nullptr);
}

// Despite the name, the arguments are the coordinates of a point and not angles, unlike the
// "orientation" member that addLoudspeakers reads.
void LoudspeakersInterface::setOrientation(const Arguments& arguments)
{
    setAimPoint(arguments, "setLoudspeakerOrientation");
}

void LoudspeakersInterface::setReference(const Arguments& arguments)
{
    setAimPoint(arguments, "setLoudspeakerReference");
}

// Does the work for both the orientation and the reference call; the function name only serves to
// tell them apart in the log.
void LoudspeakersInterface::setAimPoint(const Arguments& arguments, const char* function)
{
    auto loudspeaker = findLoudspeaker(arguments, function);
    const auto x = pageargs::number(arguments, 1);
    const auto y = pageargs::number(arguments, 2);
    const auto z = pageargs::number(arguments, 3);
    if (!x || !y || !z)
        return logRefusal(function, "arguments 1 to 3 are not all numbers");
    if (!loudspeaker)
        return;
    loudspeaker->setXRef(*x, nullptr);
    loudspeaker->setYRef(*y, nullptr);
    loudspeaker->setZRef(*z, nullptr);
}

void LoudspeakersInterface::setDispersion(const Arguments& arguments)
{
    auto loudspeaker = findLoudspeaker(arguments, "setLoudspeakerDispersion");
    const auto horizontal = pageargs::number(arguments, 1);
    const auto vertical = pageargs::number(arguments, 2);
    // Both angles must be numbers before either is stored, so a refused call cannot change just
    // one of them.
    if (!horizontal || !vertical)
        return logRefusal("setLoudspeakerDispersion", "arguments 1 and 2 are not both numbers");
    if (!loudspeaker)
        return;
    loudspeaker->setHorizontalDispersion(*horizontal, nullptr);
    loudspeaker->setVerticalDispersion(*vertical, nullptr);
}

void LoudspeakersInterface::setOutputChannel(const Arguments& arguments)
{
    auto loudspeaker = findLoudspeaker(arguments, "setLoudspeakerOutputChannel");
    const auto channel = pageargs::integer(arguments, 1);
    if (!channel)
        return logRefusal("setLoudspeakerOutputChannel", "argument 1 is no whole number");
    if (loudspeaker)
        loudspeaker->setOutputChannel(*channel, nullptr);
}

// Shared by the six gain and delay handlers, which differ only in the name to log and the setter
// to call. The setter is a member pointer, so it is applied to the loudspeaker found by this call.
void LoudspeakersInterface::setFloat(const Arguments& arguments, const char* function,
                                     void (vt::LoudspeakerReader::*setter)(float, juce::UndoManager*))
{
    auto loudspeaker = findLoudspeaker(arguments, function);
    const auto value = pageargs::number(arguments, 1);
    if (!value)
        return logRefusal(function, "argument 1 is no number");
    if (loudspeaker)
        ((*loudspeaker).*setter)(*value, nullptr);
}

void LoudspeakersInterface::setGain(const Arguments& arguments)
{
    setFloat(arguments, "setLoudspeakerGain", &vt::LoudspeakerReader::setGain);
}

void LoudspeakersInterface::setDelay(const Arguments& arguments)
{
    setFloat(arguments, "setLoudspeakerDelay", &vt::LoudspeakerReader::setDelay);
}

// Writes the performer offset, a different value from the delay that setDelay stores.
void LoudspeakersInterface::setPerformerDelay(const Arguments& arguments)
{
    setFloat(arguments, "setLoudspeakerImmersivePerformerDelay",
             &vt::LoudspeakerReader::setImmersivePerformerDelayOffset);
}

void LoudspeakersInterface::setPerformerGain(const Arguments& arguments)
{
    setFloat(arguments, "setLoudspeakerImmersivePerformerGain",
             &vt::LoudspeakerReader::setImmersivePerformerGainOffset);
}

void LoudspeakersInterface::setSpatialDelay(const Arguments& arguments)
{
    setFloat(arguments, "setLoudspeakerImmersiveSpatialDelay",
             &vt::LoudspeakerReader::setImmersiveSpatialDelayOffset);
}

void LoudspeakersInterface::setSpatialGain(const Arguments& arguments)
{
    setFloat(arguments, "setLoudspeakerImmersiveSpatialGain",
             &vt::LoudspeakerReader::setImmersiveSpatialGainOffset);
}

// Does not use findLoudspeaker, because the assignment takes the uuid itself along with both
// collections. The system is passed on as plain text, so a text that is no uuid is not refused at
// this point.
void LoudspeakersInterface::setPerformerSystem(const Arguments& arguments)
{
    const auto loudspeaker = pageargs::uuid(arguments, 0);
    const auto system = pageargs::text(arguments, 1);
    if (!loudspeaker || !system)
        return logRefusal("setLoudspeakerImmersivePerformerSystem", "arguments 0 and 1 are not both texts");
    vt::venue::assignPerformerSystem(loudspeakersReader, systemsReader.getPerformerSystems(), *loudspeaker,
                                     *system);
}

// Works on the spatial systems only, so a loudspeaker's performer assignment is handled by a
// separate call.
void LoudspeakersInterface::setSpatialSystem(const Arguments& arguments)
{
    const auto loudspeaker = pageargs::uuid(arguments, 0);
    const auto system = pageargs::text(arguments, 1);
    if (!loudspeaker || !system)
        return logRefusal("setLoudspeakerImmersiveSpatialSystem", "arguments 0 and 1 are not both texts");
    vt::venue::assignSpatialSystem(loudspeakersReader, systemsReader.getSpatialSystems(), *loudspeaker,
                                   *system);
}

void LoudspeakersInterface::setSourceDebug(const Arguments& arguments)
{
    const auto source = pageargs::uuid(arguments, 0);
    if (!source)
        return logRefusal("setLoudspeakerSourceDebug", "argument 0 is no uuid text");
    // Stores the text made from the parsed uuid and not the page's own spelling, since
    // readDebugDelays compares it character by character with the matrix's input list.
    debugSourceUuid = source->toString();
}

} // namespace selvane
