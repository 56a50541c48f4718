/*
 * Builds venue value trees in memory, reads and changes them through reader objects, and checks
 * the typed results together with the raw properties underneath. A reader works on a shared tree,
 * so a change made through one reader is expected to show in another that is fetched later from
 * the same venue. Small helpers turn the properties of a tree into an ordered list of names, which
 * lets the tests fix the stored order as well as the values. Where messages matter, the log
 * capture has to be created before the getters run, because reading a bad value is what writes the
 * message.
 */
#include "TestTrees.h"
#include "support/LogSince.h"
#include "support/XmlFixture.h"

#include "support/ChildProcess.h"

#include "model/venue/VenueTrees.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <set>

using namespace selvane;
using namespace selvane::test;
using ::testing::ElementsAre;

namespace
{
// Three axes of seven names: the fade-in-out flag, then enabled, start and stop for the lower
// side, then the same for the upper side. The order counts, because the list is compared element
// by element with what a newly added system stores.
const std::vector<std::string> fadeNames{
    "fade-x-fade-in-out",   "fade-x-lower-enabled", "fade-x-lower-start",   "fade-x-lower-stop",
    "fade-x-upper-enabled", "fade-x-upper-start",   "fade-x-upper-stop",    "fade-y-fade-in-out",
    "fade-y-lower-enabled", "fade-y-lower-start",   "fade-y-lower-stop",    "fade-y-upper-enabled",
    "fade-y-upper-start",   "fade-y-upper-stop",    "fade-z-fade-in-out",   "fade-z-lower-enabled",
    "fade-z-lower-start",   "fade-z-lower-stop",    "fade-z-upper-enabled", "fade-z-upper-start",
    "fade-z-upper-stop"};

// Keeps the order in which the tree holds its properties and does not sort, so a comparison with
// the result also fails when two properties have merely changed places.
std::vector<std::string> names(const juce::ValueTree& tree)
{
    std::vector<std::string> out;
    for (const auto& name : propertyNames(tree))
        out.push_back(name.toStdString());
    return out;
}

// The first list is taken by value and extended as a local copy, so callers can pass a braced list
// and the shared constant given as second stays unchanged.
std::vector<std::string> concat(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Notes the name of a property at each change callback. Names are appended without removing
// duplicates, so both the order and the number of notifications can be checked.
struct PropertyOrderListener : juce::ValueTree::Listener
{
    std::vector<juce::String> changed;
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        changed.push_back(property.toString());
    }
};

// The y axis is left at its defaults, while x and z get opposite flags at the same positions.
// Mixing up two axes, or losing one, therefore changes the result of a comparison.
vt::venue::FadeSettings someFades()
{
    vt::venue::FadeSettings fades;
    fades.x = {true, true, 0.1f, 0.2f, false, 0.8f, 0.9f};
    fades.z = {false, false, 0.0f, 0.0f, true, -3.0f, 4.5f};
    return fades;
}
} // namespace

TEST(VenueTree, DefaultVenueMatchesItsFixture)
{
    EXPECT_TRUE(matchesXmlFixture(vt::createDefaultVenueTree(), "venue_default.xml"));
}

