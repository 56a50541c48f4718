/*
 * Checks how a loudspeaker is stored: the properties a new tree starts with, their order and
 * types, and what the record, the setters and the getters do with them. Helpers build one fully
 * filled record and add copies of it on a chosen output, so that tests can look at the typed
 * reader and the raw tree side by side. The readers share their nodes with the venue, which lets a
 * change made through one reader be observed through another or by a listener on the venue. Later
 * tests cover cutting off output channels, refused counts, and unknown stored texts, partly by way
 * of the log.
 */
#include "TestTrees.h"
#include "support/LogSince.h"

#include "model/venue/VenueTrees.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;
using ::testing::ElementsAreArray;

namespace
{
// The loudspeaker's defaults, in the order a new tree receives them.
const std::vector<juce::String> defaultNames{"x",
                                             "y",
                                             "z",
                                             "name",
                                             "num",
                                             "colour",
                                             "group",
                                             "status",
                                             "layer",
                                             "icon",
                                             "size",
                                             "type",
                                             "horizontalDispersion",
                                             "verticalDispersion",
                                             "order",
                                             "xRef",
                                             "yRef",
                                             "zRef",
                                             "outputChannel",
                                             "delay_ms",
                                             "gain_dB",
                                             "immersivePerformerGainOffset",
                                             "immersivePerformerDelayOffset",
                                             "immersiveSpatialGainOffset",
                                             "immersiveSpatialDelayOffset",
                                             "rezerered-status",
                                             "rezerered-gainOffset",
                                             "rezerered-delayOffset",
                                             "rezerered-height",
                                             "tvl-status",
                                             "tvl-gainOffset",
                                             "tvl-delayOffset"};

// Takes the list by value, so the shared constant stays unchanged. The version comes first because
// a new tree holds it before its defaults.
std::vector<juce::String> withVersion(std::vector<juce::String> names)
{
    names.insert(names.begin(), "treeVersion");
    return names;
}

// Gain and delay offsets have opposite signs and each pair has its own magnitude, so two
// properties swapped on the way into the tree would be noticed. The performer system is left unset
// to cover a system without a value.
vt::dtos::venue::LoudspeakerDto aRecord()
{
    vt::dtos::venue::LoudspeakerDto dto;
    dto.position = Vec3(1.5f, -2.0f, 3.25f);
    dto.num = 7;
    dto.name = "L1";
    dto.status = LoudspeakerStatus::disabled;
    dto.group = "Mains";
    dto.layer = "Flown";
    // The alpha of 0x80 is there to be lost: only the red, green and blue parts reach the tree.
    dto.colour = juce::Colour(0x80123456);
    dto.type = LoudspeakerKind::line;
    dto.icon = LoudspeakerIcon::array;
    dto.size = LoudspeakerSize::large;
    dto.horizontalDispersion = 90.0f;
    dto.verticalDispersion = 40.0f;
    dto.order = LoudspeakerOrder::third;
    dto.reference = Vec3(0.0f, 10.0f, 1.0f);
    dto.spatialSystem = juce::Uuid();
    dto.performerDelayOffset = 1.0f;
    dto.performerGainOffset = -1.0f;
    dto.spatialDelayOffset = 2.0f;
    dto.spatialGainOffset = -2.0f;
    dto.rezereredStatus = RezereredStatus::enabled;
    dto.rezereredGainOffset = -3.0f;
    dto.rezereredDelayOffset = 3.0f;
    dto.rezereredHeight = 4;
    dto.tvlStatus = TvlStatus::enabled;
    dto.tvlGainOffset = -5.0f;
    dto.tvlDelayOffset = 5.0f;
    dto.outputChannel = 12;
    dto.delay_ms = 6.5f;
    dto.gain_dB = -0.5f;
    return dto;
}

// A listener on a tree also hears changes in the nodes below it, so one counter on the venue
// covers all its loudspeakers.
struct PropertyCounter : juce::ValueTree::Listener
{
    int changes = 0;
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { ++changes; }
};

vt::LoudspeakerReader addOnOutput(vt::LoudspeakersReader& loudspeakers, int output)
{
    auto dto = aRecord();
    // A new UUID for each loudspeaker, so that searching and removing by UUID meet the intended
    // one.
    dto.uuid = juce::Uuid();
    dto.outputChannel = output;
    return loudspeakers.addLoudspeaker(dto);
}
} // namespace

