// The venue documents against golden texts: the default venue, and a venue whose layers carry
// every stored form the readers have to cope with.

#include "webhost/documents/VenueDocuments.h"
#include "webhost/documents/DocumentTestSupport.h"
#include "webhost/documents/ReportOnce.h"

#include "support/LogSince.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>

namespace selvane
{
namespace
{

using test::servedText;

// Replaces each quoted run of exactly 32 lower-case hex digits, so the golden text needn't know
// the ids of the default layers. The quotes belong to the pattern: a longer run, a dashed id or
// upper-case digits stay as they are and make the comparison fail.
std::string maskUuids(const std::string& text)
{
    static const std::regex uuid("\"[0-9a-f]{32}\"");
    return std::regex_replace(text, uuid, "\"<uuid>\"");
}

// Gives every layer the same geometry, so differences in the golden text come from what the caller
// changes afterwards. The rotation has length 1 (four times 0.25), and 0.1f has no exact binary
// form, so the text also fixes how such a float is written.
vt::VenueLayerReader addLayer(vt::VenueLayersReader& layers, const char* uuid, const char* name,
                              VenueLayerKind kind)
{
    vt::dtos::venue::VenueLayerDto dto;
    dto.uuid = juce::Uuid(uuid);
    dto.name = name;
    dto.type = kind;
    dto.position = {1.5f, -2.0f, 0.25f};
    dto.rotation = {0.5f, 0.5f, 0.5f, 0.5f};
    dto.points = {{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 0.1f}};
    return layers.add(dto);
}

/** Boundaries with a "min" above its "max", then four layers: a stage, an audience zone with an
    alpha in its colour and a position of three numbers with a double space (four fields), a surface with a
   leading zero in its colour, a three-number rotation and no points, and a layer of an unknown type. */
vt::VenueReader changedVenue()
{
    vt::VenueReader venue;
    // The child shares its data with the venue, so properties set here show up in whatever is
    // later read from the venue. The boundaries not set below keep their defaults.
    auto boundaries = venue.getChild(vt::types::BOUNDARIES);
    boundaries.setProperty(ids::BOUNDARIES::minX, 5.0, nullptr);
    boundaries.setProperty(ids::BOUNDARIES::maxX, -5.0, nullptr);
    boundaries.setProperty(ids::BOUNDARIES::minZ, 0.1, nullptr);

    auto layers = venue.getVenueLayers();
    layers.removeAt(0);
    auto stage =
        addLayer(layers, "11111111111111111111111111111111", "Main \"stage\"", VenueLayerKind::stage);
    // The raw stored text is set on the tree, past the typed fields of the DTO, because the odd
    // forms below can't be expressed there.
    stage.getValueTree().setProperty(ids::VENUELAYER::colour, "#3399FF", nullptr);

    auto audience =
        addLayer(layers, "22222222-2222-2222-2222-222222222222", "Stalls", VenueLayerKind::audience);
    audience.getValueTree().setProperty(ids::VENUELAYER::colour, "#80AABBCC", nullptr);
    audience.getValueTree().setProperty(ids::VENUELAYER::position, "1  2 3", nullptr);

    auto surface = addLayer(layers, "33333333333333333333333333333333", "Floor", VenueLayerKind::surface);
    surface.getValueTree().setProperty(ids::VENUELAYER::colour, "#0A112233", nullptr);
    surface.getValueTree().setProperty(ids::VENUELAYER::rotation, "1 0 0", nullptr);
    surface.setPoints({});

    auto odd = addLayer(layers, "44444444444444444444444444444444", "Balcony", VenueLayerKind::surface);
    // Added with a valid type first, then overwritten, since only the tree accepts a text outside
    // the enum.
    odd.getValueTree().setProperty(ids::VENUELAYER::type, "balcony", nullptr);
    odd.getValueTree().removeProperty(ids::VENUELAYER::colour, nullptr);
    return venue;
}

TEST(VenueDocuments, TheDefaultVenueMatchesTheGoldenTexts)
{
    const vt::VenueReader venue;
    EXPECT_EQ(servedText(writeBoundaries(venue)), test::goldenText("no-show-boundaries.json"));
    // Both overloads, from the whole venue and from its boundaries alone, must give the same text.
    EXPECT_EQ(servedText(writeBoundaries(venue.getBoundaries())),
              test::goldenText("no-show-boundaries.json"));
    EXPECT_EQ(servedText(writeVenueTopLevel(venue)), test::goldenText("no-show-venue_toplevel.json"));
    const auto layers = servedText(writeVenueLayers(venue.getVenueLayers()));
    ASSERT_TRUE(layers.has_value());
    EXPECT_EQ(maskUuids(*layers), test::goldenText("no-show-venueLayers.json"));
}

TEST(VenueDocuments, AChangedVenueMatchesTheGoldenTextsAndLogsAnUnknownTypeOnce)
{
    // What has been reported is remembered across tests, so it is cleared first; otherwise an
    // earlier report of the same type could bring the count below to 0.
    documents::forgetReports();
    const auto venue = changedVenue();
    const test::LogSince log;
    EXPECT_EQ(servedText(writeBoundaries(venue)), test::goldenText("changed-boundaries.json"));
    EXPECT_EQ(servedText(writeVenueTopLevel(venue)), test::goldenText("changed-venue_toplevel.json"));
    // Every request meets the unknown type again and must serve the same text, but the log gains
    // one line, not three.
    for (int request = 0; request < 3; ++request)
        EXPECT_EQ(servedText(writeVenueLayers(venue.getVenueLayers())),
                  test::goldenText("changed-venueLayers.json"));
    EXPECT_EQ(log.count("has the type \"balcony\""), 1);
}

// Six digits get an opaque alpha in front, eight already start with theirs. Only zeros at the very
// front go: 0A112233 becomes a112233, while 000000 becomes ff000000 in full, because the added
// alpha leads. A second # is skipped, and a colour that isn't stored gives just ff.
TEST(VenueDocuments, LayerColoursAreLowerCaseArgbWithoutLeadingZeros)
{
    const std::vector<std::pair<juce::var, juce::String>> cases{
        {"#3399FF", "ff3399ff"},  {"#80AABBCC", "80aabbcc"}, {"#0A112233", "a112233"},
        {"##00ff00", "ff00ff00"}, {juce::var(), "ff"},       {"#000000", "ff000000"},
    };
    for (const auto& [stored, written] : cases)
        EXPECT_EQ(layerColourText(stored), written) << stored.toString();
}

TEST(VenueDocuments, NumbersThatAreNotFiniteAreWrittenAsZero)
{
    vt::VenueReader venue;
    auto boundaries = venue.getChild(vt::types::BOUNDARIES);
    boundaries.setProperty(ids::BOUNDARIES::maxY, std::numeric_limits<double>::infinity(), nullptr);
    boundaries.setProperty(ids::BOUNDARIES::minY, std::nan(""), nullptr);
    auto layer = venue.getVenueLayers()[0];
    // One bad number spoils the whole position: x and z are written as 0.0 too, although 1 and 3
    // are valid. In the boundaries, by contrast, only the two values that aren't finite become
    // zero.
    layer.getValueTree().setProperty(ids::VENUELAYER::position, "1 nan 3", nullptr);

    EXPECT_EQ(servedText(writeBoundaries(venue)),
              R"({"x":{"min":-20.0,"max":20.0},"y":{"min":0.0,"max":0.0},"z":{"min":-20.0,"max":20.0}})");
    const auto layers = servedText(writeVenueLayers(venue.getVenueLayers()));
    ASSERT_TRUE(layers.has_value());
    // Only this fragment is searched for, since the rest of the layer, its id included, doesn't
    // matter here. On failure the full text is printed.
    EXPECT_NE(layers->find(R"("position":{"x":0.0,"y":0.0,"z":0.0})"), std::string::npos) << *layers;
}

TEST(VenueDocuments, AWriterThatStopsGivesNoAnswer)
{
    rapidjson::Document document;
    document.SetArray();
    document.PushBack(1.0, document.GetAllocator());
    // RapidJSON's writer refuses NaN by default and stops there, with the 1.0 already written. The
    // result must be no text at all, not the cut-off array.
    document.PushBack(std::numeric_limits<double>::quiet_NaN(), document.GetAllocator());
    EXPECT_FALSE(servedText(document).has_value());
}

} // namespace
} // namespace selvane