TEST(VenueTree, DefaultVenueReadsBackThroughItsReaders)
{
    // A reader made without a tree comes with a complete default venue: one stage layer, one
    // performer system and one spatial system. Other tests count on this when they expect a size
    // of 2 after adding one item.
    const vt::VenueReader venue;
    EXPECT_EQ(venue.getName(), juce::String());
    EXPECT_EQ(venue.getLoudspeakers().size(), 0);
    const auto microphones = vt::findUuidCollection(venue.getValueTree(), vt::collections::MICROPHONES);
    EXPECT_EQ(microphones.getNumChildren(), 0);

    const auto bounds = venue.getBoundaries().getBounds();
    EXPECT_EQ(bounds, BoundingBox(Vec3(-20, -20, -20), Vec3(20, 20, 20)));

    const auto layers = venue.getVenueLayers();
    ASSERT_EQ(layers.size(), 1);
    const auto stage = layers[0];
    EXPECT_EQ(stage.getName(), "Stage");
    EXPECT_EQ(stage.getType(), VenueLayerKind::stage);
    EXPECT_EQ(stage.getColour(), juce::Colour(0xff0000ff));
    // The raw property is checked beside the getter because the two forms differ: the text holds
    // six hex digits without alpha, and the getter returns the same blue as 0xff0000ff.
    EXPECT_EQ(stage.getValueTree().getProperty(ids::VENUELAYER::colour), juce::var("#0000FF"));
    EXPECT_EQ(stage.getPosition(), Vec3());
    EXPECT_EQ(stage.getRotation(), Quaternion());
    const auto points = stage.getPoints().toDtos();
    // Stops the test if the count is wrong, since the lines below index four points directly.
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].position, vt::Point2D(-1, -1));
    EXPECT_EQ(points[1].position, vt::Point2D(1, -1));
    EXPECT_EQ(points[2].position, vt::Point2D(1, 1));
    EXPECT_EQ(points[3].position, vt::Point2D(-1, 1));
    // The set starts with the uuid of the layer and receives those of the four points. A repeated
    // uuid would collapse into an existing entry, so 1 + 4 = 5 entries prove that they all differ.
    std::set<juce::String> uuids{stage.getValueTree().getProperty(ids::_special::uuid).toString()};
    for (const auto& point : points)
        uuids.insert(point.uuid.toString());
    EXPECT_EQ(uuids.size(), 5u) << "the layer and every point have their own uuid";

    const auto systems = venue.getSystems();
    ASSERT_EQ(systems.getPerformerSystems().size(), 1);
    ASSERT_EQ(systems.getSpatialSystems().size(), 1);
    const auto performer = systems.getPerformerSystems()[0];
    EXPECT_EQ(performer.getType(), PerformerSystemKind::mainSpaced);
    EXPECT_EQ(performer.getName(), juce::String());
    EXPECT_EQ(performer.getAssignedSpeakersCount(), Count<256>(0));
    EXPECT_EQ(performer.getMaxSpeakersCount(), Count<256>(256));
    EXPECT_FLOAT_EQ(performer.getSizeMultiplier(), 1.0f);
    EXPECT_EQ(performer.getFades(), vt::venue::FadeSettings());
    // An unset link is stored as a property that exists but is void. Checking the property as well
    // as the getter tells this state apart from a property that is absent, which would also read
    // as no link.
    for (const auto* link : {&ids::PERFORMER_SYSTEM::venueLayer, &ids::PERFORMER_SYSTEM::systemToAlignTo})
    {
        EXPECT_TRUE(performer.hasProperty(*link));
        EXPECT_TRUE(performer.getValueTree().getProperty(*link).isVoid());
    }
    EXPECT_FALSE(performer.getVenueLayer());
    EXPECT_FALSE(performer.getSystemToAlignTo());
    const auto spatial = systems.getSpatialSystems()[0];
    EXPECT_EQ(spatial.getType(), SpatialSystemKind::main);
    EXPECT_EQ(spatial.getMaxSpeakersCount(), Count<256>(256));
    EXPECT_NE(spatial.getUuid(), performer.getUuid());

    const auto model = venue.getVenueModel();
    EXPECT_EQ(model.getData(), juce::String());
    EXPECT_FLOAT_EQ(model.getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(model.getScaleZ(), 1.0f);
}

