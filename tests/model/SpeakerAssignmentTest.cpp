// Assigning loudspeakers to systems: a system refuses a loudspeaker once full, and its count
// always equals the number of loudspeakers that refer to it, through refusals, releases and
// removals.

#include "model/venue/SpeakerAssignment.h"
#include "model/venue/LoudspeakerPlacement.h"
#include "model/venue/SystemKinds.h"
#include "model/venue/VenueTrees.h"

#include <gtest/gtest.h>

#include <vector>

using namespace selvane;
using namespace selvane::vt;
using namespace selvane::vt::venue;

namespace
{
// gtest makes a new object of this class for each test, so no test sees another's venue. The
// helpers take and return uuids and look the nodes up again on each call, so what they report is
// the state of the tree.
class SpeakerAssignment : public ::testing::Test
{
protected:
    // The uuid is already in the dto before it is added, so it can be returned without searching
    // the venue.
    juce::Uuid addSpeaker()
    {
        const auto dto = makeDefaultLoudspeaker();
        venue.getLoudspeakers().addLoudspeaker(dto);
        return dto.uuid;
    }

    std::vector<juce::Uuid> addSpeakers(int count)
    {
        std::vector<juce::Uuid> added;
        for (int i = 0; i < count; ++i)
            added.push_back(addSpeaker());
        return added;
    }

    juce::Uuid addPerformer(PerformerSystemKind kind)
    {
        auto systems = venue.getSystems().getPerformerSystems();
        return createPerformerSystem(systems, kind).getUuid();
    }

    // For kinds the venue accepts: createSpatialSystem returns an empty optional for a refused
    // kind, such as a second main system, and the result is dereferenced here without a check.
    juce::Uuid addSpatial(SpatialSystemKind kind)
    {
        auto systems = venue.getSystems().getSpatialSystems();
        return createSpatialSystem(systems, kind)->getUuid();
    }

    // The system is given as text: a uuid assigns the loudspeaker to that system, an empty text
    // takes it out of the one it has.
    AssignmentResult toPerformer(const juce::Uuid& speaker, const juce::String& system)
    {
        return assignPerformerSystem(venue.getLoudspeakers(), venue.getSystems().getPerformerSystems(),
                                     speaker, system);
    }

    AssignmentResult toSpatial(const juce::Uuid& speaker, const juce::String& system)
    {
        return assignSpatialSystem(venue.getLoudspeakers(), venue.getSystems().getSpatialSystems(), speaker,
                                   system);
    }

    // Reads the count stored in the system, not the number of references. The system must exist,
    // since the lookup is dereferenced unchecked.
    int performerCount(const juce::Uuid& system)
    {
        return venue.getSystems().getPerformerSystems().findByUuid(system)->getAssignedSpeakersCount().get();
    }

    int spatialCount(const juce::Uuid& system)
    {
        return venue.getSystems().getSpatialSystems().findByUuid(system)->getAssignedSpeakersCount().get();
    }

    // Empty for a loudspeaker without a performer system; the loudspeaker itself must exist.
    std::optional<juce::Uuid> performerOf(const juce::Uuid& speaker)
    {
        return venue.getLoudspeakers().findByUuid(speaker)->getImmersivePerformerSystem();
    }

    /** Every system's count equals the loudspeakers that refer to it. */
    void expectCountsMatchReferences()
    {
        // The count is stored in the system and the reference in the loudspeaker, so nothing in
        // the tree itself ties the two together. Here the references are counted afresh and
        // compared.
        const auto loudspeakers = venue.getLoudspeakers();
        for (const auto system : venue.getSystems().getPerformerSystems())
            EXPECT_EQ(system.getAssignedSpeakersCount().get(),
                      countPerformerReferences(loudspeakers, system.getUuid()));
        for (const auto system : venue.getSystems().getSpatialSystems())
            EXPECT_EQ(system.getAssignedSpeakersCount().get(),
                      countSpatialReferences(loudspeakers, system.getUuid()));
    }

    // A new venue already has one system at index 0 of each list, which the tests use as the main
    // one.
    VenueReader venue;
};
} // namespace

