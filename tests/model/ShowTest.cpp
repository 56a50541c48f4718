/*
 * Tests a show as a set of separate trees, and the upkeep that keeps channels, source inputs and
 * loudspeaker outputs in step with the channel counts stored in the show tree. TestShow supplies
 * the operations that Show leaves open, and owns an upkeep only when it is local. Writing a new
 * count there runs the upkeep before the setter returns: channels are added or removed, sources
 * and loudspeakers that point past the end are cleared, and then the listeners are told. Source
 * inputs count from 1 with 0 for none, while loudspeaker outputs count from 0 with -1 for none.
 */
#include "support/LogSince.h"
#include "support/XmlFixture.h"

#include "model/show/ChannelCountUpkeep.h"
#include "model/show/Show.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace selvane;
using namespace selvane::test;
using selvane::vt::ChannelCountUpkeep;
using selvane::vt::dtos::immersive::SourceDto;
using selvane::vt::dtos::immersive::SourceInputs;
using ::testing::ElementsAre;

namespace
{

const juce::String successReply{"{\"status\" : \"success\"}"};

/** The least show of either kind: the operations answer at once. Like the local show, a show
    of the local kind owns a ChannelCountUpkeep and tells its own listeners after it. */
class TestShow : public Show
{
public:
    explicit TestShow(ShowType type)
        : Show(type)
    {
        // A remote show leaves upkeep empty, so writing a count there changes nothing but the
        // count. The callback holds this, which ties the object to its address: it must not be
        // copied or moved.
        if (type == ShowType::local)
            upkeep.emplace(getShowReader(), getChannelsReader(), getImmersiveReader(), getVenueReader(),
                           [this](int inputs, int outputs)
                           {
                               // The list is read at the time of the call, so a test can add
                               // listeners after construction. A listener must not add another
                               // while it runs, since growing the vector would invalidate this
                               // loop.
                               for (const auto& listener : listeners)
                                   listener(inputs, outputs);
                           });
    }

    void save(SaveCallback onDone) override
    {
        // The callback runs before save() returns, and an empty one is allowed.
        if (onDone)
            onDone(SaveResult::success);
    }
    void forEachSnapshotSection(SectionFunction fn) const override
    {
        getSnapshotsListReader().forEachSection(std::move(fn));
    }
    void loadSnapshot(const juce::String&, const juce::String&, std::optional<double>,
                      ReplyCallback onDone) override
    {
        reply(onDone);
    }
    void saveSnapshot(const juce::String&, const juce::String&, ReplyCallback onDone) override
    {
        reply(onDone);
    }
    void deleteSnapshot(const juce::String&, const juce::String&, ReplyCallback onDone) override
    {
        reply(onDone);
    }

    /** The show's own listeners, told after the channel-count upkeep. */
    std::vector<ChannelCountUpkeep::AfterUpkeep> listeners;

private:
    static void reply(const ReplyCallback& onDone)
    {
        if (onDone)
            onDone(successReply);
    }

