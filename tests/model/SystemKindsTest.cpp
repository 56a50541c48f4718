// The kinds of loudspeaker systems: each kind's loudspeaker limit, the fades a new system starts
// with, and the kinds a venue refuses.

#include "model/venue/SystemKinds.h"
#include "model/venue/VenueTrees.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::vt;
using namespace selvane::vt::venue;

namespace
{
// The kind is given in its stored spelling and not as an enum value, so each row also tests the
// text that stands in the tree.
struct PerformerLimit
{
    const char* kind;
    int limit;
};

struct SpatialLimit
{
    const char* kind;
    int limit;
};

// Spaced kinds take 256, stereo kinds 2 and mono kinds 1, with one exception: "Performer-Sub-Mono"
// takes 256.
const PerformerLimit performerLimits[]{
    {"Performer-Main-Spaced", 256}, {"Performer-Main-Stereo", 2},   {"Performer-Sub-Spaced", 256},
    {"Performer-Sub-Mono", 256},    {"Performer-Near-Spaced", 256}, {"Performer-Near-Stereo", 2},
    {"Performer-Near-Mono", 1},     {"Performer-Precedence", 256},  {"Performer-Fill-Spaced", 256},
    {"Performer-Fill-Stereo", 2},   {"Performer-Fill-Mono", 1},     {"Performer-Disabled", 0}};

// The limits count loudspeakers, not systems: "Spatial-Sub" takes 256 loudspeakers, although a
// venue accepts one such system at a time.
const SpatialLimit spatialLimits[]{{"Spatial-Main", 256},      {"Spatial-Fill-Mono", 1},
                                   {"Spatial-Fill-Stereo", 2}, {"Spatial-Fill-Spaced", 256},
                                   {"Spatial-Sub", 256},       {"Spatial-Disabled", 0}};

// Default values throughout; comparing with it tests all the fade fields at once.
const FadeProperties noFades{};

int countOfType(const SpatialSystemsCollectionReader& systems, SpatialSystemKind kind)
{
    int count = 0;
    for (const auto system : systems)
        count += system.getType() == kind ? 1 : 0;
    return count;
}
} // namespace

TEST(SystemKinds, EveryKindHasItsLimitAndANewSystemStartsEmptyWithIt)
{
    // One venue serves all the rows, so the systems pile up in it. Performer kinds may repeat
    // without limit, which makes this possible.
    SystemsReader venueSystems;
    auto performer = venueSystems.getPerformerSystems();
    for (const auto& row : performerLimits)
    {
        SCOPED_TRACE(row.kind);
        // From text to enum here, and back to text when the stored type is compared below, so both
        // directions of the table are covered.
        const auto kind = enumTable<PerformerSystemKind>().fromString(row.kind);
        EXPECT_EQ(getMaxAssignableSpeakers(kind).get(), row.limit);

        const auto system = createPerformerSystem(performer, kind);
        // The same node as the last child: a new system is appended, and the returned reader
        // refers to it in place.
        EXPECT_EQ(system.getValueTree(), performer.getValueTree().getChild(performer.size() - 1));
        EXPECT_EQ(system.getValueTree()[ids::PERFORMER_SYSTEM::type].toString(), row.kind);
        EXPECT_EQ(system.getMaxSpeakersCount().get(), row.limit);
        EXPECT_EQ(system.getAssignedSpeakersCount().get(), 0);
        EXPECT_EQ(system.getName(), "");
        EXPECT_EQ(system.getSizeMultiplier(), 1.0f);
        EXPECT_FALSE(system.getVenueLayer().has_value());
        EXPECT_FALSE(system.getSystemToAlignTo().has_value());
    }

    auto spatial = venueSystems.getSpatialSystems();
    for (const auto& row : spatialLimits)
    {
        SCOPED_TRACE(row.kind);
        const auto kind = enumTable<SpatialSystemKind>().fromString(row.kind);
        EXPECT_EQ(getMaxAssignableSpeakers(kind).get(), row.limit);
        if (kind == SpatialSystemKind::main)
            continue; // refused, below
        const auto system = createSpatialSystem(spatial, kind);
        // Asserted because the optional is dereferenced in the lines below.
        ASSERT_TRUE(system.has_value());
        EXPECT_EQ(system->getValueTree()[ids::SPATIAL_SYSTEM::type].toString(), row.kind);
        EXPECT_EQ(system->getMaxSpeakersCount().get(), row.limit);
        EXPECT_EQ(system->getAssignedSpeakersCount().get(), 0);
        EXPECT_EQ(system->getSizeMultiplier(), 1.0f);
        EXPECT_EQ(readFadeProperties(system->getValueTree()), noFades);
    }
}

