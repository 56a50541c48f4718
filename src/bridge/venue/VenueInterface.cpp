/*
 * Gives the page the venue's boundaries and layers as JSON documents and carries its edits back
 * into the venue tree. Layers are addressed by their position in the collection, not by uuid, so
 * an index from the page is good just for the order it last fetched. Handlers check their
 * arguments, write through a reader and leave the announcement to the tree listener, which sits on
 * the whole venue while a show is open. Closing a show moves to a default venue first and
 * announces afterwards, in showClosed.
 */
#include "bridge/venue/VenueInterface.h"

#include "bridge/venue/DocumentValues.h"
#include "common/log/Log.h"
#include "show/access/Apps.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace selvane
{

namespace
{
// A layer added by the page starts with this name and this opaque red, whatever its type.
const juce::String layerName{"Audience Zone"};
const juce::Colour layerColour{0xffff0000};

ShowManager& applicationShowManager()
{
    auto* apps = Apps::getInstance();
    Expects(apps != nullptr);
    return apps->getShowManager();
}

/** The argument as juce::var converts it to double, narrowed to float; empty when that is not a
    finite float (JSON has no infinities, but a double can lie beyond the floats). */
std::optional<float> toFloat(const juce::var& value)
{
    // The conversion is lenient: the text "2.5" counts as 2.5 and a void value as 0.
    const auto number = static_cast<double>(value);
    // Tested before the cast, since narrowing a double beyond the float range is undefined.
    if (!std::isfinite(number) || std::abs(number) > FLT_MAX)
        return std::nullopt;
    return static_cast<float>(number);
}

/** The floats of arguments first .. first + count - 1, or empty when one is not finite. */
std::optional<std::vector<float>> floatsFrom(const juce::Array<juce::var>& arguments, int first, int count)
{
    std::vector<float> values;
    for (int i = first; i < first + count; ++i)
    {
        // Array's operator[] gives a void value past the end, which toFloat reads as 0, so a list
        // that is too short is not noticed here; the callers compare the size themselves.
        const auto value = toFloat(arguments[i]);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

/** The outline of a points argument: every entry an array whose first two values are numbers. */
std::optional<std::vector<vt::Point2D>> outlineFrom(const juce::var& points)
{
    // getArray is null for a value that is no array. One bad entry refuses the whole outline:
    // [[0,0],[4,0],[4]] gives nothing, while [[0,0],[4,0],[4,3]] gives three points.
    const auto* entries = points.getArray();
    if (entries == nullptr || entries->size() < 3)
        return std::nullopt;
    std::vector<vt::Point2D> outline;
    for (const auto& entry : *entries)
    {
        const auto* pair = entry.getArray();
        if (pair == nullptr || pair->size() < 2)
            return std::nullopt;
        const auto x = toFloat(pair->getReference(0));
        const auto y = toFloat(pair->getReference(1));
        if (!x || !y)
            return std::nullopt;
        outline.push_back({*x, *y});
    }
    return outline;
}

rapidjson::Value range(const juce::ValueTree& boundaries, const juce::Identifier& min,
                       const juce::Identifier& max, documents::Allocator& allocator)
{
    rapidjson::Value axis(rapidjson::kObjectType);
    // A bound the tree does not hold is written as 0, so an axis has both members either way.
    axis.AddMember("min", documents::number(vt::getPropertyAs<float>(boundaries, min, 0.0f)), allocator);
    axis.AddMember("max", documents::number(vt::getPropertyAs<float>(boundaries, max, 0.0f)), allocator);
    return axis;
}

rapidjson::Value boundariesToJson(const vt::VenueReader& venue, documents::Allocator& allocator)
{
    namespace b = ids::BOUNDARIES;
    const auto boundaries = venue.getChild(vt::types::BOUNDARIES);
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("x", range(boundaries, b::minX, b::maxX, allocator), allocator);
    object.AddMember("y", range(boundaries, b::minY, b::maxY, allocator), allocator);
    object.AddMember("z", range(boundaries, b::minZ, b::maxZ, allocator), allocator);
    return object;
}

rapidjson::Value layerToJson(const vt::VenueLayerReader& layer, documents::Allocator& allocator)
{
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("name", documents::text(layer.getName(), allocator), allocator);
    object.AddMember("uuid", documents::text(layer.getUuid().toString(), allocator), allocator);
    object.AddMember("colour", documents::text(layer.getColour().toString(), allocator), allocator);
    object.AddMember(
        "type", documents::text(enumTable<VenueLayerKind>().toString(layer.getType()), allocator), allocator);

    const auto position = layer.getPosition();
    rapidjson::Value positionObject(rapidjson::kObjectType);
    positionObject.AddMember("x", documents::number(position.x), allocator);
    positionObject.AddMember("y", documents::number(position.y), allocator);
    positionObject.AddMember("z", documents::number(position.z), allocator);
    object.AddMember("position", positionObject, allocator);

    const auto rotation = layer.getRotation();
    rapidjson::Value rotationObject(rapidjson::kObjectType);
    rotationObject.AddMember("w", documents::number(rotation.w), allocator);
    rotationObject.AddMember("x", documents::number(rotation.x), allocator);
    rotationObject.AddMember("y", documents::number(rotation.y), allocator);
    rotationObject.AddMember("z", documents::number(rotation.z), allocator);
    object.AddMember("rotation", rotationObject, allocator);

    rapidjson::Value points(rapidjson::kArrayType);
    // Without a POINTS collection the layer still gets its "points" member, as an empty array;
    // PointsReader is built on a valid tree only.
    if (const auto pointsTree = vt::findIndexedCollection(layer.getValueTree(), vt::collections::POINTS);
        pointsTree.isValid())
    {
        for (const auto point : vt::PointsReader(pointsTree))
        {
            const auto xy = point.getPosition();
            rapidjson::Value pair(rapidjson::kArrayType);
            pair.PushBack(documents::number(xy.x), allocator);
            pair.PushBack(documents::number(xy.y), allocator);
            points.PushBack(pair, allocator);
        }
    }
    object.AddMember("points", points, allocator);
    return object;
}
} // namespace

const VenueInterface::Function VenueInterface::functions[]{
    {"setVenueBoundaries", &VenueInterface::setVenueBoundaries},
    {"addVenueLayer", &VenueInterface::addVenueLayer},
    {"setVenueLayerPosition", &VenueInterface::setVenueLayerPosition},
    {"setVenueLayerRotation", &VenueInterface::setVenueLayerRotation},
    {"setVenueLayerPoints", &VenueInterface::setVenueLayerPoints},
    {"setVenueLayerName", &VenueInterface::setVenueLayerName},
    {"removeVenueLayer", &VenueInterface::removeVenueLayer},
};

VenueInterface::VenueInterface()
    : VenueInterface(applicationShowManager())
{
}

// venueLayersReader is taken from venueReader, so venueReader must be declared first in the class:
// members are initialised in declaration order.
VenueInterface::VenueInterface(ShowManager& manager)
    : showManager(manager)
    , venueLayersReader(venueReader.getVenueLayers())
{
    showManager.addListener(this);
    if (auto* show = showManager.getCurrentShow())
        showOpened(*show);
}

VenueInterface::~VenueInterface()
{
    showManager.removeListener(this);
    venueReader.removeListener(this);
}

web::Options VenueInterface::buildOptions(const web::Options& initialOptions)
{
    auto options = initialOptions;
    for (const auto& function : functions)
    {
        const auto handler = function.handler;
        options = options.withNativeFunction(
            function.name, [this, handler](const Arguments& arguments, web::NativeFunctionCompletion)
            { (this->*handler)(arguments); });
    }
    return options;
}

// Adds no listener to the new venue; showOpened does that for a show's venue. The old registration
// goes first, while venueReader still refers to the tree it was made on.
void VenueInterface::follow(const vt::VenueReader& venue)
{
    venueReader.removeListener(this);
    venueReader = venue;
    venueLayersReader = venueReader.getVenueLayers();
}

void VenueInterface::showOpened(Show& show)
{
    follow(show.getVenueReader());
    venueReader.addListener(this);
    notify(dataSetName);
}

// Lets go of the show's trees but does not announce yet. showClosed does, and a page that then
// fetches the documents reads the default venue.
void VenueInterface::showAboutToClose(Show&)
{
    follow(vt::VenueReader());
}

void VenueInterface::showClosed()
{
    notify(dataSetName);
}

void VenueInterface::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&)
{
    notify(dataSetName);
}

void VenueInterface::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&)
{
    notify(dataSetName);
}

void VenueInterface::valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int)
{
    notify(dataSetName);
}