TEST_F(SpeakerAssignment, AFullSystemRefusesOneMoreAndLeavesTheLoudspeakerWhereItWas)
{
    // This kind takes 2 loudspeakers, the near spaced one 256, so the third loudspeaker has a
    // place to be before it asks for the full system.
    const auto stereo = addPerformer(PerformerSystemKind::mainStereo);
    const auto near = addPerformer(PerformerSystemKind::nearSpaced);
    const auto speakers = addSpeakers(3);

    EXPECT_EQ(toPerformer(speakers[0], stereo.toString()), AssignmentResult::assigned);
    EXPECT_EQ(toPerformer(speakers[1], stereo.toString()), AssignmentResult::assigned);
    EXPECT_EQ(toPerformer(speakers[2], near.toString()), AssignmentResult::assigned);
    EXPECT_EQ(performerCount(stereo), 2);

    // Refused again and again: the third keeps its system, and no count moves.
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_EQ(toPerformer(speakers[2], stereo.toString()), AssignmentResult::refused);
    // The limit has to be checked before anything is written. If the old system were released
    // first, a refusal would leave this loudspeaker with none and the near system at 0.
    EXPECT_EQ(performerOf(speakers[2]), near);
    EXPECT_EQ(performerCount(stereo), 2);
    EXPECT_EQ(performerCount(near), 1);

    // Moving to the system it already has succeeds, also in a full system.
    EXPECT_EQ(toPerformer(speakers[0], stereo.toDashedString().toUpperCase()), AssignmentResult::assigned);
    // The uuid was given with dashes and in capitals. It still names the same system, so the
    // loudspeaker is neither counted twice nor turned away because the system is full.
    EXPECT_EQ(performerCount(stereo), 2);
    expectCountsMatchReferences();
}

TEST_F(SpeakerAssignment, ASystemOfLimit256Accepts255To256AndThenRefuses)
{
    const auto main = venue.getSystems().getPerformerSystems()[0].getUuid();
    // One more than the limit, so that the last one meets a full system.
    const auto speakers = addSpeakers(257);
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(toPerformer(speakers[static_cast<std::size_t>(i)], main.toString()),
                  AssignmentResult::assigned);
    // 255 is the largest value eight bits can hold; a count kept in a byte would fall back to 0
    // with the next loudspeaker.
    EXPECT_EQ(performerCount(main), 255);

    EXPECT_EQ(toPerformer(speakers[255], main.toString()), AssignmentResult::assigned);
    EXPECT_EQ(performerCount(main), 256);
    EXPECT_EQ(toPerformer(speakers[256], main.toString()), AssignmentResult::refused);
    EXPECT_EQ(performerCount(main), 256);
    // It had no system before, and the refusal leaves it that way.
    EXPECT_FALSE(performerOf(speakers[256]).has_value());
}

TEST_F(SpeakerAssignment, DisabledKindsNeverAcceptALoudspeaker)
{
    // A disabled kind has the limit 0, so it is full while still empty.
    const auto disabled = addPerformer(PerformerSystemKind::disabled);
    const auto spatialDisabled = addSpatial(SpatialSystemKind::disabled);
    const auto speaker = addSpeaker();
    EXPECT_EQ(toPerformer(speaker, disabled.toString()), AssignmentResult::refused);
    EXPECT_EQ(toSpatial(speaker, spatialDisabled.toString()), AssignmentResult::refused);
    EXPECT_EQ(performerCount(disabled), 0);
    EXPECT_EQ(spatialCount(spatialDisabled), 0);
}

TEST_F(SpeakerAssignment, UnknownSystemsAndLoudspeakersChangeNothing)
{
    const auto main = venue.getSystems().getSpatialSystems()[0].getUuid();
    const auto speaker = addSpeaker();
    ASSERT_EQ(toSpatial(speaker, main.toString()), AssignmentResult::assigned);

    // Three ways to be unknown: a valid uuid that no system has, a text that is no uuid, and the
    // uuid of a system that exists but in the performer list, where a spatial assignment must not
    // find it.
    for (const auto& text : {juce::Uuid().toString(), juce::String("not a uuid"),
                             venue.getSystems().getPerformerSystems()[0].getUuid().toString()})
        EXPECT_EQ(toSpatial(speaker, text), AssignmentResult::refused) << text;
    EXPECT_EQ(venue.getLoudspeakers().findByUuid(speaker)->getImmersiveSpatialSystem(), main);
    EXPECT_EQ(spatialCount(main), 1);

    // The loudspeaker is new to the venue. That is reported even when the system is valid, and
    // also for the empty text, so unassigning an unknown loudspeaker does not pass for a success.
    EXPECT_EQ(toSpatial(juce::Uuid(), main.toString()), AssignmentResult::noSpeaker);
    EXPECT_EQ(toSpatial(juce::Uuid(), ""), AssignmentResult::noSpeaker);
    EXPECT_EQ(spatialCount(main), 1);
}

TEST_F(SpeakerAssignment, UnassigningLowersTheCountAndLeavesAPropertyWithoutValue)
{
    const auto main = venue.getSystems().getPerformerSystems()[0].getUuid();
    const auto speaker = addSpeaker();
    ASSERT_EQ(toPerformer(speaker, main.toString()), AssignmentResult::assigned);
    ASSERT_EQ(performerCount(main), 1);

    // The first round takes the count from 1 to 0. The others find no system to leave and still
    // succeed; lowering the count blindly would end at -2.
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(toPerformer(speaker, ""), AssignmentResult::assigned);
    EXPECT_EQ(performerCount(main), 0);
    const auto tree = venue.getLoudspeakers().findByUuid(speaker)->getValueTree();
    // The property is kept and holds a void var. Reading it alone could not tell that from a
    // removed property, so its presence is tested separately.
    EXPECT_TRUE(tree.hasProperty(ids::LOUDSPEAKER::immersivePerformerSystem));
    EXPECT_TRUE(tree[ids::LOUDSPEAKER::immersivePerformerSystem].isVoid());
}