TEST(VenueTree, TypeNodesAloneGiveTheirOwnDefaults)
{
    // A tree made from the type alone has the plain defaults, white and surface without points,
    // and not the blue stage with four points that the default venue contains.
    const vt::VenueLayerReader layer(vt::createTree(vt::VenueLayerType{}));
    EXPECT_THAT(names(layer.getValueTree()),
                ElementsAre("treeVersion", "uuid", "name", "colour", "type", "position", "rotation"));
    EXPECT_EQ(layer.getColour(), juce::Colours::white);
    EXPECT_EQ(layer.getValueTree().getProperty(ids::VENUELAYER::colour), juce::var("#FFFFFF"));
    EXPECT_EQ(layer.getType(), VenueLayerKind::surface);
    // Positions and rotations are stored as text with blanks between the numbers, three for a
    // position and four for a rotation. Text with too few numbers reads as the default, as a later
    // test shows.
    EXPECT_EQ(layer.getValueTree().getProperty(ids::VENUELAYER::position), juce::var("0 0 0"));
    EXPECT_EQ(layer.getValueTree().getProperty(ids::VENUELAYER::rotation), juce::var("1 0 0 0"));
    EXPECT_EQ(layer.getPoints().size(), 0);
    // A juce::Uuid turns into 32 hex digits without dashes, so the length shows that a whole uuid
    // is stored.
    EXPECT_EQ(layer.getValueTree().getProperty(ids::_special::uuid).toString().length(), 32);

    const auto performer = vt::createTree(vt::PerformerSystemType{});
    // Neither the two links nor the fades are part of a bare performer system. They appear when a
    // system is added from a record, which the test for adding systems checks.
    EXPECT_THAT(names(performer), ElementsAre("treeVersion", "uuid", "name", "type", "assignedSpeakersCount",
                                              "maxSpeakersCount", "sizeMultiplier"));
    EXPECT_EQ(performer.getProperty(ids::PERFORMER_SYSTEM::type), juce::var("Performer-Disabled"));
    EXPECT_EQ(vt::createTree(vt::SpatialSystemType{}).getProperty(ids::SPATIAL_SYSTEM::type),
              juce::var("Spatial-Disabled"));

    const auto point = vt::createTree(vt::PointType{});
    // A bare point has no uuid. It gets one when it becomes part of a layer, where the uuid then
    // follows the position in the stored order.
    EXPECT_THAT(names(point), ElementsAre("treeVersion", "position"));
    EXPECT_EQ(point.getProperty(ids::POINT::position), juce::var("0 0"));

    const vt::VenueModelReader model;
    EXPECT_THAT(names(model.getValueTree()),
                ElementsAre("treeVersion", "data", "scaleX", "scaleY", "scaleZ", "positionX", "positionY",
                            "positionZ", "yaw_deg", "pitch_deg", "roll_deg"));
    EXPECT_EQ(model.getValueTree().getNumChildren(), 0);
}