rapidjson::Document VenueInterface::getBoundariesState() const
{
    rapidjson::Document document;
    auto boundaries = boundariesToJson(venueReader, document.GetAllocator());
    // Makes the boundaries object the root of the document. Just the value is swapped, through the
    // base class; the allocator that holds its members stays with the document.
    static_cast<rapidjson::Value&>(document).Swap(boundaries);
    return document;
}

rapidjson::Document VenueInterface::getVenueTopLevelState() const
{
    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();
    document.AddMember("boundaries", boundariesToJson(venueReader, allocator), allocator);
    return document;
}

rapidjson::Document VenueInterface::getVenueLayersState() const
{
    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();
    rapidjson::Value layers(rapidjson::kArrayType);
    // The order of this array is the order layerAt counts in: entry 2 here is the layer a call
    // names with index 2. Once layer 1 is removed, the former entry 2 answers to 1.
    for (const auto layer : venueReader.getVenueLayers())
        layers.PushBack(layerToJson(layer, allocator), allocator);
    document.AddMember("layers", layers, allocator);
    return document;
}

// Callers make sure that argument 0 is there. With three layers the indexes 0 to 2 pass, while -1
// and 3 give nothing, without a log entry.
std::optional<vt::VenueLayerReader> VenueInterface::layerAt(const Arguments& arguments) const
{
    const auto layers = venueReader.getVenueLayers();
    const auto index = counting::toIntSaturated(arguments[0]);
    if (index < 0 || index >= layers.size())
        return std::nullopt;
    return layers[index];
}

