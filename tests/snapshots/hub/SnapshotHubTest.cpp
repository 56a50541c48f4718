/*
 * Exercises the hub that stores, recalls and deletes snapshots of the input, output, venue and
 * immersive sections. A save goes from the live trees through createSnapshotXml to saveSnapshotXml
 * and a file in the section's folder; a recall goes back through applyLocalSnapshot, changes the
 * live trees and notes the name in the list. The fixture sets up the folder and the managers
 * before anything is stored, and its trees, watcher and hub are shared by the steps of one test.
 * Refused sections, names and files must leave the trees, the files and the noted name alone.
 */
#include "snapshots/hub/SnapshotHub.h"

#include "model/vocabulary/Vocabulary.h"
#include "snapshots/support/SnapshotTestSupport.h"
#include "support/Pump.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace selvane;

namespace
{

namespace src = ids::SOURCE;

/** A hub over small show trees, with its snapshot folder in a temporary folder. */
class Hub : public ::testing::Test
{
protected:
    // Runs once the members are built. The managers work on the live trees, so what a test changes
    // there is what the next snapshot captures. The source gets a known place for recalls to
    // return to.
    Hub()
    {
        watcher.setDirectory(folder);
        hub.createManagers(channels, immersive, venue);
        source.setPosition({1.0f, 2.0f, 0.0f}, nullptr);
    }

    // Captures the live state at the moment of the call. An unknown section gives no document, and
    // the test for null keeps it from being dereferenced.
    bool store(const juce::String& section, const juce::String& name)
    {
        auto document = hub.createSnapshotXml(section);
        return document != nullptr && hub.saveSnapshotXml(section, name, *document);
    }

    // Takes the full file name with its extension and goes round the hub's own naming, so tests
    // can compare the hub's choice and plant files it would not write.
    juce::File fileOf(const juce::String& section, const juce::String& fileName) const
    {
        return folder.getChildFile(section).getChildFile(fileName);
    }

    // The order is input, output, venue, immersive. Tests index the result, so it has to match the
    // sections table of the first test.
    std::vector<juce::String> lastLoaded() const
    {
        return {list.getLastLoadedInputSnapshot(), list.getLastLoadedOutputSnapshot(),
                list.getLastLoadedVenueSnapshot(), list.getLastLoadedImmersiveSnapshot()};
    }

    /** Every tree the hub may change, as text. */
    std::string liveText() const
    {
        return test::fullText(channels.getValueTree()) + test::fullText(venue.getValueTree()) +
               test::fullText(immersive.getValueTree());
    }

    // The order of the members matters: folder is formed from temp, source is added to immersive,
    // and hub is built on watcher and list. Destruction runs backwards, so the hub goes before the
    // things it was given and temp goes last.
    test::TempFolder temp;
    juce::File folder = temp.getChildFile("show/snapshots");
    SnapshotDirectoryWatcher watcher;
    // Four inputs and two outputs; the channel indices and expected gains in the tests follow from
    // these numbers.
    vt::ChannelsReader channels{vt::createDefaultChannelsTree(4, 2)};
    vt::ImmersiveReader immersive;
    vt::VenueReader venue;
    vt::SnapshotsListReader list;
    vt::immersive::SourceReader source = immersive.getSources().addSource();
    SnapshotHub hub{watcher, list};
};

// A section's name with access to a single property of its live tree, so that one loop can run the
// same steps on four kinds of tree.
struct Section
{
    juce::String name;
    std::function<juce::var()> read;
    std::function<void(double)> write;
};

} // namespace

