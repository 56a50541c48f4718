// "sources.json": 22 keys per source in a fixed order, checked against a golden text; stored
// values that the program never writes itself neither stop the document nor flood the log.

#include "webhost/documents/SourcesDocument.h"
#include "webhost/documents/DocumentTestSupport.h"
#include "webhost/documents/ReportOnce.h"

#include "support/LogSince.h"

#include <gtest/gtest.h>

#include <limits>

namespace selvane
{
namespace
{

using test::servedText;
using vt::immersive::SourceReader;
using vt::immersive::SourcesReader;

// The corners are relative to the layer. With the layer at (10, 0) the stage covers x from 9 to 11
// and y from -1 to 1.
const std::vector<vt::Point2D> square{{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};

/** A venue whose only layer is a 2 by 2 stage centred on (10, 0). */
vt::VenueReader venueWithStageAt10()
{
    // A new venue already comes with one layer, which is reshaped here instead of adding another.
    vt::VenueReader venue;
    auto stage = venue.getVenueLayers()[0];
    stage.setPosition({10.0f, 0.0f, 0.0f}, nullptr);
    stage.setPoints(square);
    return venue;
}

/** Three sources that between them use every key: a stereo performer off the stage with OSC id
    0, one input and a layer; a mono spatial source without OSC id or layer; a performer on the
    stage under plug-in control. */
SourcesReader goldenSources()
{
    SourcesReader sources;
    // x 14 lies beyond the stage edge at 11, so this performer is one that the venue version of
    // the writer has to move.
    auto vocal = sources.addSourceWithPosition({14.0f, 0.5f, 1.5f});
    // Stored in the dashed upper-case form; written as 32 lower-case digits.
    vocal.getValueTree().setProperty(ids::_special::uuid, "01234567-89AB-CDEF-0123-456789ABCDEF", nullptr);
    vocal.setName("Vocal \"lead\"", nullptr);
    vocal.setType(SourceKind::performer, nullptr);
    // 0 is a real OSC id and must be written. Only an empty optional, as on the next source,
    // leaves the key out.
    vocal.setOscId(0, nullptr);
    vocal.setLayout(SourceLayout::stereo, nullptr);
    // A stereo source has two inputs, and here the second is unset. The text has to show that gap
    // without dropping the entry.
    vocal.setInputs({Number<512>(3), std::nullopt}, nullptr);
    vocal.setGain(0.1f, nullptr);
    vocal.setNearGain(-6.0f, nullptr);
    vocal.setYaw(0.1, nullptr);
    vocal.setVenueLayer(juce::Uuid("fedcba98765432100123456789abcdef"), nullptr);
    vocal.setColour("#FF0000", nullptr);
    vocal.setLock(SourceLock::enabled, nullptr);
    vocal.setAutoZ(AutoZ::mid, nullptr);
    vocal.setDistanceMode(DistanceMode::full, nullptr);
    vocal.setPerformerPanMode(PerformerPanMode::minDelay, nullptr);

    // Far off the stage as well, but its type is left alone, so it is not a performer.
    auto pad = sources.addSourceWithPosition({-30.0f, 40.0f, 2.0f});
    // Fixed uuids keep the text the same on every run, which a comparison with a stored file
    // needs.
    pad.setUuid(juce::Uuid("00000000000000000000000000000002"));
    pad.setName("Pad", nullptr);
    pad.setOscId(std::nullopt, nullptr);
    // 512 is the upper end of the channel range, as the type Number<512> says.
    pad.setInputs({Number<512>(512)}, nullptr);
    pad.setStatus(SourceStatus::disabled, nullptr);
    pad.setIcon(SourceIcon::playback, nullptr);
    pad.setSpatialPanMode(SpatialPanMode::amp, nullptr);
    pad.setSize(12.5f, nullptr);
    pad.setWidth(30.0f, nullptr);
    pad.setPitch(-45.0, nullptr);
    pad.setRoll(180.0, nullptr);

    // (10.5, -0.5) lies within the stage, so this position should come out as it was stored.
    auto guitar = sources.addSourceWithPosition({10.5f, -0.5f, 0.0f});
    guitar.setUuid(juce::Uuid("00000000000000000000000000000003"));
    guitar.setName("Guitar", nullptr);
    guitar.setType(SourceKind::performer, nullptr);
    guitar.setControl(SourceControl::plugin, nullptr);
    guitar.setIcon(SourceIcon::line, nullptr);
    guitar.setOscId(7, nullptr);
    return sources;
}

TEST(SourcesDocument, MatchesTheGoldenText)
{
    const auto sources = goldenSources();
    const auto text = servedText(writeSourcesOfVenue(sources, venueWithStageAt10()));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, test::goldenText("sources.json"));
}

TEST(SourcesDocument, NoSourcesIsAnEmptyArrayAndNoStageMovesNobody)
{
    EXPECT_EQ(servedText(writeSources(SourcesReader(), Polygon{})), "[]");

    vt::VenueReader venue;
    // Removes the only layer, which leaves the venue without a stage. The performer at x 14 must
    // then keep its place instead of being drawn to some default.
    venue.getVenueLayers().removeAt(0);
    const auto sources = goldenSources();
    const auto text = servedText(writeSourcesOfVenue(sources, venue));
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(R"("position":{"x":14.0,"y":0.5,"z":1.5})"), std::string::npos) << *text;
}

TEST(SourcesDocument, ValuesThatAreNotFiniteAreWrittenAsZero)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    SourcesReader sources;
    auto source = sources.addSource();
    auto tree = source.getValueTree();
    // The values go straight into the tree, past the typed setters, as a damaged or foreign show
    // file could bring them.
    tree.setProperty(ids::SOURCE::x, inf, nullptr);
    tree.setProperty(ids::SOURCE::gain_db, std::nan(""), nullptr);
    tree.setProperty(ids::SOURCE::size, -inf, nullptr);
    tree.setProperty(ids::SOURCE::yaw, std::nan(""), nullptr);
    // As a performer the source also passes through the step that moves it to the stage, so the
    // infinite x has to be dealt with there too and not only in the plain copy.
    tree.setProperty(ids::SOURCE::type, "performer", nullptr);

