/*
 * Compares the property tables with what trees and readers make of them. A table is a tuple of
 * properties, each with an id, a default and perhaps a range; differences() walks it and lists the
 * ids on which two trees disagree. One of those trees comes from a type node and the other from a
 * default record written through a reader, which holds the two routes to a new object together.
 */
#include "model/immersive/ImmersiveReader.h"
#include "model/show/ChannelReaders.h"
#include "model/venue/LoudspeakerTree.h"

#include <gtest/gtest.h>

#include <set>

using namespace selvane;

namespace
{
/** The properties of the table on which a tree made by the type node and a tree filled from
    a default record differ, in "name=tree/record" texts. */
template <typename Table>
std::set<juce::String> differences(const Table& table, const juce::ValueTree& made,
                                   const juce::ValueTree& filled)
{
    std::set<juce::String> result;
    // Unpacks the table and compares property by property; a property outside the table goes
    // unnoticed. A missing one reads as empty text, so "inputs=/0" means nothing in the made tree
    // and "0" in the filled one.
    std::apply(
        [&](const auto&... property)
        {
            ((made[property.id] == filled[property.id]
                  ? void()
                  : void(result.insert(property.id.toString() + "=" + made[property.id].toString() + "/" +
                                       filled[property.id].toString()))),
             ...);
        },
        table);
    return result;
}

// The tree stays valid after the reader is gone, because the returned handle keeps its node alive.
template <typename ReaderT, typename Dto>
juce::ValueTree filledFromDefaultRecord()
{
    ReaderT reader;
    reader.setFromDto(Dto{});
    return reader.getValueTree();
}
} // namespace

TEST(PropertyTables, ADefaultRecordWritesTheTreeDefaults)
{
    EXPECT_EQ(differences(vt::props::loudspeaker::defaults, vt::createTree(vt::LoudspeakerType{}),
                          filledFromDefaultRecord<vt::LoudspeakerReader, vt::dtos::venue::LoudspeakerDto>()),
              std::set<juce::String>{});
    EXPECT_EQ(differences(vt::props::directInput::defaults, vt::createTree(vt::DirectInputType{}),
                          filledFromDefaultRecord<vt::DirectInputReader, vt::dtos::DirectInputDto>()),
              std::set<juce::String>{});
    // A new source record has one empty input for its mono layout; a bare tree has no text.
    EXPECT_EQ(
        differences(vt::props::source::defaults, vt::createTree(vt::immersive::SourceType{}),
                    filledFromDefaultRecord<vt::immersive::SourceReader, vt::dtos::immersive::SourceDto>()),
        std::set<juce::String>{"inputs=/0"});
}

TEST(PropertyTables, ChannelTablesCarryTheRangesWritersClampTo)
{
    EXPECT_EQ(vt::props::eqBand::frequency.range->clamp(5.0f), 20.0f);
    EXPECT_EQ(vt::props::eq::gain.range->clamp(30.0f), 24.0f);
    EXPECT_EQ(vt::props::Compressor::ratio.range->clamp(0.5f), 1.0f);
    // -10 lies inside the range and comes back unchanged; the values above lie outside and move to
    // the nearest end.
    EXPECT_EQ(vt::props::Expander::threshold.range->clamp(-10.0f), -10.0f);
    EXPECT_EQ(vt::props::InputChannel::gain.range->min, -96.0f);
    // range is optional and has to be tested before use: delay has none.
    EXPECT_FALSE(vt::props::InputChannel::delay.range.has_value());
}

TEST(PropertyTables, AnUnknownEnumTextReadsAsTheTableDefault)
{
    vt::LoudspeakerReader loudspeaker;
    loudspeaker.getValueTree().setProperty(ids::LOUDSPEAKER::size, "huge", nullptr);
    vt::immersive::SourceReader source;
    source.getValueTree().setProperty(ids::SOURCE::autoZ, "sometimes", nullptr);

    EXPECT_EQ(loudspeaker.getSize(), vt::props::loudspeaker::size.defaultValue);
    EXPECT_EQ(source.getAutoZ(), vt::props::source::autoZ.defaultValue);
}