TEST_F(Hub, StoresRecallsAndDeletesSnapshotsOfTheFourSections)
{
    // A ValueTree is a handle to shared data. Recall has to write into the existing nodes; if it
    // put new ones in their place, these handles would go on showing the old value.
    auto inputChannel = channels.getInputChannels()[2].getValueTree();
    auto outputChannel = channels.getOutputChannels()[1].getValueTree();
    auto boundaries = venue.getBoundaries().getValueTree();
    auto sourceTree = source.getValueTree();
    const std::vector<Section> sections{
        {"input", [&] { return inputChannel[ids::INPUT_CHANNEL::gain_dB]; },
         [&](double v) { inputChannel.setProperty(ids::INPUT_CHANNEL::gain_dB, v, nullptr); }},
        {"output", [&] { return outputChannel[ids::OUTPUT_CHANNEL::gain_dB]; },
         [&](double v) { outputChannel.setProperty(ids::OUTPUT_CHANNEL::gain_dB, v, nullptr); }},
        {"venue", [&] { return boundaries[ids::BOUNDARIES::minX]; },
         [&](double v) { boundaries.setProperty(ids::BOUNDARIES::minX, v, nullptr); }},
        {"immersive", [&] { return sourceTree[src::x]; },
         [&](double v) { sourceTree.setProperty(src::x, v, nullptr); }},
    };

    // The index also picks the section's entry in lastLoaded.
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        const auto& section = sections[i];
        section.write(-3.0);
        ASSERT_TRUE(store(section.name, "Scene 1")) << section.name;
        const auto file = fileOf(section.name, "Scene 1.xml");
        ASSERT_TRUE(file.existsAsFile()) << section.name;
        EXPECT_EQ(hub.getSnapshotFile(section.name, "Scene 1"), file);
        EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles), 1)
            << "no temporary file is left";

        // Moves away from the stored -3, otherwise a recall that did nothing would pass.
        section.write(7.0);
        ASSERT_TRUE(hub.applyLocalSnapshot(section.name, "Scene 1", 0.05)) << section.name;
        // A recalled value may glide, here over 0.05 seconds, so it is awaited rather than read at
        // once.
        EXPECT_TRUE(test::pumpUntil([&] { return static_cast<double>(section.read()) == -3.0; }))
            << section.name;
        EXPECT_EQ(lastLoaded()[i], "Scene 1") << section.name;

        EXPECT_TRUE(hub.deleteSnapshotFile(section.name, "Scene 1")) << section.name;
        EXPECT_FALSE(file.exists()) << section.name;
        // The file is already gone, so a second delete has nothing to remove and must report that.
        EXPECT_FALSE(hub.deleteSnapshotFile(section.name, "Scene 1")) << section.name;
        EXPECT_EQ(lastLoaded()[i], "Scene 1") << "deleting leaves the last loaded name";
    }
}

TEST_F(Hub, RecallsGlideOverTheGivenTimeOrTheStoredOne)
{
    ASSERT_TRUE(store("immersive", "Glide"));
    // Transitions are looked up by the uuid of the source they move, as text.
    const auto key = source.getValueTree()[ids::_special::uuid].toString();
    auto& transitions = hub.getManager("immersive")->getTransitions();

    // x leaves the stored 1 while y and z stay where they were, which is why a single glide is
    // expected below.
    source.setX(5.0f, nullptr);
    ASSERT_TRUE(hub.applyLocalSnapshot("immersive", "Glide", 4.0));
    ASSERT_TRUE(transitions.getTransition(key).has_value());
    EXPECT_EQ(transitions.getTransition(key)->duration, 4.0);
    EXPECT_EQ(transitions.getTransition(key)->glides.size(), 1u);
    EXPECT_EQ(source.getX(), 5.0f) << "x glides, it does not jump";

    // nullopt asks for the time stored in the file. The result takes the place of the 4-second
    // transition under the same key.
    ASSERT_TRUE(hub.applyLocalSnapshot("immersive", "Glide", std::nullopt));
    EXPECT_EQ(transitions.getTransition(key)->duration, 0.0) << "a file without a time of its own";
}