TEST(SystemKinds, OnlyThePrecedenceKindStartsWithFadeInOutOnEveryAxis)
{
    SystemsReader venueSystems;
    auto performer = venueSystems.getPerformerSystems();
    for (const auto& row : performerLimits)
    {
        SCOPED_TRACE(row.kind);
        const auto kind = enumTable<PerformerSystemKind>().fromString(row.kind);
        // Read from the tree of the new system, so the fades must have been stored and not just
        // set up in memory.
        const auto fades = readFadeProperties(createPerformerSystem(performer, kind).getValueTree());
        if (kind != PerformerSystemKind::precedence)
        {
            EXPECT_EQ(fades, noFades);
            continue;
        }
        // Starts from the defaults and sets the three flags, so a precedence system with some
        // other fade switched on would fail as well.
        FadeProperties expected;
        expected.x.fadeInOut = expected.y.fadeInOut = expected.z.fadeInOut = true;
        EXPECT_EQ(fades, expected);
    }
}

TEST(SystemKinds, ASecondMainIsRefusedAndOneSubIsAcceptedAgainAfterItsRemoval)
{
    SystemsReader venueSystems;
    auto spatial = venueSystems.getSpatialSystems();
    // The refusal below rests on this: a new venue comes with its main system.
    ASSERT_EQ(countOfType(spatial, SpatialSystemKind::main), 1);

    EXPECT_FALSE(createSpatialSystem(spatial, SpatialSystemKind::main).has_value());
    EXPECT_EQ(spatial.size(), 1);

    EXPECT_TRUE(createSpatialSystem(spatial, SpatialSystemKind::sub).has_value());
    EXPECT_FALSE(createSpatialSystem(spatial, SpatialSystemKind::sub).has_value());
    EXPECT_EQ(countOfType(spatial, SpatialSystemKind::sub), 1);

    // Index 1 is the sub, appended behind the main system at 0. Its removal frees the place, so
    // whether a sub is accepted depends on the list as it is now.
    spatial.removeAt(1);
    EXPECT_TRUE(createSpatialSystem(spatial, SpatialSystemKind::sub).has_value());
    EXPECT_EQ(countOfType(spatial, SpatialSystemKind::sub), 1);

    // Stereo fills may be added any number of times; without its main system the venue still
    // gets no new one.
    EXPECT_TRUE(createSpatialSystem(spatial, SpatialSystemKind::fillStereo).has_value());
    EXPECT_TRUE(createSpatialSystem(spatial, SpatialSystemKind::fillStereo).has_value());
    // Index 0 is still the main system, since the sub and the fills were added behind it.
    spatial.removeAt(0);
    EXPECT_FALSE(createSpatialSystem(spatial, SpatialSystemKind::main).has_value());
    EXPECT_EQ(countOfType(spatial, SpatialSystemKind::main), 0);
}

TEST(SystemKinds, ASystemWithoutFadePropertiesReadsNoFades)
{
    // A node without properties gives the default fades and no failure, so a system that lacks
    // them can still be read.
    juce::ValueTree bare(types::PERFORMER_SYSTEM);
    EXPECT_EQ(readFadeProperties(bare), noFades);

    // Two of the fields are set and the others left absent; each is read by itself and an absent
    // one keeps its default.
    bare.setProperty(ids::VENUE_SYSTEMS::fade_y_lower_enabled, true, nullptr);
    bare.setProperty(ids::VENUE_SYSTEMS::fade_z_upper_stop, 2.5, nullptr);
    const auto fades = readFadeProperties(bare);
    EXPECT_TRUE(fades.y.lowerEnabled);
    // An exact comparison is fine here: 2.5 has the same value as a double and as a float.
    EXPECT_EQ(fades.z.upperStop, 2.5f);
}

TEST(SystemKinds, OnlyTheTwentyOneFadeNamesAreFadeProperties)
{
    // Counted apart: three axes with three flags give 9, and three axes with four numbers give 12.
    int flags = 0;
    int numbers = 0;
    for (const char axis : {'x', 'y', 'z'})
    {
        for (const char* field : {"fade-in-out", "lower-enabled", "upper-enabled"})
        {
            // Builds names such as "fade-x-lower-enabled". charToString is needed because the axis
            // is a char and has to become text before it is joined.
            const juce::Identifier name("fade-" + juce::String::charToString(axis) + "-" + field);
            EXPECT_EQ(getFadePropertyKind(name), FadePropertyKind::flag) << name.toString();
            ++flags;
        }
        for (const char* field : {"lower-start", "lower-stop", "upper-start", "upper-stop"})
        {
            const juce::Identifier name("fade-" + juce::String::charToString(axis) + "-" + field);
            EXPECT_EQ(getFadePropertyKind(name), FadePropertyKind::number) << name.toString();
            ++numbers;
        }
    }
    // Checks the loops above, so that a field dropped from one of the lists does not pass
    // unnoticed.
    EXPECT_EQ(flags + numbers, 21);

    // The last two are near misses: an axis that does not exist, and a capital letter, since the
    // names are compared with regard to case.
    for (const char* other : {"type", "uuid", "name", "assignedSpeakersCount", "maxSpeakersCount",
                              "sizeMultiplier", "venueLayer", "fade-w-lower-start", "Fade-x-lower-start"})
        EXPECT_FALSE(getFadePropertyKind(juce::Identifier(other)).has_value()) << other;
}