    // Declared after listeners, so it is destroyed first and its callback cannot reach a list that
    // is already gone.
    std::optional<ChannelCountUpkeep> upkeep;
};

constexpr ShowType bothKinds[]{ShowType::local, ShowType::remote};

const char* kindName(ShowType type)
{
    return type == ShowType::local ? "local" : "remote";
}

// Takes a handle on every child as of now. The handles keep the nodes alive after they leave the
// parent, so a test can later ask whether a node is the same one or has been removed.
std::vector<juce::ValueTree> childrenOf(const juce::ValueTree& tree)
{
    std::vector<juce::ValueTree> children;
    for (const auto& child : tree)
        children.push_back(child);
    return children;
}

/** A new show's CHANNELS tree holds 128 identical default channels each way: every channel is
    compared with the first of its kind, and a copy cut to the first two inputs and the first
    output with the checked-in fixture of that size. */
::testing::AssertionResult matchesDefaultChannels(const juce::ValueTree& channels)
{
    const auto inputs = vt::findIndexedCollection(channels, vt::collections::INPUT_CHANNELS);
    const auto outputs = vt::findIndexedCollection(channels, vt::collections::OUTPUT_CHANNELS);
    if (inputs.getNumChildren() != 128 || outputs.getNumChildren() != 128)
        return ::testing::AssertionFailure()
               << inputs.getNumChildren() << " inputs and " << outputs.getNumChildren() << " outputs";
    for (const auto& collection : {inputs, outputs})
        for (const auto& channel : collection)
            if (!channel.isEquivalentTo(collection.getChild(0)))
                return ::testing::AssertionFailure()
                       << "channel " << collection.indexOf(channel) << " differs:\n"
                       << fixtureXml(channel);

    // A deep copy, so that cutting it down leaves the show's own channels in place. Removing from
    // the end keeps the first channels, 0 and 1 of the inputs and 0 of the outputs.
    auto cut = channels.createCopy();
    auto cutInputs = vt::findIndexedCollection(cut, vt::collections::INPUT_CHANNELS);
    auto cutOutputs = vt::findIndexedCollection(cut, vt::collections::OUTPUT_CHANNELS);
    while (cutInputs.getNumChildren() > 2)
        cutInputs.removeChild(cutInputs.getNumChildren() - 1, nullptr);
    while (cutOutputs.getNumChildren() > 1)
        cutOutputs.removeChild(cutOutputs.getNumChildren() - 1, nullptr);
    return matchesXmlFixture(cut, "channels_2_in_1_out.xml");
}

// The record sets the layout and gives it as many inputs as it needs, 2 for stereo and otherwise
// 1. The text is then written over them directly, so a test can store values such as "63 65"
// exactly as they should stand.
vt::immersive::SourceReader addSourceWithInputs(vt::immersive::SourcesReader sources, SourceLayout layout,
                                                const juce::String& inputs)
{
    SourceDto dto;
    dto.layout = layout;
    dto.inputs = SourceInputs(layout == SourceLayout::stereo ? 2 : 1);
    auto source = sources.addSourceFromDto(dto);
    source.getValueTree().setProperty(ids::SOURCE::inputs, inputs, nullptr);
    return source;
}

// The value is not checked against the output count here: a test relies on being able to store 200
// with 128 outputs.
vt::LoudspeakerReader addOnOutput(vt::LoudspeakersReader loudspeakers, int outputChannel)
{
    vt::dtos::venue::LoudspeakerDto dto;
    dto.outputChannel = outputChannel;
    return loudspeakers.addLoudspeaker(dto);
}

/** Names the tree a change happened in, for checking the order of the upkeep's steps. */
struct StepRecorder : juce::ValueTree::Listener
{
    // Keeps a reference to the log, so that several recorders can write into one list and show
    // their order; the list must outlive them.
    StepRecorder(juce::String stepName, std::vector<juce::String>& stepsLog)
        : name(std::move(stepName))
        , steps(stepsLog)
    {
    }

    void record()
    {
        // A run of changes in one tree counts as one step: removing 64 channels leaves a single
        // "channels". Returning to a tree after another one adds its name again, so mixed-up steps
        // would show.
        if (steps.empty() || steps.back() != name)
            steps.push_back(name);
    }
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { record(); }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { record(); }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { record(); }

    juce::String name;
    std::vector<juce::String>& steps;
};

/** Counts every change of a tree and everything below it. */
struct ChangeCounter : juce::ValueTree::Listener
{
    int changes = 0;
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { ++changes; }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { ++changes; }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { ++changes; }
};

} // namespace