TEST_F(Hub, TheStoredTransitionTimeSurvivesAnOverwrite)
{
    ASSERT_TRUE(store("immersive", "Keep"));
    const auto file = fileOf("immersive", "Keep.xml");
    auto stored = juce::parseXML(file);
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->hasAttribute("transitionTime_s")) << "a new file has no time";

    // What the folder watcher writes when the list entry's time is changed.
    stored->setAttribute("transitionTime_s", 2.5);
    ASSERT_TRUE(stored->writeTo(file));

    // The changed x makes the second store a real overwrite. The time has to come from the file
    // being replaced, since a newly captured document brings none.
    source.setX(-1.0f, nullptr);
    ASSERT_TRUE(store("immersive", "Keep"));
    stored = juce::parseXML(file);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getDoubleAttribute("transitionTime_s"), 2.5);

    const auto key = source.getValueTree()[ids::_special::uuid].toString();
    // Moved off the stored -1, so that the recall has something to glide. With no time given, the
    // file's 2.5 becomes the duration.
    source.setX(3.0f, nullptr);
    ASSERT_TRUE(hub.applyLocalSnapshot("immersive", "Keep", std::nullopt));
    EXPECT_EQ(hub.getManager("immersive")->getTransitions().getTransition(key)->duration, 2.5);

    // A file without a time, replaced, carries 0.
    ASSERT_TRUE(store("input", "Zero"));
    ASSERT_TRUE(store("input", "Zero"));
    stored = juce::parseXML(fileOf("input", "Zero.xml"));
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->hasAttribute("transitionTime_s"));
    // The default of -1 tells an attribute that is not there from a stored 0.
    EXPECT_EQ(stored->getDoubleAttribute("transitionTime_s", -1.0), 0.0);

    // A damaged file is replaced all the same, without a time, and the loss is logged.
    const auto broken = fileOf("input", "Broken.xml");
    broken.replaceWithText("not a snapshot");
    const test::LogSince log;
    ASSERT_TRUE(store("input", "Broken"));
    EXPECT_TRUE(log.contains("its transition time is not kept")) << log.text();
    stored = juce::parseXML(broken);
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->hasAttribute("transitionTime_s"));
}

// The ending is compared with its case: Hall.xml is taken as it is, so Hall and Hall.xml name the
// same file, while Loud.XML gets a second ending.
TEST_F(Hub, AppendsXmlUnlessTheNameEndsInItExactly)
{
    ASSERT_TRUE(store("venue", "Hall"));
    EXPECT_TRUE(fileOf("venue", "Hall.xml").existsAsFile());
    EXPECT_EQ(hub.getSnapshotFile("venue", "Hall.xml"), fileOf("venue", "Hall.xml"));

    ASSERT_TRUE(hub.applyLocalSnapshot("venue", "Hall.xml", std::nullopt));
    EXPECT_EQ(list.getLastLoadedVenueSnapshot(), "Hall.xml") << "the name as the caller gave it";

    ASSERT_TRUE(store("venue", "Loud.XML"));
    EXPECT_TRUE(fileOf("venue", "Loud.XML.xml").existsAsFile());
}

TEST_F(Hub, SectionNamesAreExact)
{
    for (const auto* section : {"Input", "INPUT", "session", "", "input "})
    {
        EXPECT_EQ(hub.getManager(section), nullptr) << section;
        EXPECT_EQ(hub.createSnapshotXml(section), nullptr) << section;
        // A proper document from a real section, so that a refused save or recall can be due to
        // the section name alone.
        auto document = hub.createSnapshotXml("input");
        EXPECT_FALSE(hub.saveSnapshotXml(section, "A", *document)) << section;
        EXPECT_FALSE(hub.applySnapshotXml(section, *document, std::nullopt)) << section;
        EXPECT_FALSE(hub.applyLocalSnapshot(section, "A", std::nullopt)) << section;
        EXPECT_FALSE(hub.deleteSnapshotFile(section, "A")) << section;
    }
    // The section folders themselves exist, so the search is for files, at any depth.
    juce::Array<juce::File> files;
    folder.findChildFiles(files, juce::File::findFiles, true);
    EXPECT_TRUE(files.isEmpty());
}

