/*
 * Converts the immersive sources of a show into a JSON array for the page. writeSourcesOfVenue
 * looks up the stage outline once and hands it to writeSources, which builds one object per source
 * in the document's allocator. Values the reader cannot interpret are replaced by defaults on the
 * way out, while the show's own tree is left as it is. The warning about such a value goes through
 * isFirstReport, because the document is requested again and again.
 */
#include "webhost/documents/SourcesDocument.h"

#include "bridge/kit/Json.h"
#include "common/log/Log.h"
#include "webhost/documents/ReportOnce.h"

#include <cmath>

namespace selvane
{

namespace
{
using Allocator = web::JsonAllocator;
using vt::immersive::SourceReader;
namespace p = vt::props::source;

// By default rapidjson's writer stops at NaN or infinity, which would cut the text off in the
// middle of a source.
rapidjson::Value number(double value)
{
    return rapidjson::Value(std::isfinite(value) ? value : 0.0);
}

/** The table's text of the stored value, or of the property's default when the stored text is
    not in the table. */
template <TableEnum E>
rapidjson::Value enumText(const SourceReader& source, const vt::Property<E>& property, Allocator& allocator)
{
    // Empty when the stored text is not in the property's table. The branch below then fills in
    // the default, so the dereference at the end has a value in both cases.
    auto value = source.tryGet(property);
    if (!value)
    {
        value = property.defaultValue;
        const auto uuid = source.getUuid().toString();
        // Taken from the tree itself, because the reader yields no value for a text it does not
        // know.
        const auto stored = source.getValueTree().getProperty(property.id).toString();
        // The key joins source, property and stored text: the same bad text is logged once, but a
        // different bad text in the same property is logged again.
        if (documents::isFirstReport("source " + uuid + " " + property.id.toString() + " " + stored))
            LOG_WARNING("sources.json: source {} holds \"{}\" in \"{}\", which is none of its values; "
                        "written as \"{}\"",
                        uuid, stored, property.id.toString(), enumTable<E>().toString(*value));
    }
    return web::jsonText(enumTable<E>().toString(*value), allocator);
}

/** The inputs as the reader gives them; for a layout text outside its table, as those of the
    default layout (read from a copy, so the reader does not log it again on every request). */
rapidjson::Value inputs(const SourceReader& source, Allocator& allocator)
{
    // The replacement layout is set on a deep copy and without an undo manager, so the show's
    // tree, its listeners and its undo history see no change. Working on the original tree would
    // alter the show just by reading it.
    const auto read =
        source.tryGet(p::layout)
            ? source.getInputs()
            : SourceReader(
                  source.getValueTree().createCopy().setProperty(
                      p::layout.id, enumTable<SourceLayout>().toString(p::layout.defaultValue), nullptr))
                  .getInputs();
    rapidjson::Value array(rapidjson::kArrayType);
    array.Reserve(static_cast<rapidjson::SizeType>(read.size()), allocator);
    // An unassigned input is written as 0 and not dropped, so the position in the array still
    // tells which input it is: 3, none, 7 becomes [3, 0, 7].
    for (const auto& input : read)
        array.PushBack(input ? input->get() : 0, allocator);
    return array;
}

// Keys appear in the order of the AddMember calls, so moving a call changes the document. Adding a
// nested object moves it and leaves the local variable null; fill it completely before that.
rapidjson::Value sourceObject(const SourceReader& source, const Polygon& stage, Allocator& allocator)
{
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("uuid", web::jsonText(source.getUuid().toString(), allocator), allocator);
    object.AddMember("name", web::jsonText(source.getName(), allocator), allocator);
    object.AddMember("status", enumText(source, p::status, allocator), allocator);
    object.AddMember("lock", enumText(source, p::lock, allocator), allocator);
    object.AddMember("control", enumText(source, p::control, allocator), allocator);
    object.AddMember("icon", enumText(source, p::icon, allocator), allocator);
    object.AddMember("type", enumText(source, p::type, allocator), allocator);

    // For a performer this can differ from the stored position, so the page may show other
    // coordinates than the tree holds.
    const auto position = getPositionInsideStage(source, stage);
    rapidjson::Value positionObject(rapidjson::kObjectType);
    positionObject.AddMember("x", web::jsonNumber(position.x), allocator);
    positionObject.AddMember("y", web::jsonNumber(position.y), allocator);
    positionObject.AddMember("z", web::jsonNumber(position.z), allocator);
    object.AddMember("position", positionObject, allocator);

    rapidjson::Value orientation(rapidjson::kObjectType);
    orientation.AddMember("yaw", number(source.getYaw()), allocator);
    orientation.AddMember("pitch", number(source.getPitch()), allocator);
    orientation.AddMember("roll", number(source.getRoll()), allocator);
    object.AddMember("orientation", orientation, allocator);

    object.AddMember("gain_db", web::jsonNumber(source.getGain()), allocator);
    object.AddMember("nearGain_db", web::jsonNumber(source.getNearGain()), allocator);
    // Without an OSC id the key is missing altogether, unlike venueLayerUuid below, which is
    // written as an empty text when no layer is set.
    if (const auto oscId = source.getOscId())
        object.AddMember("oscId", *oscId, allocator);
    object.AddMember("width", web::jsonNumber(source.getWidth()), allocator);
    object.AddMember("size", web::jsonNumber(source.getSize()), allocator);
    object.AddMember("autoZ", enumText(source, p::autoZ, allocator), allocator);
    object.AddMember("spatialPanMode", enumText(source, p::spatialPanMode, allocator), allocator);
    object.AddMember("performerPanMode", enumText(source, p::performerPanMode, allocator), allocator);
    object.AddMember("distanceMode", enumText(source, p::distanceMode, allocator), allocator);
    object.AddMember("layout", enumText(source, p::layout, allocator), allocator);
    object.AddMember("colour", web::jsonText(source.getColour(), allocator), allocator);
    object.AddMember("inputs", inputs(source, allocator), allocator);
    const auto layer = source.getVenueLayer();
    object.AddMember("venueLayerUuid", web::jsonText(layer ? layer->toString() : juce::String(), allocator),
                     allocator);
    return object;
}
} // namespace

rapidjson::Document writeSources(const vt::immersive::SourcesReader& sources, const Polygon& stage)
{
    rapidjson::Document document;
    document.SetArray();
    auto& allocator = document.GetAllocator();
    for (const auto source : sources)
        document.PushBack(sourceObject(source, stage, allocator), allocator);
    return document;
}

rapidjson::Document writeSourcesOfVenue(const vt::immersive::SourcesReader& sources,
                                        const vt::VenueReader& venue)
{
    // A venue without a stage gives a polygon without points, and performers then keep their
    // stored positions.
    return writeSources(sources, findStagePolygon(venue.getVenueLayers()).value_or(Polygon{}));
}

} // namespace selvane
