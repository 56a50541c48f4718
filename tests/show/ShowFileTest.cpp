// The show file: what saving writes and what opening takes from it.

#include "show/local/LocalShow.h"
#include "show/support/ShowTestSupport.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

using namespace selvane;

namespace
{

/** A new show whose trees are all changed, saved as "Gala.orvikshow" in a temporary folder. */
class SavedShow : public ::testing::Test
{
protected:
    // gtest builds the fixture afresh for each test, so every test here starts from a show that
    // has already been saved once.
    SavedShow()
    {
        sourceUuid = test::changeEveryTree(show);
        // An ASSERT macro returns from its function, which a constructor does not allow, so a
        // failed save is reported here but the test body still runs.
        EXPECT_TRUE(show.saveAs(file));
    }

    // Members are built in the order they are declared: file calls temp.getChildFile in its
    // initialiser, so temp has to stay above it.
    test::TempFolder temp;
    juce::File file = temp.getChildFile("Gala.orvikshow");
    test::TestShow show;
    // A default juce::Uuid is a random one, so lookups only work once the constructor has stored
    // the uuid returned by changeEveryTree.
    juce::Uuid sourceUuid;
};

} // namespace

TEST_F(SavedShow, OpensAgainWithTheSameTreesAndSavesTheSameFile)
{
    // Taken before the second save, so the last comparison still means something if both shows
    // write to the same path.
    const auto firstText = test::savedText(show);

    test::TestShow opened(file);
    EXPECT_EQ(test::storedTreesText(opened), test::storedTreesText(show));
    EXPECT_FALSE(opened.isDirty());
    EXPECT_EQ(opened.getFile(), file);
    // This has to be an ASSERT, because the next check dereferences the optional.
    ASSERT_TRUE(opened.getImmersiveReader().getSources().findByUuid(sourceUuid).has_value());
    // The extra parentheses around Vec3 keep its commas from being read as macro argument
    // separators.
    EXPECT_EQ(opened.getImmersiveReader().getSources().findByUuid(sourceUuid)->getPosition(),
              (Vec3{0.25f, -0.5f, 0.75f}));

    // Saving with an empty juce::File has to succeed for a show that already has a file, and must
    // give the same text as the first save.
    ASSERT_TRUE(opened.saveAs({}));
    EXPECT_EQ(test::savedText(opened), firstText);
}

TEST_F(SavedShow, TheFileHoldsTheShowPropertiesWithoutIsDirtyAndOneSessionSnapshot)
{
    const auto text = test::savedText(show);
    // Pins the exact start of the text, including the CRLF line ends and the blank line, which the
    // parsed XML below would no longer show.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SelvaneOrvikShow "))
        << text;
    EXPECT_FALSE(text.contains("isDirty"));

    const auto root = juce::parseXML(file);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTagName(), "SelvaneOrvikShow");
    juce::StringArray attributes;
    for (int i = 0; i < root->getNumAttributes(); ++i)
        attributes.add(root->getAttributeName(i));
    // StringArray equality also compares order, so an added, missing or moved attribute fails
    // here.
    EXPECT_EQ(attributes,
              juce::StringArray({"treeVersion", "name", "numInputChannels", "numOutputChannels"}));
    EXPECT_EQ(root->getStringAttribute("treeVersion"), "3");
    EXPECT_EQ(root->getStringAttribute("name"), "Gala night");
    EXPECT_EQ(root->getStringAttribute("numInputChannels"), "24");

    // Stops the test unless there is exactly one child, since getChildElement(0) is dereferenced
    // straight away.
    ASSERT_EQ(root->getNumChildElements(), 1);
    const auto* session = root->getChildElement(0);
    EXPECT_EQ(session->getTagName(), "snapshotFile");
    EXPECT_EQ(session->getStringAttribute("type"), "selvane-snapshot");
    EXPECT_EQ(session->getStringAttribute("version"), "1");
    EXPECT_EQ(session->getStringAttribute("name"), "session_snapshot");
    EXPECT_FALSE(session->hasAttribute("transitionTime_s"));
    ASSERT_NE(session->getChildByName("data"), nullptr);

    // Four entries in this order.
    juce::StringArray faults;
    // Decoding goes through the show's own snapshot manager, and the reasons it collects in faults
    // are printed if the resulting tree is invalid.
    const auto snapshot = show.createSessionSnapshotManager()->decodeXml(*session, faults);
    ASSERT_TRUE(snapshot.isValid()) << faults.joinIntoString("\n");
    juce::StringArray paths;
    for (const auto& entry : snapshot)
        paths.add(entry["path"].toString());
    EXPECT_EQ(paths, juce::StringArray({"/CHANNELS", "/VENUE", "/IMMERSIVE", "/OSC"}));
}

TEST_F(SavedShow, LoadingIntoAnOpenShowReplacesItsTreesAndFollowsTheCounts)
{
    // A show changed in other ways (more channels, a source of its own) takes the file's
    // content, and its channel lists follow the file's counts.
    test::TestShow other;
    other.getShowReader().setNumInputChannels(40, nullptr);
    // The file knows nothing of this source, so its absence after the load shows that the content
    // is replaced and not merged.
    const auto own = other.getImmersiveReader().getSources().addSource().getUuid();
    other.getVenueReader().getLoudspeakers().addLoudspeaker({});

    const auto document = juce::parseXML(file);
    ASSERT_TRUE(other.loadSession(*document));
    EXPECT_EQ(test::storedTreesText(other), test::storedTreesText(show));
    EXPECT_FALSE(other.getImmersiveReader().getSources().findByUuid(own).has_value());
    // The list held 40 channels before the load; the file says 24, so the surplus must be gone.
    EXPECT_EQ(other.getChannelsReader().getInputChannels().size(), 24);
    // Loading changes the trees, yet the show must count as unchanged afterwards.
    EXPECT_FALSE(other.isDirty());
}