TEST(VenueLayers, LayersAndPointsCanBeReadAndChanged)
{
    vt::VenueReader venue;
    auto layers = venue.getVenueLayers();

    vt::dtos::venue::VenueLayerDto balcony;
    balcony.name = "Balcony";
    // The alpha of 0x80 is there to be lost: 0x803399ff is stored as #3399FF and comes back as
    // 0xff3399ff.
    balcony.colour = juce::Colour(0x803399ff);
    balcony.type = VenueLayerKind::audience;
    balcony.position = Vec3(1.5f, -2, 4);
    balcony.rotation = Quaternion(0.5f, 0.5f, -0.5f, 0.5f);
    balcony.points = {{0, 0}, {2, 0}, {1, 3}};
    const auto added = layers.add(balcony);
    // The default venue already has its stage at index 0, so the new layer takes index 1, and the
    // later lookup by index depends on that.
    ASSERT_EQ(layers.size(), 2);

    auto layer = *layers.get(balcony.uuid);
    // Comparing two ValueTree objects with == asks whether they refer to the same node, not
    // whether their contents match. The lookup by uuid must therefore lead to the very node that
    // add returned, not to an equal copy.
    EXPECT_EQ(layer.getValueTree(), added.getValueTree());
    EXPECT_EQ(layer.getValueTree().getProperty(ids::VENUELAYER::colour), juce::var("#3399FF"))
        << "alpha is not stored";
    const auto dto = layer.toDto();
    EXPECT_EQ(dto.uuid, balcony.uuid);
    EXPECT_EQ(dto.name, "Balcony");
    EXPECT_EQ(dto.colour, juce::Colour(0xff3399ff)) << "read back opaque";
    EXPECT_EQ(dto.type, VenueLayerKind::audience);
    EXPECT_EQ(dto.position, balcony.position);
    EXPECT_EQ(dto.rotation, balcony.rotation);
    EXPECT_EQ(dto.points, balcony.points);
    EXPECT_THAT(names(layer.getPoints()[0].getValueTree()), ElementsAre("treeVersion", "position", "uuid"));

    // New points replace the old ones, each with a new uuid.
    const auto oldFirst = layer.getPoints()[0].getUuid();
    // Two points take the place of three, and the empty list further down leaves none. The uuid of
    // the first old point has to be fetched before this call, because afterwards its node is no
    // longer in the layer.
    layer.setPoints({{5, 5}, {6, 6}});
    ASSERT_EQ(layer.getPoints().size(), 2);
    EXPECT_NE(layer.getPoints()[0].getUuid(), oldFirst);
    EXPECT_NE(layer.getPoints()[0].getUuid(), layer.getPoints()[1].getUuid());
    EXPECT_EQ(layer.getPoints()[1].getPosition(), vt::Point2D(6, 6));
    layer.setPoints({});
    EXPECT_EQ(layer.getPoints().size(), 0);

    layer.setName("Upper balcony", nullptr);
    layer.setType(VenueLayerKind::surface, nullptr);
    layer.setPosition(Vec3(0, 0, 7), nullptr);
    layer.setRotation(Quaternion(0, 1, 0, 0), nullptr);
    layer.setColour(juce::Colours::red, nullptr);
    // Fetched anew from the venue, so the values below must have reached the shared tree and
    // cannot come from something the edited reader remembers.
    const auto reread = venue.getVenueLayers()[1];
    EXPECT_EQ(reread.getName(), "Upper balcony");
    EXPECT_EQ(reread.getType(), VenueLayerKind::surface);
    EXPECT_EQ(reread.getPosition(), Vec3(0, 0, 7));
    EXPECT_EQ(reread.getRotation(), Quaternion(0, 1, 0, 0));
    EXPECT_EQ(reread.getColour(), juce::Colour(0xffff0000));

    // Removing the stage moves the balcony from index 1 to index 0, which the freshly fetched list
    // must show.
    layers.removeAt(0);
    EXPECT_EQ(venue.getVenueLayers().size(), 1);
    EXPECT_EQ(venue.getVenueLayers()[0].getName(), "Upper balcony");
}

TEST(VenueLayers, UnreadableStoredValuesReadAsDefaults)
{
    vt::VenueLayerReader layer(vt::createTree(vt::VenueLayerType{}));
    auto tree = layer.getValueTree();
    // Each text just misses its form: five hex digits where six are needed, two numbers for a
    // position, three for a rotation, and a word that names no layer kind.
    tree.setProperty(ids::VENUELAYER::colour, "#12345", nullptr);
    tree.setProperty(ids::VENUELAYER::position, "1 2", nullptr);
    tree.setProperty(ids::VENUELAYER::rotation, "1 0 0", nullptr);
    tree.setProperty(ids::VENUELAYER::type, "balcony", nullptr);

    // Created after the bad values are stored and before they are read, so the messages found
    // below come from the getters. The rejected type has to appear there in quotes.
    const LogSince log;
    EXPECT_EQ(layer.getColour(), juce::Colours::white);
    EXPECT_EQ(layer.getPosition(), Vec3());
    EXPECT_EQ(layer.getRotation(), Quaternion());
    EXPECT_EQ(layer.getType(), VenueLayerKind::surface);
    EXPECT_TRUE(log.contains("ERROR")) << log.text();
    EXPECT_TRUE(log.contains("\"balcony\"")) << log.text();
}