TEST_F(Hub, NamesThatWouldLeaveTheSectionFolderTouchNoFile)
{
    // Files a wrong path would reach: beside the snapshot folder, in the system's temporary
    // folder and in the home folder.
    const auto unique = juce::Uuid().toString();
    // This is what "../escape" reaches from the input folder: show/snapshots/input/../escape.xml.
    // Because it exists, a wrong delete or overwrite would show.
    const auto besideSnapshots = folder.getChildFile("escape.xml");
    besideSnapshots.replaceWithText("keep");
    // The uuid in the name keeps a file that happens to lie in these shared folders from matching.
    const auto tempTarget =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("escape-" + unique + ".xml");
    const auto homeTarget = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                .getChildFile("escape-" + unique + ".xml");

    // Covers steps upwards, absolute and home paths, separators of both kinds, blank and dotted
    // names, and names that Windows treats specially, such as a reserved device name and one with
    // a trailing dot.
    const juce::StringArray names{"..",
                                  "../escape",
                                  "../../escape",
                                  "/tmp/escape-" + unique,
                                  "~/escape-" + unique,
                                  "~escape-" + unique,
                                  "a/b",
                                  "a\\b",
                                  "a:b",
                                  "",
                                  "   ",
                                  ".",
                                  "...",
                                  "CON",
                                  "trailing."};
    for (const auto& name : names)
    {
        EXPECT_EQ(hub.getSnapshotFile("input", name), juce::File()) << name;
        auto document = hub.createSnapshotXml("input");
        EXPECT_FALSE(hub.saveSnapshotXml("input", name, *document)) << name;
        EXPECT_FALSE(hub.applyLocalSnapshot("input", name, std::nullopt)) << name;
        EXPECT_FALSE(hub.deleteSnapshotFile("input", name)) << name;
    }

    EXPECT_TRUE(besideSnapshots.existsAsFile());
    EXPECT_FALSE(tempTarget.exists());
    EXPECT_FALSE(homeTarget.exists());
    EXPECT_FALSE(juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                     .getChildFile("escape-" + unique)
                     .exists());
    // Searching from the top of the temporary folder would also find show/escape.xml, which is
    // where "../../escape" leads. The planted file must be the only one.
    juce::Array<juce::File> files;
    temp.getFile().findChildFiles(files, juce::File::findFiles, true);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0], besideSnapshots);
    // Four empty names: none of the refused recalls was noted as loaded.
    EXPECT_EQ(lastLoaded(), std::vector<juce::String>(4));
}

TEST(HubWithoutFolder, NeverFormsAPathFromTheFileSystemRoot)
{
    // The Hub fixture cannot serve here, because its constructor sets a folder.
    SnapshotDirectoryWatcher watcher; // never pointed at a folder
    vt::ChannelsReader channels{vt::createDefaultChannelsTree(1, 1)};
    vt::ImmersiveReader immersive;
    vt::VenueReader venue;
    vt::SnapshotsListReader list;
    SnapshotHub hub(watcher, list);
    hub.createManagers(channels, immersive, venue);

    const auto name = "probe-" + juce::Uuid().toString();
    EXPECT_EQ(hub.getSnapshotFile("input", name), juce::File());
    // Capturing needs the trees alone, so there is a document even without a place to save it.
    auto document = hub.createSnapshotXml("input");
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(hub.saveSnapshotXml("input", name, *document));
    EXPECT_FALSE(juce::File("/input").getChildFile(name + ".xml").exists());

    const test::LogSince log;
    EXPECT_FALSE(hub.applyLocalSnapshot("input", name, std::nullopt));
    EXPECT_TRUE(test::hasErrorLine(log.text(), "Snapshot file does not exist: ")) << log.text();
    EXPECT_FALSE(hub.deleteSnapshotFile("input", name));
    EXPECT_EQ(list.getLastLoadedInputSnapshot(), "");
}