TEST(ShowFile, NameAndCountsComeFromTheRootAndAFileWithoutSessionOpensWithDefaults)
{
    test::TempFolder temp;
    // Supplies the default venue name, so that the expected value is not written out as a literal
    // that could go stale.
    const test::TestShow fresh;

    struct Case
    {
        const char* label;
        juce::String root;
        juce::String name;
        int inputs;
        int outputs;
    };
    // An absent count falls back to 128, while one that is present but unreadable does not: "abc"
    // gives 0 and "32 channels" gives 32. The second row sets only the inputs, so it expects 8 and
    // 128.
    const Case cases[]{
        {"counts as text",
         R"(<SelvaneOrvikShow treeVersion="3" name="Bare" numInputChannels="64" numOutputChannels="16"/>)",
         "Bare", 64, 16},
        {"root tag in another letter case", R"(<selvaneorvikshow name="Lower" numInputChannels="8"/>)",
         "Lower", 8, 128},
        {"text without digits reads as 0", R"(<SelvaneOrvikShow numInputChannels="abc"/>)", "", 0, 128},
        {"leading digits count", R"(<SelvaneOrvikShow numOutputChannels="32 channels"/>)", "", 128, 32},
        {"other attributes are ignored", R"(<SelvaneOrvikShow treeVersion="99" isDirty="1" colour="red"/>)",
         "", 128, 128},
    };
    for (const auto& c : cases)
    {
        // Made before the show opens its file, because a missing session must not be logged as an
        // error during loading.
        const test::LogSince log;
        const auto file = test::writeShowFile(temp, c.label, "<?xml version=\"1.0\"?>" + c.root);
        const test::TestShow show(file);
        const auto showReader = show.getShowReader();
        EXPECT_EQ(showReader.getName(), c.name) << c.label;
        EXPECT_EQ(showReader.getNumInputChannels(), c.inputs) << c.label;
        EXPECT_EQ(showReader.getNumOutputChannels(), c.outputs) << c.label;
        // The channel lists must match the counts in every row, including the one with 0 inputs,
        // where the list is empty.
        EXPECT_EQ(show.getChannelsReader().getInputChannels().size(), c.inputs) << c.label;
        EXPECT_EQ(show.getChannelsReader().getOutputChannels().size(), c.outputs) << c.label;
        EXPECT_FALSE(show.isDirty()) << c.label;
        EXPECT_FALSE(log.contains("ERROR")) << c.label << "\n" << log.text();
        EXPECT_EQ(show.getVenueReader().getName(), fresh.getVenueReader().getName()) << c.label;
        EXPECT_EQ(show.getVenueReader().getLoudspeakers().size(), 0) << c.label;
        EXPECT_EQ(show.getImmersiveReader().getSources().size(), 0) << c.label;
    }
}

TEST(ShowFile, TheSessionSnapshotRestoresChannelsVenueImmersiveAndOsc)
{
    test::TempFolder temp;
    const auto file = temp.getChildFile("Gala.orvikshow");
    test::TestShow original;
    test::changeEveryTree(original, 64, 8);
    original.getOscReader().getMainOsc().setEnabled(false, nullptr);
    ASSERT_TRUE(original.saveAs(file));

    const test::TestShow opened(file);
    // Inside the loop, original and opened name the two trees of a pair and hide the shows of the
    // same names. The initialiser still sees the shows, as the new names only come into scope in
    // the body.
    for (const auto& [original, opened] :
         {std::pair{original.getChannelsReader().getValueTree(), opened.getChannelsReader().getValueTree()},
          std::pair{original.getVenueReader().getValueTree(), opened.getVenueReader().getValueTree()},
          std::pair{original.getImmersiveReader().getValueTree(), opened.getImmersiveReader().getValueTree()},
          std::pair{original.getOscReader().getValueTree(), opened.getOscReader().getValueTree()}})
        EXPECT_EQ(test::fullText(opened), test::fullText(original)) << original.getType().toString();

    // Comparing trees would also pass if both sides lacked a change, so one known value from each
    // tree is read as well. Indices start at 0, so [2] is the third input channel.
    EXPECT_EQ(opened.getChannelsReader().getInputChannels()[2].getName(), "Kick");
    EXPECT_EQ(opened.getVenueReader().getLoudspeakers()[0].getOutputChannel(), 5);
    EXPECT_FALSE(opened.getOscReader().getMainOsc().isEnabled());
    EXPECT_EQ(opened.getOscReader().getCustomModules()[0].getName(), "Desk");
}

TEST_F(SavedShow, ReloadingTheFileBringsMovedSourcesBackAtOnce)
{
    // The source exists in the show already, so the session snapshot hands its position to a
    // transition; at 0 s it must land before loadSession returns.
    auto source = *show.getImmersiveReader().getSources().findByUuid(sourceUuid);
    // Position and size are both moved away from the saved values, so the checks below can only
    // pass if the load writes them back.
    source.setPosition({-1.0f, -1.0f, -1.0f}, nullptr);
    source.setSize(0.9f, nullptr);

    const auto document = juce::parseXML(file);
    ASSERT_TRUE(show.loadSession(*document));
    // Read through the handle taken before the load and without pumping the message loop, so a
    // value that arrived later would fail.
    EXPECT_EQ(source.getPosition(), (Vec3{0.25f, -0.5f, 0.75f}));
    EXPECT_EQ(source.getSize(), 0.4f);
    EXPECT_FALSE(show.isDirty());
}