TEST(VenueSystems, SystemsAreAddedFromTheirRecordsInTheStoredOrder)
{
    vt::venue::SystemsReader systems;
    EXPECT_EQ(systems.getPerformerSystems().size(), 1);

    vt::dtos::venue::system::PerformerSystemDto performerDto;
    performerDto.name = "Front fill";
    performerDto.type = PerformerSystemKind::fillSpaced;
    performerDto.assignedSpeakersCount = Count<256>(3);
    performerDto.maxSpeakersCount = Count<256>(8);
    performerDto.fades = someFades();
    // This uuid belongs to no layer. The link is still expected back unchanged, so the getter
    // returns what is stored and does not check that the target exists.
    performerDto.venueLayer = juce::Uuid();
    performerDto.sizeMultiplier = 1.5f;
    auto performers = systems.getPerformerSystems();
    performers.addSystem(performerDto);
    const auto performer = *performers.findByUuid(performerDto.uuid);
    // The record leaves systemToAlignTo unset, yet the property is written, as void. The links
    // stand between the seven basic properties and the fades.
    EXPECT_EQ(names(performer.getValueTree()),
              concat({"treeVersion", "uuid", "name", "type", "assignedSpeakersCount", "maxSpeakersCount",
                      "sizeMultiplier", "venueLayer", "systemToAlignTo"},
                     fadeNames));
    EXPECT_EQ(performer.getName(), "Front fill");
    EXPECT_EQ(performer.getType(), PerformerSystemKind::fillSpaced);
    EXPECT_EQ(performer.getAssignedSpeakersCount(), Count<256>(3));
    EXPECT_EQ(performer.getMaxSpeakersCount(), Count<256>(8));
    EXPECT_EQ(performer.getFades(), someFades());
    EXPECT_EQ(performer.getVenueLayer(), performerDto.venueLayer);
    EXPECT_FALSE(performer.getSystemToAlignTo());
    EXPECT_FLOAT_EQ(performer.getSizeMultiplier(), 1.5f);

    vt::dtos::venue::system::SpatialSystemDto spatialDto;
    spatialDto.type = SpatialSystemKind::sub;
    spatialDto.fades = someFades();
    auto spatials = systems.getSpatialSystems();
    const auto spatial = spatials.addSystem(spatialDto);
    // A spatial system has no link properties, so its fades follow directly after the size
    // multiplier.
    EXPECT_EQ(names(spatial.getValueTree()),
              concat({"treeVersion", "uuid", "name", "type", "assignedSpeakersCount", "maxSpeakersCount",
                      "sizeMultiplier"},
                     fadeNames));
    EXPECT_EQ(spatial.getType(), SpatialSystemKind::sub);
    EXPECT_EQ(spatial.getFades(), someFades());
    EXPECT_EQ(spatials.size(), 2);

    // The setters change what the readers read.
    auto editable = performer;
    // The copied reader shares its tree with the original, which is why the const performer sees
    // these changes. Setting no layer leaves the property in place with a void value instead of
    // removing it.
    editable.setVenueLayer(std::nullopt, nullptr);
    editable.setSystemToAlignTo(spatialDto.uuid, nullptr);
    // The upper bound is itself a valid count: it reads back as 256 and is not treated as out of
    // range.
    editable.setMaxSpeakersCount(Count<256>::max, nullptr);
    editable.setType(PerformerSystemKind::nearMono, nullptr);
    EXPECT_TRUE(performer.hasProperty(ids::PERFORMER_SYSTEM::venueLayer));
    EXPECT_FALSE(performer.getVenueLayer());
    EXPECT_EQ(performer.getSystemToAlignTo(), spatialDto.uuid);
    EXPECT_EQ(performer.getMaxSpeakersCount(), Count<256>(256));
    EXPECT_EQ(performer.getType(), PerformerSystemKind::nearMono);
}