TEST(Show, NewShowOfEitherKindHoldsTheDefaultTreesAndAnEmptyDebugTree)
{
    for (const auto kind : bothKinds)
    {
        SCOPED_TRACE(kindName(kind));
        const TestShow show(kind);
        EXPECT_EQ(show.getType(), kind);

        EXPECT_TRUE(matchesXmlFixture(show.getShowReader().getValueTree(), "SHOW.xml"));
        EXPECT_TRUE(matchesXmlFixture(show.getOscReader().getValueTree(), "OSC.xml"));
        EXPECT_TRUE(matchesDefaultChannels(show.getChannelsReader().getValueTree()));
        EXPECT_TRUE(matchesXmlFixture(show.getVenueReader().getValueTree(), "venue_default.xml"));
        EXPECT_TRUE(matchesXmlFixture(show.getImmersiveReader().getValueTree(), "IMMERSIVE.xml"));
        EXPECT_TRUE(matchesXmlFixture(show.getSnapshotsListReader().getValueTree(), "SNAPSHOTS_LIST.xml"));

        const auto debug = show.getDebugTree();
        ASSERT_TRUE(debug.isValid());
        EXPECT_EQ(debug.getType().toString(), "DEBUG");
        EXPECT_EQ(debug.getNumProperties(), 0) << "not even a tree version";
        EXPECT_EQ(debug.getNumChildren(), 0);

        // Seven separate top-level trees.
        const std::vector<juce::ValueTree> trees{show.getShowReader().getValueTree(),
                                                 show.getOscReader().getValueTree(),
                                                 show.getChannelsReader().getValueTree(),
                                                 show.getVenueReader().getValueTree(),
                                                 show.getImmersiveReader().getValueTree(),
                                                 show.getSnapshotsListReader().getValueTree(),
                                                 debug};
        // Each pair is compared once. The inequality is about nodes, so two trees with equal
        // content would still pass.
        for (std::size_t i = 0; i < trees.size(); ++i)
        {
            EXPECT_FALSE(trees[i].getParent().isValid()) << i;
            for (std::size_t j = i + 1; j < trees.size(); ++j)
                EXPECT_NE(trees[i], trees[j]) << i << " " << j;
        }
        EXPECT_FALSE(show.isDirty());
    }
}

TEST(Show, ReadersAndTheDebugTreeShareTheShowsTreesAndOutliveTheShow)
{
    std::unique_ptr<Show> show = std::make_unique<TestShow>(ShowType::remote);

    auto showReader = show->getShowReader();
    showReader.setName("Opening night", nullptr);
    EXPECT_EQ(show->getShowReader().getName(), "Opening night");
    show->getImmersiveReader().getSources().addSource();
    EXPECT_EQ(show->getImmersiveReader().getSources().size(), 1);
    show->getDebugTree().setProperty("delayMatrixDebugData", "[]", nullptr);
    EXPECT_EQ(show->getDebugTree()["delayMatrixDebugData"].toString(), "[]");

    // The flag lives in the show tree: setting it through a reader is seen by isDirty(), and
    // clearDirtyFlag() is seen by the reader.
    showReader.setIsDirty(true, nullptr);
    EXPECT_TRUE(show->isDirty());
    show->clearDirtyFlag();
    EXPECT_FALSE(show->isDirty());
    EXPECT_FALSE(showReader.isDirty());

    // Taken before the show goes; each handle keeps its own tree alive past the reset.
    const auto sources = show->getImmersiveReader().getSources();
    const auto debug = show->getDebugTree();
    show.reset(); // deleted through the base
    EXPECT_EQ(showReader.getName(), "Opening night");
    EXPECT_EQ(sources.size(), 1);
    EXPECT_EQ(debug["delayMatrixDebugData"].toString(), "[]");
}

TEST(Show, ForEachSnapshotSectionVisitsInputOutputVenueImmersiveOnEitherKind)
{
    for (const auto kind : bothKinds)
    {
        SCOPED_TRACE(kindName(kind));
        TestShow show(kind);
        auto venueSnapshots = show.getSnapshotsListReader().getVenueSnapshots();
        // Only the venue section gets a snapshot, so a swapped section would show in the counts as
        // well as in the names.
        venueSnapshots.add(vt::dtos::Snapshot{juce::Uuid(), "Act 1", 2.0f});

        std::vector<juce::String> visits;
        show.forEachSnapshotSection(
            [&](const juce::String& section, vt::SnapshotsReader snapshots)
            {
                visits.push_back(section + " " + juce::String(snapshots.size()));
                if (section == vt::sections::venue)
                {
                    EXPECT_EQ(snapshots.getValueTree(), venueSnapshots.getValueTree());
                }
            });
        EXPECT_THAT(visits, ElementsAre("input 0", "output 0", "venue 1", "immersive 0"));
    }
}