TEST(LoudspeakerTree, TypeNodeAloneGivesThe32DefaultsWithoutUuid)
{
    const auto tree = vt::createTree(vt::LoudspeakerType{});
    // Compares order as well as names: the version, then the 32 defaults.
    EXPECT_THAT(propertyNames(tree), ElementsAreArray(withVersion(defaultNames)));
    EXPECT_FALSE(tree.hasProperty(ids::_special::uuid));
    EXPECT_EQ(tree.getNumChildren(), 0);

    const vt::LoudspeakerReader speaker(tree);
    // Enum and colour values are kept as text, even the order, which is "1" and not the number 1.
    EXPECT_EQ(tree.getProperty(ids::LOUDSPEAKER::colour), juce::var("#FF0000"));
    EXPECT_EQ(tree.getProperty(ids::LOUDSPEAKER::status), juce::var("enabled"));
    EXPECT_EQ(tree.getProperty(ids::LOUDSPEAKER::icon), juce::var("custom"));
    EXPECT_EQ(tree.getProperty(ids::LOUDSPEAKER::size), juce::var("medium"));
    EXPECT_EQ(tree.getProperty(ids::LOUDSPEAKER::type), juce::var("point"));
    EXPECT_EQ(tree.getProperty(ids::LOUDSPEAKER::order), juce::var("1"));
    EXPECT_EQ(tree.getProperty(ids::LOUDSPEAKER::rezerered_status), juce::var("disabled"));
    EXPECT_EQ(tree.getProperty(ids::LOUDSPEAKER::tvl_status), juce::var("disabled"));
    // Positions are doubles and counts are ints in the tree; a default of the wrong type would
    // still pass through a converting getter, so the raw type is checked.
    EXPECT_TRUE(tree.getProperty(ids::LOUDSPEAKER::x).isDouble());
    EXPECT_TRUE(tree.getProperty(ids::LOUDSPEAKER::num).isInt());
    EXPECT_TRUE(tree.getProperty(ids::LOUDSPEAKER::rezerered_height).isInt());
    // -1 means that the loudspeaker is on no output; 0 is a real channel.
    EXPECT_EQ(speaker.getOutputChannel(), -1);
    EXPECT_EQ(speaker.getName(), juce::String());
}

TEST(LoudspeakerTree, AddedFromItsRecordItHasExactlyTheStoredPropertiesInOrder)
{
    vt::VenueReader venue;
    // A handle on the venue's own node: what is added through it must turn up in a reader fetched
    // from the venue afterwards.
    auto loudspeakers = venue.getLoudspeakers();
    const auto dto = aRecord();
    loudspeakers.addLoudspeaker(dto);
    // Asserted, because the test goes on to read the element at index 0.
    ASSERT_EQ(venue.getLoudspeakers().size(), 1);

    // The defaults keep their places; what they lack follows in the record's order.
    const auto speaker = venue.getLoudspeakers()[0];
    auto expected = withVersion(defaultNames);
    // The type has no defaults for these three, so they are appended when the record is written,
    // in this order.
    expected.insert(expected.end(), {"uuid", "immersivePerformerSystem", "immersiveSpatialSystem"});
    EXPECT_THAT(propertyNames(speaker.getValueTree()), ElementsAreArray(expected));

    const auto tree = speaker.getValueTree();
    EXPECT_EQ(tree.getProperty(ids::_special::uuid), juce::var(dto.uuid.toString()));
    EXPECT_EQ(speaker.getUuid(), dto.uuid);
    EXPECT_TRUE(tree.getProperty(ids::LOUDSPEAKER::immersivePerformerSystem).isVoid())
        << "no performer system: present without a value";
    // The typed getter turns the void value into an empty optional, while the property itself
    // stays in the tree.
    EXPECT_FALSE(speaker.getImmersivePerformerSystem());
    EXPECT_EQ(tree.getProperty(ids::LOUDSPEAKER::immersiveSpatialSystem),
              juce::var(dto.spatialSystem->toString()));
    EXPECT_EQ(speaker.getImmersiveSpatialSystem(), dto.spatialSystem);
    EXPECT_EQ(tree.getProperty(ids::LOUDSPEAKER::colour), juce::var("#123456")) << "alpha is not stored";
    // 0x80123456 is stored as "#123456" and comes back opaque as 0xff123456, so a translucent
    // colour does not survive the round trip.
    EXPECT_EQ(speaker.getColour(), juce::Colour(0xff123456));
    EXPECT_EQ(tree.getProperty(ids::LOUDSPEAKER::order), juce::var("3"));
    EXPECT_EQ(tree.getProperty(ids::LOUDSPEAKER::rezerered_status), juce::var("enabled"));

    EXPECT_FLOAT_EQ(speaker.getX(), 1.5f);
    EXPECT_FLOAT_EQ(speaker.getY(), -2.0f);
    EXPECT_FLOAT_EQ(speaker.getZ(), 3.25f);
    EXPECT_EQ(speaker.getNum(), 7);
    EXPECT_EQ(speaker.getName(), "L1");
    EXPECT_EQ(speaker.getStatus(), LoudspeakerStatus::disabled);
    EXPECT_EQ(speaker.getGroup(), "Mains");
    EXPECT_EQ(speaker.getLayer(), "Flown");
    EXPECT_EQ(speaker.getType(), LoudspeakerKind::line);
    EXPECT_EQ(speaker.getIcon(), LoudspeakerIcon::array);
    EXPECT_EQ(speaker.getSize(), LoudspeakerSize::large);
    EXPECT_FLOAT_EQ(speaker.getHorizontalDispersion(), 90.0f);
    EXPECT_FLOAT_EQ(speaker.getVerticalDispersion(), 40.0f);
    EXPECT_EQ(speaker.getOrder(), LoudspeakerOrder::third);
    EXPECT_FLOAT_EQ(speaker.getXRef(), 0.0f);
    EXPECT_FLOAT_EQ(speaker.getYRef(), 10.0f);
    EXPECT_FLOAT_EQ(speaker.getZRef(), 1.0f);
    EXPECT_EQ(speaker.getOutputChannel(), 12);
    EXPECT_FLOAT_EQ(speaker.getDelay(), 6.5f);
    EXPECT_FLOAT_EQ(speaker.getGain(), -0.5f);
    EXPECT_FLOAT_EQ(speaker.getImmersivePerformerDelayOffset(), 1.0f);
    EXPECT_FLOAT_EQ(speaker.getImmersivePerformerGainOffset(), -1.0f);
    EXPECT_FLOAT_EQ(speaker.getImmersiveSpatialDelayOffset(), 2.0f);
    EXPECT_FLOAT_EQ(speaker.getImmersiveSpatialGainOffset(), -2.0f);
    EXPECT_EQ(speaker.getRezereredStatus(), RezereredStatus::enabled);
    EXPECT_FLOAT_EQ(speaker.getRezereredGainOffset(), -3.0f);
    EXPECT_FLOAT_EQ(speaker.getRezereredDelayOffset(), 3.0f);
    EXPECT_EQ(speaker.getRezereredHeight(), 4);
    EXPECT_EQ(speaker.getTvlStatus(), TvlStatus::enabled);
    EXPECT_FLOAT_EQ(speaker.getTvlGainOffset(), -5.0f);
    EXPECT_FLOAT_EQ(speaker.getTvlDelayOffset(), 5.0f);
}