TEST(VenueSystems, MissingPropertiesReadAsTheirDefaults)
{
    // A ValueTree made from its type alone has no properties at all, so whatever is read below
    // comes from the fallbacks in the getters.
    const vt::venue::PerformerSystemReader performer(juce::ValueTree(vt::types::PERFORMER_SYSTEM));
    const vt::venue::SpatialSystemReader spatial(juce::ValueTree(vt::types::SPATIAL_SYSTEM));
    EXPECT_EQ(performer.getFades(), vt::venue::FadeSettings());
    EXPECT_EQ(spatial.getFades(), vt::venue::FadeSettings());
    // The fallbacks differ: a missing multiplier reads as 0 for a performer system and as 1 for a
    // spatial one. The 1 that a performer system of the default venue returns comes from its
    // stored property.
    EXPECT_FLOAT_EQ(performer.getSizeMultiplier(), 0.0f);
    EXPECT_FLOAT_EQ(spatial.getSizeMultiplier(), 1.0f);

    auto tree = vt::createTree(vt::PerformerSystemType{});
    const vt::venue::PerformerSystemReader reader(tree);
    // A void value and an empty text both have to count as no link. The reader is made once before
    // the loop, so it must look at the tree again on each call.
    for (const auto& empty : {juce::var(), juce::var(juce::String())})
    {
        tree.setProperty(ids::PERFORMER_SYSTEM::venueLayer, empty, nullptr);
        EXPECT_FALSE(reader.getVenueLayer());
    }
}

TEST(VenueSystems, StoredValuesOutOfRangeNeitherEndTheProgramNorPassUnchecked)
{
    auto tree = vt::createTree(vt::PerformerSystemType{});
    const vt::venue::PerformerSystemReader performer(tree);
    // One stored value with the number both count getters must return, and whether reading it
    // should leave a warning in the log.
    struct Case
    {
        juce::var stored;
        int read;
        bool warned;
    };
    // Values beyond the range are moved to the nearest bound with a warning: 300 and "100000"
    // become 256, -4 becomes 0. The text "12" is converted silently, and 256 is accepted as the
    // bound itself. Text without digits and a void value become 0, also silently, since 0 lies
    // within the range.
    const std::vector<Case> cases{{300, 256, true},       {-4, 0, true},     {"100000", 256, true},
                                  {"12", 12, false},      {256, 256, false}, {"abc", 0, false},
                                  {juce::var(), 0, false}};
    for (const auto& c : cases)
    {
        tree.setProperty(ids::PERFORMER_SYSTEM::assignedSpeakersCount, c.stored, nullptr);
        tree.setProperty(ids::PERFORMER_SYSTEM::maxSpeakersCount, c.stored, nullptr);
        // A new capture for each case keeps the warning of one case from counting for the next.
        const LogSince log;
        EXPECT_EQ(performer.getAssignedSpeakersCount().get(), c.read) << c.stored.toString();
        EXPECT_EQ(performer.getMaxSpeakersCount().get(), c.read) << c.stored.toString();
        // Both getters have run by now. A case that expects silence fails if either of them
        // warned, while for the others one warning is enough.
        EXPECT_EQ(log.contains("WARNING"), c.warned) << c.stored.toString() << log.text();
    }

    auto spatialTree = vt::createTree(vt::SpatialSystemType{});
    spatialTree.setProperty(ids::SPATIAL_SYSTEM::maxSpeakersCount, 1000, nullptr);
    spatialTree.setProperty(ids::SPATIAL_SYSTEM::type, "Spatial-Everywhere", nullptr);
    // This spelling, wholly in lower case, matches no performer kind and so reads as disabled,
    // just like the invented spatial type above.
    tree.setProperty(ids::PERFORMER_SYSTEM::type, "performer-main-spaced", nullptr);
    const LogSince log;
    const vt::venue::SpatialSystemReader spatial(spatialTree);
    EXPECT_EQ(spatial.getMaxSpeakersCount(), Count<256>(256));
    EXPECT_EQ(spatial.getType(), SpatialSystemKind::disabled);
    EXPECT_EQ(performer.getType(), PerformerSystemKind::disabled);
    EXPECT_TRUE(log.contains("ERROR")) << log.text();
    EXPECT_TRUE(log.contains("\"Spatial-Everywhere\"")) << log.text();
}

