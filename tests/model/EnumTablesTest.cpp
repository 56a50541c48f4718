/*
 * Pins the texts and numeric values of the model's enums, which are looked up in both directions
 * through enumTable(). A shared helper takes the expected pairs for one enum and checks its table
 * against them, including the conversion to juce::var and the refusal of unknown texts. Separate
 * tests cover the throwing and the optional lookups side by side, and the order of the filter type
 * names. Changing a text, a value or the number of entries in a table makes a test fail here.
 */
#include "model/enums/ModelEnums.h"
#include "model/vt/ValueForms.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace selvane;

namespace
{

// The alias comes down to a plain vector without E in it, so the enum cannot be deduced from the
// argument and callers have to name it.
template <typename E>
using Entries = std::vector<std::pair<int, const char*>>;

/** Every value of the table gives its text and back, the table holds nothing else, and texts
    outside it (other case, a number, empty) are refused by both lookups. */
template <typename E>
void expectTable(const Entries<E>& entries)
{
    const auto& table = enumTable<E>();
    // Together with the round trip of every listed pair, the equal size rules out an extra entry
    // in the table, as long as the listed pairs are distinct.
    EXPECT_EQ(table.size(), entries.size());
    for (const auto& [value, text] : entries)
    {
        // The expected values are plain ints, so renumbering an enumerator is noticed even if its
        // name and text stay the same.
        const auto e = static_cast<E>(value);
        EXPECT_EQ(table.toString(e), juce::String(text));
        EXPECT_EQ(table.fromString(text), e) << text;
        EXPECT_EQ(table.tryFromString(text), e) << text;
        EXPECT_EQ(vt::toVar(e), juce::var(text));

        // Texts without letters, such as "1", stay the same in upper case and are valid, so the
        // refusal is checked just for those that change.
        const auto upper = juce::String(text).toUpperCase();
        if (upper != juce::String(text))
        {
            EXPECT_FALSE(table.tryFromString(upper).has_value()) << text;
        }
    }
    // "0 " has a trailing space: the lookup must not trim its input or take a number for an enum
    // value.
    for (const auto* unknown : {"", " ", "unknown", "0 "})
    {
        EXPECT_FALSE(table.tryFromString(unknown).has_value()) << unknown;
        EXPECT_THROW(table.fromString(unknown), std::out_of_range) << unknown;
    }
}

} // namespace

TEST(EnumTables, EveryTableRoundTripsEveryValue)
{
    // The numbers are part of what is checked and differ between similar enums: "enabled" is 0 for
    // LoudspeakerStatus but 1 for RezereredStatus and TvlStatus. LoudspeakerOrder starts at 1, so
    // value and text agree there.
    expectTable<LoudspeakerKind>({{0, "point"}, {1, "line"}, {2, "sub"}});
    expectTable<LoudspeakerStatus>({{0, "enabled"}, {1, "disabled"}});
    expectTable<LoudspeakerIcon>(
        {{0, "wall"}, {1, "ceiling"}, {2, "column"}, {3, "array"}, {4, "sub"}, {5, "custom"}});
    expectTable<LoudspeakerSize>({{0, "small"}, {1, "medium"}, {2, "large"}});
    expectTable<LoudspeakerOrder>({{1, "1"}, {2, "2"}, {3, "3"}});
    expectTable<RezereredStatus>({{0, "disabled"}, {1, "enabled"}});
    expectTable<TvlStatus>({{0, "disabled"}, {1, "enabled"}});
    expectTable<VenueLayerKind>({{0, "surface"}, {1, "stage"}, {2, "audience"}});
    expectTable<PerformerSystemKind>({{0, "Performer-Main-Spaced"},
                                      {1, "Performer-Main-Stereo"},
                                      {2, "Performer-Sub-Spaced"},
                                      {3, "Performer-Sub-Mono"},
                                      {4, "Performer-Near-Spaced"},
                                      {5, "Performer-Near-Stereo"},
                                      {6, "Performer-Near-Mono"},
                                      {7, "Performer-Precedence"},
                                      {8, "Performer-Fill-Spaced"},
                                      {9, "Performer-Fill-Stereo"},
                                      {10, "Performer-Fill-Mono"},
                                      {11, "Performer-Disabled"}});
    expectTable<SpatialSystemKind>({{0, "Spatial-Main"},
                                    {1, "Spatial-Fill-Mono"},
                                    {2, "Spatial-Fill-Stereo"},
                                    {3, "Spatial-Fill-Spaced"},
                                    {4, "Spatial-Sub"},
                                    {5, "Spatial-Disabled"}});
    expectTable<SpatialPanMode>({{0, "amp"}, {1, "wav"}});
    expectTable<PerformerPanMode>({{0, "precedence"}, {1, "minDelay"}});
    expectTable<DistanceMode>({{0, "off"}, {1, "hf"}, {2, "er"}, {3, "full"}});
    expectTable<SourceKind>({{0, "spatial"}, {1, "performer"}});
    expectTable<SourceStatus>({{0, "enabled"}, {1, "disabled"}});
    expectTable<SourceLock>({{0, "enabled"}, {1, "disabled"}});
    expectTable<SourceLayout>({{0, "mono"}, {1, "stereo"}});
    expectTable<AutoZ>({{0, "off"}, {1, "slow"}, {2, "mid"}, {3, "fast"}});
    expectTable<SourceControl>({{0, "osc"}, {1, "plugin"}, {2, "tracking"}});
    expectTable<SourceIcon>({{0, "mic"}, {1, "line"}, {2, "playback"}});
}

TEST(EnumTables, UnknownTextsAndValuesAreRefused)
{
    const auto& pan = enumTable<SpatialPanMode>();
    // The stored text is "wav"; a capital letter is enough for a refusal.
    EXPECT_FALSE(pan.tryFromString("Wav").has_value());
    EXPECT_EQ(pan.fromString("wav"), SpatialPanMode::wav);
    // EXPECT_THROW checks the type alone, so the exception is caught by hand to compare its
    // message as well. ADD_FAILURE() reports the case where nothing is thrown.
    try
    {
        pan.fromString("Wav");
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }

    const auto& order = enumTable<LoudspeakerOrder>();
    EXPECT_EQ(order.toString(LoudspeakerOrder::second), "2");
    EXPECT_FALSE(order.tryFromString("0").has_value());
    // The cast makes a value without an entry, since this enum starts at 1. tryToString() answers
    // with an empty optional, toString() with an exception.
    EXPECT_FALSE(order.tryToString(static_cast<LoudspeakerOrder>(0)).has_value());
    EXPECT_THROW(order.toString(static_cast<LoudspeakerOrder>(0)), std::out_of_range);
}

TEST(EnumTables, FilterTypeNamesAreInIndexOrder)
{
    // The position in the list is the filter type's index, so inserting or reordering names would
    // shift the meaning of the indices. For example, index 5 is "All Pass", the sixth name.
    const juce::StringArray expected{"No Filter", "Low Cut",    "1st Low Cut",  "Low Shelf",
                                     "Band Pass", "All Pass",   "1st All Pass", "Notch",
                                     "Peak",      "High Shelf", "1st High Cut", "High Cut"};
    EXPECT_EQ(eqFilterTypeNames, expected);
    EXPECT_EQ(eqFilterTypeNames[5], "All Pass");
}