TEST(LoudspeakerTree, SettersKeepTheirPropertiesAndNeverRemoveTheName)
{
    vt::LoudspeakersReader loudspeakers;
    auto speaker = addOnOutput(loudspeakers, 3);
    // No name is stored as an empty text, not as a void value and not by removing the property.
    speaker.setName(std::nullopt, nullptr);
    EXPECT_TRUE(speaker.hasProperty(ids::LOUDSPEAKER::name));
    EXPECT_EQ(speaker.getValueTree().getProperty(ids::LOUDSPEAKER::name), juce::var(juce::String()));

    const auto system = juce::Uuid();
    speaker.setImmersivePerformerSystem(system, nullptr);
    EXPECT_EQ(speaker.getImmersivePerformerSystem(), system);
    // Unlike the name, a cleared system becomes void. The property stays, so the number of
    // properties does not change.
    speaker.setImmersivePerformerSystem(std::nullopt, nullptr);
    EXPECT_TRUE(speaker.hasProperty(ids::LOUDSPEAKER::immersivePerformerSystem));
    EXPECT_FALSE(speaker.getImmersivePerformerSystem());

    speaker.setType(LoudspeakerKind::sub, nullptr);
    speaker.setOrder(LoudspeakerOrder::second, nullptr);
    speaker.setTvlStatus(TvlStatus::disabled, nullptr);
    EXPECT_EQ(speaker.getValueTree().getProperty(ids::LOUDSPEAKER::type), juce::var("sub"));
    EXPECT_EQ(speaker.getValueTree().getProperty(ids::LOUDSPEAKER::order), juce::var("2"));
    EXPECT_EQ(speaker.getValueTree().getProperty(ids::LOUDSPEAKER::tvl_status), juce::var("disabled"));
    // 36 is the version, the 32 defaults, the UUID and the two systems.
    EXPECT_EQ(speaker.getValueTree().getNumProperties(), 36) << "setters add no properties";

    EXPECT_TRUE(loudspeakers.findByUuid(speaker.getUuid()));
    EXPECT_TRUE(loudspeakers.removeByUuid(speaker.getUuid()));
    // The removed loudspeaker still has its node, so its UUID can be read again; the collection no
    // longer holds it and answers false.
    EXPECT_FALSE(loudspeakers.removeByUuid(speaker.getUuid()));
    EXPECT_EQ(loudspeakers.size(), 0);
    EXPECT_EQ(vt::LoudspeakersReader::getJsonName(), "loudspeakers");
}