TEST_F(Hub, AFailedRecallIsLoggedAndChangesNothing)
{
    ASSERT_TRUE(store("output", "Outputs"));
    // A well-formed snapshot in the wrong section gets past the XML checks and fails where its
    // path is compared with the section's own.
    ASSERT_TRUE(fileOf("output", "Outputs.xml").copyFileTo(fileOf("input", "FromOutput.xml")));
    // A folder under a snapshot's file name exists but is no file, and a recall has to treat it as
    // missing.
    fileOf("input", "Folder.xml").createDirectory();
    fileOf("input", "Text.xml").replaceWithText("not XML at all");
    fileOf("input", "Other.xml").replaceWithText("<other/>");
    fileOf("input", "Deep.xml")
        .replaceWithText("<snapshotFile>" + juce::String::repeatedString("<a>", 200000) + "</snapshotFile>");

    struct Case
    {
        const char* name;
        std::vector<std::string> messages;
    };
    // "Deep" logs two lines: reading refuses the text, and the recall, left without an element,
    // then reports the root. Text that is no XML and a root of another name end in that same
    // message.
    const std::vector<Case> cases{
        {"Missing",
         {"Snapshot file does not exist: " + fileOf("input", "Missing.xml").getFullPathName().toStdString()}},
        {"Folder",
         {"Snapshot file does not exist: " + fileOf("input", "Folder.xml").getFullPathName().toStdString()}},
        {"Text", {"Invalid snapshot XML root."}},
        {"Other", {"Invalid snapshot XML root."}},
        {"Deep", {"refused: elements nest deeper than 64 levels", "Invalid snapshot XML root."}},
        {"FromOutput",
         {"Snapshot path mismatch at index 0: expected '/CHANNELS/INDEXED_COLLECTION#INPUT_CHANNELS', got "
          "'/CHANNELS/INDEXED_COLLECTION#OUTPUT_CHANNELS'"}},
    };

    // A folder that carries a snapshot's file name is never replaced by a save.
    auto document = hub.createSnapshotXml("input");
    EXPECT_FALSE(hub.saveSnapshotXml("input", "Folder", *document));
    EXPECT_TRUE(fileOf("input", "Folder.xml").isDirectory());

    // A name set beforehand tells "left alone" from "cleared"; with an empty one both would look
    // the same.
    list.setLastLoadedInputSnapshot("Earlier", nullptr);
    channels.getInputChannels()[0].getValueTree().setProperty(ids::INPUT_CHANNEL::gain_dB, 1.0, nullptr);
    // Taken after the last wanted change. No case may alter the trees, so one text serves the
    // whole loop.
    const auto before = liveText();
    for (const auto& c : cases)
    {
        // A new one for each case, because several cases share a message and an earlier line must
        // not satisfy a later case.
        const test::LogSince log;
        EXPECT_FALSE(hub.applyLocalSnapshot("input", c.name, std::nullopt)) << c.name;
        for (const auto& message : c.messages)
            EXPECT_TRUE(test::hasErrorLine(log.text(), message)) << c.name << ": " << message << "\n"
                                                                 << log.text();
        EXPECT_EQ(list.getLastLoadedInputSnapshot(), "Earlier") << c.name;
        EXPECT_EQ(liveText(), before) << c.name;
    }
}