TEST_F(SpeakerAssignment, CountsFollowTheReferencesThroughMovesRemovalsAndWrongStoredCounts)
{
    auto performer = venue.getSystems().getPerformerSystems();
    const auto main = performer[0].getUuid();
    const auto fill = addPerformer(PerformerSystemKind::fillStereo);
    const auto spatialMain = venue.getSystems().getSpatialSystems()[0].getUuid();
    const auto speakers = addSpeakers(4);
    // All four loudspeakers go to both main systems, which then stand at 4 each. The performer and
    // spatial references are separate, so one loudspeaker can have both.
    for (const auto& speaker : speakers)
    {
        ASSERT_EQ(toPerformer(speaker, main.toString()), AssignmentResult::assigned);
        ASSERT_EQ(toSpatial(speaker, spatialMain.toString()), AssignmentResult::assigned);
    }
    // The stereo fill takes 2: two loudspeakers move over, the third is refused and stays, which
    // leaves 2 in each performer system.
    EXPECT_EQ(toPerformer(speakers[0], fill.toString()), AssignmentResult::assigned);
    EXPECT_EQ(toPerformer(speakers[1], fill.toString()), AssignmentResult::assigned);
    EXPECT_EQ(toPerformer(speakers[2], fill.toString()), AssignmentResult::refused);
    EXPECT_EQ(performerCount(main), 2);
    EXPECT_EQ(performerCount(fill), 2);
    expectCountsMatchReferences();

    // A loudspeaker is removed: its systems are recounted.
    auto loudspeakers = venue.getLoudspeakers();
    // Must come before the recounts. They count the references still present and would otherwise
    // include the loudspeaker that is about to go.
    ASSERT_TRUE(loudspeakers.removeByUuid(speakers[0]));
    // The fill system, because this loudspeaker had been moved there; the main performer system
    // had already lost it and needs no recount.
    recountPerformerSystem(loudspeakers, performer, fill);
    recountSpatialSystem(loudspeakers, venue.getSystems().getSpatialSystems(), spatialMain);
    EXPECT_EQ(performerCount(fill), 1);
    EXPECT_EQ(spatialCount(spatialMain), 3);
    expectCountsMatchReferences();

    // A count a file brought in wrong is mended at the system's next change, never taken below 0.
    performer.findByUuid(fill)->setAssignedSpeakersCount(Count<256>(0), nullptr);
    // Both counts are now wrong: the fill has one loudspeaker but says 0, the main has two but
    // says 200. Adding and subtracting one would give -1 and 201; counting the references after
    // the move gives 0 and 3.
    performer.findByUuid(main)->setAssignedSpeakersCount(Count<256>(200), nullptr);
    EXPECT_EQ(toPerformer(speakers[1], main.toString()), AssignmentResult::assigned);
    EXPECT_EQ(performerCount(fill), 0);
    EXPECT_EQ(performerCount(main), 3);
    expectCountsMatchReferences();
}

TEST_F(SpeakerAssignment, AReassignmentWritesTheOldCountTheNewCountThenTheReference)
{
    const auto main = venue.getSystems().getPerformerSystems()[0].getUuid();
    const auto near = addPerformer(PerformerSystemKind::nearSpaced);
    const auto speaker = addSpeaker();
    // Done before the recorder is attached, so its own changes are not in the list.
    ASSERT_EQ(toPerformer(speaker, main.toString()), AssignmentResult::assigned);

    struct Recorder : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override
        {
            // A listener on the root also hears changes in the nodes below it. The type is
            // recorded with the property to tell a system's change from a loudspeaker's.
            changes.push_back(tree.getType().toString() + "." + property.toString());
        }
        std::vector<juce::String> changes;
    } recorder;
    // JUCE registers a listener with this ValueTree object, not with the node it refers to. It
    // needs a name that lasts until removeListener; on a temporary the listener would be gone at
    // once.
    auto root = venue.getValueTree();
    root.addListener(&recorder);
    EXPECT_EQ(toPerformer(speaker, near.toString()), AssignmentResult::assigned);
    root.removeListener(&recorder);

    // The reference comes last, so whoever reacts to it finds the counts already adjusted. Exactly
    // three entries also means that no other property changed.
    EXPECT_EQ(recorder.changes, (std::vector<juce::String>{"PERFORMER_SYSTEM.assignedSpeakersCount",
                                                           "PERFORMER_SYSTEM.assignedSpeakersCount",
                                                           "LOUDSPEAKER.immersivePerformerSystem"}));
    EXPECT_EQ(performerCount(main), 0);
    EXPECT_EQ(performerCount(near), 1);
}