// The stage is the first layer whose type reads as stage; a layer whose type gives no value is
// passed over. Trees are compared by identity, not by content. For audience, stage, stage, index 1
// is the stage and index 2 counts as an ordinary layer that can be renamed and removed.
bool VenueInterface::isStage(const vt::VenueLayerReader& layer) const
{
    for (const auto candidate : venueReader.getVenueLayers())
        if (candidate.tryGetProperty<VenueLayerKind>(ids::VENUELAYER::type) == VenueLayerKind::stage)
            return candidate.getValueTree() == layer.getValueTree();
    return false;
}

void VenueInterface::setVenueBoundaries(const Arguments& arguments)
{
    const auto values = arguments.size() >= 6 ? floatsFrom(arguments, 0, 6) : std::nullopt;
    if (!values)
    {
        LOG_ERROR("setVenueBoundaries refused: it takes six numbers");
        return;
    }
    const auto& v = *values;
    // Arguments 0 to 2 form the first corner and 3 to 5 the second; further arguments are ignored.
    venueReader.getBoundaries().setBounds(BoundingBox({v[0], v[1], v[2]}, {v[3], v[4], v[5]}), nullptr);
}

void VenueInterface::addVenueLayer(const Arguments& arguments)
{
    const auto kind = arguments.isEmpty() || !arguments[0].isString()
                          ? std::nullopt
                          : enumTable<VenueLayerKind>().tryFromString(arguments[0].toString());
    if (!kind)
    {
        LOG_ERROR("addVenueLayer refused: the type is not \"stage\", \"audience\" or \"surface\"");
        return;
    }

    // The starting outline is a square with sides of 2 centred on the layer's own origin, its
    // corners listed in order around the edge. A default-constructed juce::Uuid is a fresh random
    // one, so two added layers do not share theirs.
    vt::dtos::venue::VenueLayerDto layer;
    layer.uuid = juce::Uuid();
    layer.name = layerName;
    layer.colour = layerColour;
    layer.type = *kind;
    layer.position = {0.0f, 0.0f, 0.0f};
    layer.rotation = {1.0f, 0.0f, 0.0f, 0.0f};
    layer.points = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    auto layers = venueReader.getVenueLayers();
    layers.add(layer);
}

void VenueInterface::setVenueLayerPosition(const Arguments& arguments)
{
    auto layer = arguments.size() >= 4 ? layerAt(arguments) : std::nullopt;
    // floatsFrom runs even for a short call and may fill in zeros, but then layer is empty and
    // nothing is written. A bad index or number is dropped without a log entry.
    const auto values = floatsFrom(arguments, 1, 3);
    if (!layer || !values)
        return;
    const auto& v = *values;
    layer->setPosition({v[0], v[1], v[2]}, nullptr);
}

void VenueInterface::setVenueLayerRotation(const Arguments& arguments)
{
    // Takes the index and four rotation components, which go on in the page's order and are not
    // normalised here.
    auto layer = arguments.size() >= 5 ? layerAt(arguments) : std::nullopt;
    const auto values = floatsFrom(arguments, 1, 4);
    if (!layer || !values)
        return;
    const auto& v = *values;
    layer->setRotation({v[0], v[1], v[2], v[3]}, nullptr);
}

void VenueInterface::setVenueLayerPoints(const Arguments& arguments)
{
    auto layer = arguments.size() >= 2 ? layerAt(arguments) : std::nullopt;
    // The outline is checked in full before the layer is touched, so one bad point leaves the old
    // points in place.
    const auto outline = arguments.size() >= 2 ? outlineFrom(arguments[1]) : std::nullopt;
    if (!layer || !outline)
        return;
    // A layer from a file or the Core may lack its POINTS: it gets no outline rather than a
    // contract failure.
    if (!vt::findIndexedCollection(layer->getValueTree(), vt::collections::POINTS).isValid())
    {
        LOG_ERROR("setVenueLayerPoints refused: the layer has no POINTS collection");
        return;
    }
    layer->setPoints(*outline);
}

void VenueInterface::setVenueLayerName(const Arguments& arguments)
{
    auto layer = arguments.size() >= 2 ? layerAt(arguments) : std::nullopt;
    if (!layer)
        return;
    if (isStage(*layer))
    {
        LOG_WARNING("setVenueLayerName refused: the stage keeps its name");
        return;
    }
    // A value that is no text is taken in its text form: the number 5 names the layer "5".
    layer->setName(arguments[1].toString(), nullptr);
}

void VenueInterface::removeVenueLayer(const Arguments& arguments)
{
    const auto layer = arguments.size() >= 1 ? layerAt(arguments) : std::nullopt;
    if (!layer)
        return;
    if (isStage(*layer))
    {
        LOG_WARNING("removeVenueLayer refused: the stage cannot be removed");
        return;
    }
    auto layers = venueReader.getVenueLayers();
    // The collection is asked for the index by tree; the layer was just read from this same
    // collection, so it is found. Layers behind it move down by one.
    layers.removeAt(layers.getValueTree().indexOf(layer->getValueTree()));
}

} // namespace selvane