TEST_F(Hub, AChannelSnapshotOfOtherChannelCountsIsRecalledByPosition)
{
    const auto inputGain = ids::INPUT_CHANNEL::gain_dB;
    const auto outputGain = ids::OUTPUT_CHANNEL::gain_dB;
    // Gives channel i the gain first - i, so a value tells its position: from -1 the four inputs
    // get -1, -2, -3, -4. The reference is const, but getChild returns a handle to the shared
    // node, which can be changed.
    const auto setGains = [](const juce::ValueTree& collection, const juce::Identifier& gain, double first)
    {
        for (int i = 0; i < collection.getNumChildren(); ++i)
            collection.getChild(i).setProperty(gain, first - i, nullptr);
    };
    const auto gains = [](const juce::ValueTree& collection, const juce::Identifier& gain)
    {
        std::vector<double> values;
        for (const auto& channel : collection)
            values.push_back(static_cast<double>(channel[gain]));
        return values;
    };
    // Fetched anew at each use, because the number of channels changes between the steps.
    const auto inputs = [&] { return channels.getInputChannels().getValueTree(); };
    const auto outputs = [&] { return channels.getOutputChannels().getValueTree(); };

    setGains(inputs(), inputGain, -1.0);
    setGains(outputs(), outputGain, -11.0);
    ASSERT_TRUE(store("input", "Four"));
    ASSERT_TRUE(store("output", "Two"));

    // Fewer channels than stored: the first ones are recalled, the rest of the snapshot left out.
    channels.setNumChannels(2, 3);
    // The live gains become 5, 4 for the inputs and 5, 4, 3 for the outputs, none of them a stored
    // value, so a channel that was not recalled stands out.
    setGains(inputs(), inputGain, 5.0);
    setGains(outputs(), outputGain, 5.0);
    {
        const test::LogSince log;
        EXPECT_TRUE(hub.applyLocalSnapshot("input", "Four", 2.0));
        EXPECT_TRUE(
            test::hasLineWith(log.text(), "WARNING",
                              "Snapshot holds 4 input channels, the show has 2: recalled onto the first 2, "
                              "2 channels left out"))
            << log.text();
        // More channels than stored: the show's last channel stays as it is.
        EXPECT_TRUE(hub.applyLocalSnapshot("output", "Two", std::nullopt));
        // The count works in the other direction too: two of the three channels are recalled, and
        // the one left out is now a channel of the show.
        EXPECT_TRUE(
            test::hasLineWith(log.text(), "WARNING",
                              "Snapshot holds 2 output channels, the show has 3: recalled onto the first 2, "
                              "1 channels left out"))
            << log.text();
    }
    // Channels have no gliding properties: the values are there at once, whatever the time.
    EXPECT_EQ(gains(inputs(), inputGain), (std::vector<double>{-1.0, -2.0}));
    // The third output keeps its 5 - 2 = 3.
    EXPECT_EQ(gains(outputs(), outputGain), (std::vector<double>{-11.0, -12.0, 3.0}));
    EXPECT_EQ(lastLoaded()[0], "Four");
    EXPECT_EQ(lastLoaded()[1], "Two");

    channels.setNumChannels(6, 2);
    setGains(inputs(), inputGain, 5.0);
    // The fifth and sixth channels lie beyond the four stored ones. Their full text is compared
    // later, since the gains alone would not reveal a reset name or another changed property.
    auto fifth = channels.getInputChannels()[4];
    fifth.setName("Spare", nullptr);
    const auto untouched = test::fullText(channels.getInputChannels()[5].getValueTree());
    const auto fifthText = test::fullText(fifth.getValueTree());
    EXPECT_TRUE(hub.applyLocalSnapshot("input", "Four", std::nullopt));
    // The first four gains come from the file; the other two keep 5 - 4 = 1 and 5 - 5 = 0.
    EXPECT_EQ(gains(inputs(), inputGain), (std::vector<double>{-1.0, -2.0, -3.0, -4.0, 1.0, 0.0}));
    EXPECT_EQ(test::fullText(fifth.getValueTree()), fifthText);
    EXPECT_EQ(test::fullText(channels.getInputChannels()[5].getValueTree()), untouched);
    // Recall writes into the channels that are there and neither adds nor removes any.
    EXPECT_EQ(inputs().getNumChildren(), 6);
    EXPECT_EQ(outputs().getNumChildren(), 2);
}

TEST_F(Hub, EachSectionCapturesItsRegisteredPath)
{
    struct Expected
    {
        const char* section;
        const char* path;
        juce::StringArray excluded;
        const char* type;
    };
    // The path is written into the snapshot and compared on recall, as the test of failed recalls
    // shows, so files stored under another path are refused.
    const Expected expected[]{
        {"input",
         "/CHANNELS/INDEXED_COLLECTION#INPUT_CHANNELS",
         {"/INPUT_CHANNEL/@solo"},
         "INDEXED_COLLECTION"},
        {"output",
         "/CHANNELS/INDEXED_COLLECTION#OUTPUT_CHANNELS",
         {"/OUTPUT_CHANNEL/@solo"},
         "INDEXED_COLLECTION"},
        {"venue", "/VENUE", {}, "VENUE"},
        {"immersive", "/IMMERSIVE/UUID_COLLECTION#SOURCES", {}, "UUID_COLLECTION"},
    };
    // Solo is switched on so that the exclusion has something to leave out of the output snapshot.
    channels.getOutputChannels()[0].getValueTree().setProperty(ids::CHANNEL_SETTINGS::solo, true, nullptr);
    for (const auto& e : expected)
    {
        const auto* manager = hub.getManager(e.section);
        ASSERT_NE(manager, nullptr) << e.section;
        EXPECT_EQ(manager->getName(), e.section);
        // Asserted rather than expected, because entry 0 is taken next.
        ASSERT_EQ(manager->getEntries().size(), 1u) << e.section;
        const auto& entry = manager->getEntries()[0];
        EXPECT_EQ(entry.path.toString(), e.path);
        juce::StringArray excluded;
        for (const auto& path : entry.excluded)
            excluded.add(path.toString());
        EXPECT_EQ(excluded, e.excluded) << e.section;

        const auto snapshot = manager->createSnapshotTree();
        ASSERT_EQ(snapshot.getNumChildren(), 1) << e.section;
        EXPECT_EQ(snapshot["name"].toString(), e.section);
        EXPECT_EQ(snapshot.getChild(0)["type"].toString(), e.type);
        EXPECT_EQ(snapshot.getChild(0)["path"].toString(), e.path);
        // The steps down are the entry, the captured tree and its first child, which for input and
        // output is a channel.
        EXPECT_FALSE(snapshot.getChild(0).getChild(0).getChild(0).hasProperty(ids::CHANNEL_SETTINGS::solo))
            << e.section;
    }
}