TEST(ChannelCountUpkeep, LoweringTheInputCountRemovesTheLastChannelsAndClearsHigherSourceInputs)
{
    TestShow show(ShowType::local);
    auto inputs = show.getChannelsReader().getInputChannels();
    inputs[9].setName("Vocal", nullptr);
    // Taken before the count changes, to tell kept nodes from new ones later.
    const auto before = childrenOf(inputs.getValueTree());

    auto sources = show.getImmersiveReader().getSources();
    // With 64 inputs left, 65 is the first number out of range: "65" becomes "0", "64" stays, "63
    // 65" becomes "63 0", and "12 0" needs no write.
    const auto mono65 = addSourceWithInputs(sources, SourceLayout::mono, "65");
    const auto mono64 = addSourceWithInputs(sources, SourceLayout::mono, "64");
    const auto stereo = addSourceWithInputs(sources, SourceLayout::stereo, "63 65");
    const auto untouched = addSourceWithInputs(sources, SourceLayout::stereo, "12 0");
    ChangeCounter untouchedChanges;
    // JUCE keeps listeners with the ValueTree object and not with the shared node, so the handle
    // has to be a named variable that lives as long as the listening goes on. The counter is
    // attached after the inputs are written, so that those writes are not counted.
    auto untouchedTree = untouched.getValueTree();
    untouchedTree.addListener(&untouchedChanges);

    show.getShowReader().setNumInputChannels(64, nullptr);

    ASSERT_EQ(inputs.size(), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(inputs[i].getValueTree(), before[static_cast<std::size_t>(i)]) << "the same node, " << i;
    for (std::size_t i = 64; i < 128; ++i)
        EXPECT_FALSE(before[i].getParent().isValid()) << "channel " << i + 1 << " removed";
    EXPECT_EQ(inputs[9].getName(), "Vocal");
    EXPECT_EQ(show.getChannelsReader().getOutputChannels().size(), 128);

    EXPECT_EQ(mono65.getValueTree()[ids::SOURCE::inputs].toString(), "0");
    EXPECT_EQ(mono64.getValueTree()[ids::SOURCE::inputs].toString(), "64");
    EXPECT_EQ(stereo.getValueTree()[ids::SOURCE::inputs].toString(), "63 0");
    EXPECT_EQ(untouchedTree[ids::SOURCE::inputs].toString(), "12 0");
    EXPECT_EQ(untouchedChanges.changes, 0) << "a source that keeps its inputs is not written";

    // Raising the count again appends default channels and restores no source input.
    show.getShowReader().setNumInputChannels(128, nullptr);
    ASSERT_EQ(inputs.size(), 128);
    EXPECT_EQ(inputs[63].getValueTree(), before[63]);
    for (int i = 64; i < 128; ++i)
    {
        // before still holds the removed nodes, so this shows that new channels are made and the
        // old ones are not put back.
        EXPECT_NE(inputs[i].getValueTree(), before[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(inputs[i].getValueTree().isEquivalentTo(vt::createTree(vt::InputChannelType{}))) << i;
    }
    EXPECT_EQ(mono65.getValueTree()[ids::SOURCE::inputs].toString(), "0");
    EXPECT_EQ(stereo.getValueTree()[ids::SOURCE::inputs].toString(), "63 0");
    untouchedTree.removeListener(&untouchedChanges);
}

TEST(ChannelCountUpkeep, LoweringTheOutputCountUnassignsLoudspeakersAtOrAboveIt)
{
    TestShow show(ShowType::local);
    auto loudspeakers = show.getVenueReader().getLoudspeakers();
    // The cases around 32 outputs: 31 is the last valid one and stays, 32 is the first to be
    // cleared, and -1 is already unassigned.
    const auto onZero = addOnOutput(loudspeakers, 0);
    const auto on31 = addOnOutput(loudspeakers, 31);
    const auto on32 = addOnOutput(loudspeakers, 32);
    const auto on127 = addOnOutput(loudspeakers, 127);
    const auto onNone = addOnOutput(loudspeakers, -1);
    auto outputs = show.getChannelsReader().getOutputChannels();
    const auto firstOutput = outputs[0].getValueTree();

    show.getShowReader().setNumOutputChannels(32, nullptr);

    EXPECT_EQ(outputs.size(), 32);
    EXPECT_EQ(outputs[0].getValueTree(), firstOutput);
    EXPECT_EQ(show.getChannelsReader().getInputChannels().size(), 128);
    EXPECT_EQ(onZero.getOutputChannel(), 0);
    EXPECT_EQ(on31.getOutputChannel(), 31);
    EXPECT_EQ(on32.getOutputChannel(), -1) << "output channels count from 0: 32 is the 33rd";
    EXPECT_EQ(on127.getOutputChannel(), -1);
    EXPECT_EQ(onNone.getOutputChannel(), -1);
}

TEST(ChannelCountUpkeep, StepsRunChannelsThenSourcesThenLoudspeakersThenTheShowsListeners)
{
    TestShow show(ShowType::local);
    // Input 100 is valid with 128 inputs and past the end with 64, which gives the sources step
    // something to write.
    addSourceWithInputs(show.getImmersiveReader().getSources(), SourceLayout::mono, "100");
    // Beyond the output count already, so that an input-count change also reaches it.
    addOnOutput(show.getVenueReader().getLoudspeakers(), 200);

    std::vector<juce::String> steps;
    StepRecorder channels("channels", steps);
    StepRecorder sources("sources", steps);
    StepRecorder loudspeakers("loudspeakers", steps);
    // Named handles, since a listener is dropped with the ValueTree object it was added to.
    auto channelsTree = show.getChannelsReader().getValueTree();
    auto immersiveTree = show.getImmersiveReader().getValueTree();
    auto venueTree = show.getVenueReader().getValueTree();
    channelsTree.addListener(&channels);
    immersiveTree.addListener(&sources);
    venueTree.addListener(&loudspeakers);
    std::vector<std::pair<int, int>> told;
    show.listeners.push_back(
        [&](int inputs, int outputs)
        {
            steps.push_back("show listeners");
            told.emplace_back(inputs, outputs);
        });

    // From 128 to 64 inputs: the last channels go, input 100 is cleared, output 200 is taken off
    // the loudspeaker because it lies past 128, and the listeners are told last, when the trees
    // already fit the counts.
    show.getShowReader().setNumInputChannels(64, nullptr);
    EXPECT_THAT(steps, ElementsAre("channels", "sources", "loudspeakers", "show listeners"));
    EXPECT_THAT(told, ElementsAre(std::pair(64, 128)));

    steps.clear();
    show.getShowReader().setNumOutputChannels(16, nullptr);
    // Nothing is left for the middle steps: the source already has 0 and the loudspeaker -1, and a
    // step without a change leaves no record. The listeners get both counts although only one
    // changed.
    EXPECT_THAT(steps, ElementsAre("channels", "show listeners"));
    EXPECT_THAT(told, ElementsAre(std::pair(64, 128), std::pair(64, 16)));

    channelsTree.removeListener(&channels);
    immersiveTree.removeListener(&sources);
    venueTree.removeListener(&loudspeakers);
}

TEST(ChannelCountUpkeep, UnchangedCountsAndOtherPropertiesStartNothing)
{
    TestShow show(ShowType::local);
    int told = 0;
    show.listeners.push_back([&](int, int) { ++told; });
    ChangeCounter channelChanges;
    auto channelsTree = show.getChannelsReader().getValueTree();
    channelsTree.addListener(&channelChanges);

    auto showReader = show.getShowReader();
    showReader.setNumInputChannels(128, nullptr);
    showReader.setNumOutputChannels(128, nullptr);
    showReader.setName("Matinee", nullptr);
    showReader.setIsDirty(true, nullptr);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(channelChanges.changes, 0);

    // By hand it runs with the counts as they are, which changes no tree.
    vt::ChannelCountUpkeep upkeep(show.getShowReader(), show.getChannelsReader(), show.getImmersiveReader(),
                                  show.getVenueReader(), [&](int, int) { ++told; });
    upkeep.bringTreesInLine();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(channelChanges.changes, 0);
    channelsTree.removeListener(&channelChanges);
}

TEST(ChannelCountUpkeep, StoredCountsThatAreNoChannelCountAreRefusedSideBySide)
{
    struct Case
    {
        const char* name;
        juce::var stored;
        const char* logged;
    };
    // Whole numbers outside the allowed range are logged as refused; the fraction and the plain
    // text are logged as no count at all. Numbers too large for an int appear as 2147483648, one
    // more than the largest int, so the log does not show the stored value then.
    const std::vector<Case> cases{
        {"text beyond every integer", "99999999999999999999", "Show: refused input channel count 2147483648"},
        {"negative", -5, "Show: refused input channel count -5"},
        {"above 512", 100000, "Show: refused input channel count 100000"},
        {"huge double", 1.0e20, "Show: refused input channel count 2147483648"},
        {"fraction", 12.5, "holds \"12.5\", which is no input channel count"},
        {"not a number", "abc", "holds \"abc\", which is no input channel count"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestShow show(ShowType::local);
        const auto source =
            addSourceWithInputs(show.getImmersiveReader().getSources(), SourceLayout::mono, "9");
        std::vector<std::pair<int, int>> told;
        show.listeners.push_back([&](int inputs, int outputs) { told.emplace_back(inputs, outputs); });
        auto showTree = show.getShowReader().getValueTree();
        // Runs the upkeep once with good counts, which is the (128, 8) in told. The loudspeaker is
        // added after it, so output 10 stands until the next run.
        showTree.setProperty(ids::SHOW::numOutputChannels, 8, nullptr);
        // Assigned past the output count, so that the output side has work to do.
        const auto loudspeaker = addOnOutput(show.getVenueReader().getLoudspeakers(), 10);

        // Starts here so that only lines from the bad write are searched.
        const LogSince log;
        // The bad count still starts the upkeep: the input side is left alone while the output
        // side clears output 10, which is past the 8 outputs.
        showTree.setProperty(ids::SHOW::numInputChannels, c.stored, nullptr);

        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        EXPECT_EQ(show.getChannelsReader().getInputChannels().size(), 128) << "inputs left as they were";
        EXPECT_EQ(source.getValueTree()[ids::SOURCE::inputs].toString(), "9");
        EXPECT_EQ(show.getChannelsReader().getOutputChannels().size(), 8) << "the output side still follows";
        EXPECT_EQ(loudspeaker.getOutputChannel(), -1);
        // A refused count reaches the listeners as -1, so a listener must be ready for it.
        EXPECT_THAT(told, ElementsAre(std::pair(128, 8), std::pair(-1, 8)));
    }

    // A removed count is no count either.
    TestShow show(ShowType::local);
    const LogSince log;
    // Removing the property is a change too and starts the upkeep; the missing value reads as
    // empty text, and the 128 outputs stay.
    show.getShowReader().getValueTree().removeProperty(ids::SHOW::numOutputChannels, nullptr);
    EXPECT_TRUE(log.contains("\"numOutputChannels\" holds \"\", which is no output channel count"))
        << log.text();
    EXPECT_EQ(show.getChannelsReader().getOutputChannels().size(), 128);
}

TEST(ChannelCountUpkeep, ARemoteShowAndAnEndedUpkeepLeaveTheTreesToTheCore)
{
    TestShow remote(ShowType::remote);
    const auto source =
        addSourceWithInputs(remote.getImmersiveReader().getSources(), SourceLayout::mono, "100");
    remote.getShowReader().setNumInputChannels(64, nullptr);
    EXPECT_EQ(remote.getChannelsReader().getInputChannels().size(), 128);
    EXPECT_EQ(source.getValueTree()[ids::SOURCE::inputs].toString(), "100");

    {
        // An upkeep made by hand works on a remote show as well, and its callback can be left out.
        // It ends with this block.
        const vt::ChannelCountUpkeep upkeep(remote.getShowReader(), remote.getChannelsReader(),
                                            remote.getImmersiveReader(), remote.getVenueReader());
        remote.getShowReader().setNumInputChannels(32, nullptr);
        EXPECT_EQ(remote.getChannelsReader().getInputChannels().size(), 32);
    }
    // The count is stored, but with the upkeep gone the channels do not follow it.
    remote.getShowReader().setNumInputChannels(16, nullptr);
    EXPECT_EQ(remote.getChannelsReader().getInputChannels().size(), 32) << "the upkeep has ended";
}