TEST(LoudspeakerTree, ClearOutputChannelsFromCutsOffOutputsAtAndAboveTheCount)
{
    vt::VenueReader venue;
    auto loudspeakers = venue.getLoudspeakers();
    // Outputs count from 0, so with a count of 32 the last valid one is 31. The cases sit on both
    // sides of that edge, next to the lowest output and a loudspeaker without one.
    const auto onZero = addOnOutput(loudspeakers, 0);
    const auto onNone = addOnOutput(loudspeakers, -1);
    const auto on31 = addOnOutput(loudspeakers, 31);
    const auto on32 = addOnOutput(loudspeakers, 32);
    const auto on200 = addOnOutput(loudspeakers, 200);

    PropertyCounter counter;
    // Attached to the venue and not to the collection, and only around the call, so the additions
    // above are not counted.
    venue.addListener(&counter);
    venue.getLoudspeakers().clearOutputChannelsFrom(32);
    venue.removeListener(&counter);

    EXPECT_EQ(onZero.getOutputChannel(), 0);
    EXPECT_EQ(onNone.getOutputChannel(), -1);
    EXPECT_EQ(on31.getOutputChannel(), 31);
    // 32 equals the count and is therefore already out of range; it becomes -1, just like 200.
    EXPECT_EQ(on32.getOutputChannel(), -1);
    EXPECT_EQ(on200.getOutputChannel(), -1);
    EXPECT_EQ(counter.changes, 2) << "only the two cut-off loudspeakers are written";

    // With a count of 0 no output is valid, so even output 0 is taken away. This is an accepted
    // count and not a refused one.
    venue.getLoudspeakers().clearOutputChannelsFrom(0);
    EXPECT_EQ(onZero.getOutputChannel(), -1);
    EXPECT_EQ(on31.getOutputChannel(), -1);
}

TEST(LoudspeakerTree, CountsFromOutsideAreRefusedWithoutChangingOutputs)
{
    vt::LoudspeakersReader loudspeakers;
    const auto onFive = addOnOutput(loudspeakers, 5);
    // -1 and 513 lie directly outside the accepted range of 0 to 512. Treating -1 as a count would
    // cut off all outputs, which the check on output 5 rules out.
    for (const int bad : {-1, 513, 100000})
    {
        // Created anew in each round and before the call, so that it covers the message of that
        // call.
        const LogSince log;
        loudspeakers.clearOutputChannelsFrom(bad);
        EXPECT_EQ(onFive.getOutputChannel(), 5) << bad;
        EXPECT_TRUE(log.contains("Loudspeakers: refused output channel count " + std::to_string(bad)))
            << log.text();
    }
    // The largest accepted count; output 5 lies below it and stays.
    loudspeakers.clearOutputChannelsFrom(512);
    EXPECT_EQ(onFive.getOutputChannel(), 5);
}

TEST(LoudspeakerTree, UnknownStoredTextsReadAsTheDefaults)
{
    vt::LoudspeakersReader loudspeakers;
    auto speaker = addOnOutput(loudspeakers, 1);
    auto tree = speaker.getValueTree();
    // Matching is exact: "Line" with a capital letter is not "line".
    tree.setProperty(ids::LOUDSPEAKER::type, "Line", nullptr);
    tree.setProperty(ids::LOUDSPEAKER::order, "0", nullptr);
    // A number where a text is expected; it is treated like an unknown text and reads as enabled.
    tree.setProperty(ids::LOUDSPEAKER::status, 1, nullptr);
    tree.setProperty(ids::LOUDSPEAKER::colour, "red", nullptr);

    // Created after the bad values are stored and before the getters run, since reading is what
    // writes the message.
    const LogSince log;
    EXPECT_EQ(speaker.getType(), LoudspeakerKind::point);
    EXPECT_EQ(speaker.getOrder(), LoudspeakerOrder::first);
    EXPECT_EQ(speaker.getStatus(), LoudspeakerStatus::enabled);
    // "red" is not a colour in the stored "#RRGGBB" form, so the default "#FF0000" is returned,
    // fully opaque.
    EXPECT_EQ(speaker.getColour(), juce::Colour(0xffff0000));
    EXPECT_TRUE(log.contains("LOUDSPEAKER property type holds the unknown text \"Line\"; read as \"point\""))
        << log.text();

    // A reader over no tree reads defaults without complaint.
    const LogSince quiet;
    // An invalid ValueTree has no properties, so the getter must fall back to the default icon.
    // This is treated as missing and not as an unknown text, so nothing is logged as an error.
    EXPECT_EQ(vt::LoudspeakerReader(juce::ValueTree()).getIcon(), LoudspeakerIcon::custom);
    EXPECT_FALSE(quiet.contains("ERROR")) << quiet.text();
}