TEST_F(Hub, AVenueSnapshotWhoseNewLayerLacksItsPointsIsRefused)
{
    // A layer the live venue does not have is appended whole on recall; without its points the
    // first read of them would end the program.
    struct Case
    {
        const char* label;
        std::function<void(juce::ValueTree&)> damage;
    };
    const Case cases[]{
        {"no points", [](juce::ValueTree& layer)
         { layer.removeChild(layer.getChildWithProperty(ids::_special::id, "POINTS"), nullptr); }},
        {"points of the wrong kind",
         [](juce::ValueTree& layer)
         {
             // The replacement keeps the id POINTS and differs in its type, so a check that looked
             // up the id and ignored the type would let it through.
             auto points = layer.getChildWithProperty(ids::_special::id, "POINTS");
             juce::ValueTree wrong(vt::types::_special::UUID_COLLECTION);
             wrong.setProperty(ids::_special::id, "POINTS", nullptr);
             layer.removeChild(points, nullptr);
             layer.appendChild(wrong, nullptr);
         }},
    };

    for (const auto& c : cases)
    {
        // A fresh snapshot for each case, so that the damage of one does not carry over into the
        // next.
        auto snapshot = hub.getManager("venue")->createSnapshotTree();
        auto layers = snapshot.getChild(0).getChild(0).getChildWithProperty(ids::_special::id, "VENUELAYERS");
        ASSERT_GT(layers.getNumChildren(), 0);
        // Copied because a node has one parent, so the original could not be appended as a second
        // layer. The new uuid below makes the copy a layer that the live venue does not know.
        auto layer = layers.getChild(0).createCopy();
        const auto layerUuid = juce::Uuid().toString();
        layer.setProperty(ids::_special::uuid, layerUuid, nullptr);
        c.damage(layer);
        layers.appendChild(layer, nullptr);
        // Written straight to the file, past the hub's save, since the damage is in the snapshot
        // and not in the live venue.
        ASSERT_TRUE(test::documentOf(snapshot)->writeTo(fileOf("venue", "Crafted.xml")));

        const auto before = liveText();
        const test::LogSince log;
        EXPECT_FALSE(hub.applyLocalSnapshot("venue", "Crafted", std::nullopt)) << c.label;
        EXPECT_TRUE(test::hasErrorLine(log.text(), "Snapshot entry 0 refused: VENUELAYER " +
                                                       layerUuid.toStdString() +
                                                       " lacks its INDEXED_COLLECTION \"POINTS\""))
            << c.label << "\n"
            << log.text();
        EXPECT_EQ(liveText(), before) << c.label;
        EXPECT_EQ(list.getLastLoadedVenueSnapshot(), "") << c.label;
        // Goes through the live layers by the normal reader, which needs the points to be there,
        // and expects at least one point in each.
        for (const auto& live : venue.getVenueLayers())
            EXPECT_GT(live.getPoints().size(), 0) << c.label;
    }
}