TEST(VenueBoundaries, SetBoundsWritesTheSixInOrder)
{
    vt::VenueReader venue;
    auto boundaries = venue.getBoundaries();
    PropertyOrderListener listener;
    venue.addListener(&listener);
    // The six numbers differ from each other, so swapped sides would show. They also differ from
    // the default of 20 in each direction, which matters because a ValueTree does not notify when
    // a property is set to the value it already has.
    boundaries.setBounds(BoundingBox(Vec3(-1, -2, -3), Vec3(4, 5, 6)), nullptr);
    // The listener was declared after the venue and is destroyed before it, so it is taken off
    // here to leave no pointer to it behind.
    venue.removeListener(&listener);

    EXPECT_THAT(listener.changed, ElementsAre("minX", "minY", "minZ", "maxX", "maxY", "maxZ"));
    EXPECT_EQ(venue.getBoundaries().getBounds(), BoundingBox(Vec3(-1, -2, -3), Vec3(4, 5, 6)));
    // A juce::var has no float kind, so the float bounds are kept as double.
    EXPECT_TRUE(boundaries.getValueTree().getProperty(ids::BOUNDARIES::maxZ).isDouble());
    boundaries.setMinZ(0.5f, nullptr);
    EXPECT_FLOAT_EQ(venue.getBoundaries().getMinZ(), 0.5f);
}

TEST(VenueBoundaries, TheFirstBoundariesReaderStartsTheSharedEventQueue)
{
    // A shared queue starts once in a process, and other tests here also ask for boundaries. A
    // process of its own makes the start observable whatever ran before.
    const auto result = runInChildProcess(
        []
        {
            vt::VenueReader venue;
            const LogSince log;
            std::cout << "BEFORE=" << (log.contains("EventQueue:Global is starting") ? "started" : "idle")
                      << "\n";
            const auto first = venue.getBoundaries();
            const vt::BoundariesReader second;
            auto copy = first;
            copy = second; // readers are values, also with their subscription
            // The parent sees the child through its output and its log, so the comparison is
            // printed instead of asserted. A bool prints as 1 here, which is the text searched for
            // below.
            std::cout << "SAME QUEUE=" << (&first.getQueue() == &second.getQueue()) << std::endl;
        });
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_NE(result.output.find("BEFORE=idle"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("SAME QUEUE=1"), std::string::npos) << result.output;
    // Counts lines instead of just looking for the message, because a second start by the second
    // reader or by the copy would have to be noticed.
    int starts = 0;
    for (const auto& line : result.logLines())
        starts += line.find("EventQueue:Global is starting") != std::string::npos ? 1 : 0;
    EXPECT_EQ(starts, 1) << result.log;
}

TEST(VenueModel, SettersAndListener)
{
    struct ModelListener : vt::VenueModelReader::Listener
    {
        std::vector<juce::String> changed;
        void propertyChanged(juce::ValueTree&, const juce::Identifier& property) override
        {
            changed.push_back(property.toString());
        }
    };

    vt::VenueReader venue;
    auto model = venue.getVenueModel();
    ModelListener listener;
    model.addListener(&listener);
    model.setData("{\"mesh\":1}", nullptr);
    model.setScaleY(2.0f, nullptr);
    model.setPositionX(1.0f, nullptr);
    model.setPositionY(2.0f, nullptr);
    model.setPositionZ(3.0f, nullptr);
    model.setYaw(90.0f, nullptr);
    model.setPitch(-10.0f, nullptr);
    model.setRoll(5.0f, nullptr);
    // Sets the same roll a second time on purpose. Nothing changes, so no callback follows: nine
    // setter calls lead to the eight names expected below.
    model.setRoll(5.0f, nullptr);
    model.removeListener(&listener);

    EXPECT_THAT(listener.changed, ElementsAre("data", "scaleY", "positionX", "positionY", "positionZ",
                                              "yaw_deg", "pitch_deg", "roll_deg"));
    EXPECT_EQ(venue.getVenueModel().getData(), "{\"mesh\":1}");
    EXPECT_FLOAT_EQ(venue.getVenueModel().getScaleY(), 2.0f);
    // The angle is stored as the number given, 90 degrees in and 90.0 out, without a conversion to
    // radians.
    EXPECT_EQ(model.getValueTree().getProperty(ids::VENUE_MODEL::yaw_deg), juce::var(90.0));
}