    const auto text = servedText(writeSources(sources, Polygon{{}, {}, square}));
    ASSERT_TRUE(text.has_value());
    const auto parsed = juce::JSON::parse(juce::String(*text));
    const auto& object = parsed[0];
    EXPECT_EQ(static_cast<double>(object["gain_db"]), 0.0);
    EXPECT_EQ(static_cast<double>(object["size"]), 0.0);
    EXPECT_EQ(static_cast<double>(object["orientation"]["yaw"]), 0.0);
    EXPECT_EQ(static_cast<double>(object["position"]["x"]), 0.0);
    // A bad number is replaced, but its key stays, so the page still finds the full set.
    EXPECT_EQ(object.getDynamicObject()->getProperties().size(), 22);
}

TEST(SourcesDocument, UnknownStoredTextsAreWrittenAsTheDefaultsAndLoggedOnce)
{
    documents::forgetReports();
    SourcesReader sources;
    auto source = sources.addSource();
    // The uuid is fixed because the log line expected below names the source by it.
    source.setUuid(juce::Uuid("0000000000000000000000000000abcd"));
    auto tree = source.getValueTree();
    tree.setProperty(ids::SOURCE::status, "sleeping", nullptr);
    tree.setProperty(ids::SOURCE::layout, "quad", nullptr);
    // Four inputs would suit the stored "quad". As that layout is unknown, the source is written
    // as mono, and only the first input, 5, is left.
    tree.setProperty(ids::SOURCE::inputs, "5 6 7 8", nullptr);
    // A missing property is treated like an unknown text: the default "off" is written and one
    // line is logged.
    tree.removeProperty(ids::SOURCE::distanceMode, nullptr);
    const auto before = tree.createCopy();

    const test::LogSince log;
    std::optional<std::string> text;
    // Pages ask for this document again and again. Three requests must still give one log line for
    // each bad property.
    for (int request = 0; request < 3; ++request)
        text = servedText(writeSources(sources, Polygon{}));
    ASSERT_TRUE(text.has_value());
    const auto parsed = juce::JSON::parse(juce::String(*text));
    EXPECT_EQ(parsed[0]["status"].toString(), "enabled");
    EXPECT_EQ(parsed[0]["layout"].toString(), "mono");
    EXPECT_EQ(parsed[0]["distanceMode"].toString(), "off");
    EXPECT_EQ(juce::JSON::toString(parsed[0]["inputs"], true), "[5]");
    EXPECT_EQ(log.count("sources.json: source 0000000000000000000000000000abcd holds \"sleeping\""), 1);
    EXPECT_EQ(log.count("holds \"quad\" in \"layout\""), 1);
    EXPECT_EQ(log.count("in \"distanceMode\""), 1);
    EXPECT_TRUE(tree.isEquivalentTo(before)); // the document never writes to the show
}

TEST(SourcesDocument, AnAbsentOscIdIsLeftOutAndMissingPropertiesReadAsDefaults)
{
    SourcesReader sources;
    // Appended as a bare node, past addSource, so it carries none of the properties a new source
    // would get.
    juce::ValueTree bare(vt::types::SOURCE);
    sources.getValueTree().appendChild(bare, nullptr);
    const auto text = servedText(writeSources(sources, Polygon{}));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find("oscId"), std::string::npos);
    const auto parsed = juce::JSON::parse(juce::String(*text));
    EXPECT_EQ(parsed[0]["uuid"].toString(), "00000000000000000000000000000000");
    EXPECT_EQ(parsed[0]["name"].toString(), "");
    EXPECT_EQ(parsed[0]["venueLayerUuid"].toString(), "");
    // Without stored inputs the mono default still gives one entry, written as 0, so the array is
    // never empty here.
    EXPECT_EQ(juce::JSON::toString(parsed[0]["inputs"], true), "[0]");
}

} // namespace
} // namespace selvane
