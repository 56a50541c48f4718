/*
 * Exercises SnapshotManager against live value trees: it captures registered collections into an
 * XML document with Base64 data, changes the live trees, loads the document back and compares
 * trees, log lines and listener calls. A load runs in stages, decoding the data, checking it
 * against the registered entries and then applying it entry by entry, and the tests pin down what
 * a failure at each stage logs, tells listeners and leaves unchanged. Channel entries take their
 * stored values at once, while positions and sizes of immersive sources become glides that advance
 * on timer ticks. Those ticks are driven by hand through a clock the fixture owns, so the tests
 * need no waiting. Several tests keep tree handles from before a recall, because recall has to
 * write into the existing objects rather than replace them.
 */
#include "snapshots/manager/SnapshotManager.h"

#include "common/helpers/Helpers.h"
#include "model/immersive/ImmersiveReader.h"
#include "model/show/ChannelsReader.h"
#include "model/support/XmlFixture.h"
#include "model/vocabulary/Vocabulary.h"
#include "snapshots/support/SnapshotTestSupport.h"
#include "snapshots/support/TextFixture.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace selvane;

namespace
{

// The part after '#' has to agree with the "id" property of the collection. Expected log messages
// further down spell these paths out in full, so a change here must be repeated there.
const juce::String inputPath{"/CHANNELS/INDEXED_COLLECTION#INPUT_CHANNELS"};
const juce::String outputPath{"/CHANNELS/INDEXED_COLLECTION#OUTPUT_CHANNELS"};
const juce::String sourcesPath{"/IMMERSIVE/UUID_COLLECTION#SOURCES"};

namespace in = ids::INPUT_CHANNEL;
namespace src = ids::SOURCE;
const auto& solo = ids::CHANNEL_SETTINGS::solo;

juce::String documentText(const juce::XmlElement& document)
{
    juce::MemoryOutputStream out;
    document.writeTo(out);
    return out.toString();
}

// Reads the bytes without going through the manager, so a test sees what was really written. The
// document must have a <data> element, since the pointer is dereferenced unchecked.
juce::ValueTree decode(const juce::XmlElement& document)
{
    juce::MemoryOutputStream binary;
    EXPECT_TRUE(juce::Base64::convertFromBase64(binary, document.getChildByName("data")->getAllSubText()));
    return juce::ValueTree::readFromData(binary.getData(), binary.getDataSize());
}

/** Records what a manager tells its listeners. */
class Recorder : public SnapshotManager::Listener
{
public:
    // The call list is kept by reference and must outlive the recorder. Several recorders may
    // share one list, which makes the order of calls between listeners visible.
    explicit Recorder(std::vector<std::string>& callsToUse, std::string nameToUse = "recorder")
        : calls(callsToUse)
        , name(std::move(nameToUse))
    {
    }

    // Turns a call into one line of text, such as "first entry CHANNELS <path> INDEXED_COLLECTION
    // ok", so that a whole sequence can be compared as a vector of strings.
    void entryApplied(const vt::ReaderBase& root, const juce::String& path, juce::ValueTree data,
                      bool ok) override
    {
        calls.push_back(name + " entry " + root.getValueTree().getType().toString().toStdString() + " " +
                        path.toStdString() + " " + data.getType().toString().toStdString() + " " +
                        (ok ? "ok" : "failed"));
    }

    void snapshotApplied(const juce::String& snapshotName, juce::ValueTree snapshot, bool ok) override
    {
        // The quotes keep an empty snapshot name visible: a snapshot without a name is recorded as
        // ''.
        calls.push_back(name + " snapshot '" + snapshotName.toStdString() + "' " +
                        snapshot.getType().toString().toStdString() + " " + (ok ? "ok" : "failed"));
        // Runs after the call has been recorded, so a hook that changes the listener list cannot
        // lose the line of its own recorder. The check is needed because calling an empty
        // std::function throws.
        if (onSnapshot)
            onSnapshot();
    }

    // Optional hook that lets a test act from inside the manager's notification, for instance to
    // remove another listener.
    std::function<void()> onSnapshot;

private:
    std::vector<std::string>& calls;
    std::string name;
};

/** An input-section manager over a small CHANNELS tree. */
class ChannelSnapshots : public ::testing::Test
{
protected:
    // The third argument lists what the capture leaves out, addressed from the collection
    // downwards: here the solo attribute of the input channels.
    ChannelSnapshots() { manager.addEntry(channels, inputPath, {"/INPUT_CHANNEL/@solo"}); }

    // The returned ValueTree refers to the live channel, so setting a property on it changes the
    // tree the manager captures and recalls.
    juce::ValueTree input(int index) const { return channels.getInputChannels()[index].getValueTree(); }

    // Declared before the manager, so the tree exists before the manager is built and outlives it.
    vt::ChannelsReader channels{vt::createDefaultChannelsTree(2, 1)};
    SnapshotManager manager{"input"};
};

} // namespace

// Checks the file format at two levels: the XML text as written, then the tree inside the Base64
// data. A change of either layout shows up against the fixtures.
TEST(SnapshotDocument, ACapturedDocumentMatchesItsFixture)
{
    vt::ChannelsReader channels{vt::createDefaultChannelsTree(1, 1)};
    auto channel = channels.getInputChannels()[0].getValueTree();
    // Both values differ from what the test expects to find by accident: the gain has to turn up
    // in the captured tree, while solo is set to show that it is left out even when true.
    channel.setProperty(in::gain_dB, -6.0, nullptr);
    channel.setProperty(solo, true, nullptr);

    SnapshotManager manager("input");
    manager.addEntry(channels, inputPath, {"/INPUT_CHANNEL/@solo"});
    const auto document = manager.createXml();

    // The whole file text: attribute order, type and version, and the data on one line.
    EXPECT_TRUE(test::matchesTextFixture(documentText(*document), "input_snapshot.xml"));

    ASSERT_EQ(document->getNumAttributes(), 3);
    EXPECT_EQ(document->getAttributeName(0), "type");
    EXPECT_EQ(document->getAttributeValue(0), "selvane-snapshot");
    EXPECT_EQ(document->getAttributeName(1), "version");
    EXPECT_EQ(document->getAttributeValue(1), "1");
    EXPECT_EQ(document->getAttributeName(2), "name");
    ASSERT_EQ(document->getNumChildElements(), 1);
    const auto data = document->getChildByName("data")->getAllSubText();
    // The allowed characters exclude line breaks and also the '.' of JUCE's own MemoryBlock
    // encoding. Loading depends on this, as a line break inside the data makes decoding fail.
    EXPECT_TRUE(data.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="))
        << data;

    // The tree inside: the registered path and type, the collection without "solo".
    const auto snapshot = decode(*document);
    EXPECT_TRUE(test::matchesXmlFixture(snapshot, "input_snapshot_tree.xml"));
    // Compares by content, which shows that the document and createSnapshotTree() carry the same
    // tree.
    EXPECT_TRUE(snapshot.isEquivalentTo(manager.createSnapshotTree()));
}

TEST_F(ChannelSnapshots, CaptureChangeRecallRestoresTheChangedValuesInPlace)
{
    // Set before the capture, so the recall has to bring back a stored value and cannot pass by
    // resetting the channel to its defaults.
    input(1).setProperty(in::gain_dB, -12.0, nullptr);
    const auto document = manager.createXml();
    const auto captured = test::fullText(channels.getValueTree());

    // ValueTree's == compares identity, not content, so this handle later proves that the recall
    // wrote into the same channel object.
    const auto first = input(0);
    // A handle to a tree nested deep in the channel, taken before the recall. Reading 0 dB through
    // it afterwards works only if the recall reached that depth and kept the band object too.
    auto band = channels.getInputChannels()[1].getEq().getBands()[3].getValueTree();
    input(0).setProperty(in::name, "Changed", nullptr);
    input(0).setProperty(in::mute, true, nullptr);
    input(1).setProperty(in::gain_dB, 3.0, nullptr);
    band.setProperty(ids::EQ_BAND::gain_dB, 9.0, nullptr);
    input(1).setProperty(solo, true, nullptr);

    ASSERT_TRUE(manager.loadXml(*document, std::nullopt));

    EXPECT_EQ(input(0)[in::name].toString(), "Channel");
    EXPECT_FALSE(static_cast<bool>(input(0)[in::mute]));
    EXPECT_EQ(static_cast<double>(input(1)[in::gain_dB]), -12.0);
    EXPECT_EQ(static_cast<double>(band[ids::EQ_BAND::gain_dB]), 0.0);
    EXPECT_TRUE(static_cast<bool>(input(1)[solo])) << "solo is not part of an input snapshot";
    EXPECT_EQ(input(0), first) << "the live channel trees stay the same objects";

    // Solo was changed after the capture and is not recalled. Once it is put back by hand, the
    // full text must equal the captured one, which rules out any other leftover difference.
    input(1).setProperty(solo, false, nullptr);
    EXPECT_EQ(test::fullText(channels.getValueTree()), captured);
}

// Runs a table of faulty documents in two groups. The first group fails while the data is being
// decoded, and listeners hear nothing; the second decodes to a snapshot tree that does not fit the
// registered entries, and listeners get one failed snapshot call.
TEST_F(ChannelSnapshots, EachRefusalIsLoggedAndLeavesTheLiveTreesAndListenersUntouched)
{
    const auto good = manager.createSnapshotTree();
    // Edits a deep copy, so the good snapshot stays intact for the cases that follow.
    const auto edited = [&](const std::function<void(juce::ValueTree&)>& edit)
    {
        auto copy = good.createCopy();
        edit(copy);
        return test::documentOf(copy);
    };
    const auto withData = [](const juce::String& base64) { return test::documentWithData(base64); };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto base64Of = [](const juce::MemoryBlock& bytes)
    { return juce::Base64::toBase64(bytes.getData(), bytes.getSize()); };

    struct Case
    {
        const char* label;
        std::unique_ptr<juce::XmlElement> document;
        // Texts that must each appear in an error line. The first one also decides which snapshot
        // name the listener call is expected to carry.
        std::vector<std::string> messages;
        bool reachesListeners; ///< refused after the data was read: listeners hear of it
    };
    std::vector<Case> cases;
    {
        auto document = manager.createXml();
        document->setTagName("snapshotfile");
        cases.push_back(
            {"root tag of another case", std::move(document), {"Invalid snapshot XML root."}, false});
    }
    {
        auto document = manager.createXml();
        document->getChildByName("data")->setTagName("Data");
        cases.push_back(
            {"no data element", std::move(document), {"No <data> element in snapshot XML."}, false});
    }
    {
        auto document = manager.createXml();
        auto* data = document->getChildByName("data");
        const auto text = data->getAllSubText();
        data->deleteAllChildElements();
        // The break falls after 8 characters, on a boundary of Base64's groups of four. The
        // remaining text is still well formed, so the line break alone causes the refusal.
        data->addTextElement(text.substring(0, 8) + "\n" + text.substring(8));
        cases.push_back({"a line break inside the data",
                         std::move(document),
                         {"Failed to decode base64 snapshot data in XML."},
                         false});
    }
    cases.push_back({"characters outside Base64",
                     withData("AAAA*AAA"),
                     {"Failed to decode base64 snapshot data in XML."},
                     false});
    // An empty text is valid Base64 for zero bytes. Decoding therefore succeeds, and the refusal
    // comes from reading the tree, at byte 0.
    cases.push_back({"no data",
                     withData(""),
                     {"Snapshot data refused: a text without its closing zero byte (at byte 0)",
                      "Invalid snapshot root element in XML."},
                     false});
    cases.push_back({"compressed data",
                     withData(Helpers::compressToBase64(good.toXmlString())),
                     {"Invalid snapshot root element in XML."},
                     false});
    // Type names are compared with their case: the manager's own root type is "snapshot".
    cases.push_back({"a tree of another type",
                     test::documentOf(juce::ValueTree("SNAPSHOT")),
                     {"Invalid snapshot root element in XML."},
                     false});
    {
        auto bytes = test::binaryOf(good);
        juce::MemoryOutputStream crafted;
        crafted.write(bytes.getData(), bytes.getSize());
        // JUCE writes a compressed integer as one size byte followed by the value bytes. This
        // value needs four of them, which gives the 5 surplus bytes in the expected message.
        crafted.writeCompressedInt(0x7fffffff);
        cases.push_back(
            {"bytes after the tree",
             withData(base64Of(crafted.getMemoryBlock())),
             {"Snapshot data refused: 5 bytes follow the tree", "Invalid snapshot root element in XML."},
             false});
    }
    // The type name with its closing zero takes 9 bytes, and the count takes a size byte and four
    // value bytes, so reading stops at byte 14 with 0 bytes left for 2147483647 properties. The
    // length is passed explicitly because the literal contains a zero byte.
    cases.push_back({"a count the bytes cannot hold",
                     withData(base64Of(juce::MemoryBlock("snapshot\0\x04\xff\xff\xff\x7f", 14))),
                     {"Snapshot data refused: a tree of 2147483647 properties in 0 bytes (at byte 14)",
                      "Invalid snapshot root element in XML."},
                     false});
    // The path leads through the first entry and its collection to the second channel, so the
    // search for such numbers has to cover the depth of the tree and not just the entry itself.
    cases.push_back(
        {"a number that is not finite",
         edited([&](juce::ValueTree& s)
                { s.getChild(0).getChild(0).getChild(1).setProperty(in::gain_dB, nan, nullptr); }),
         {"Snapshot data refused: 1 numbers that are not finite", "Invalid snapshot root element in XML."},
         false});
    // From here on the data decodes to a valid snapshot tree and the check against the registered
    // entries refuses it, so listeners are told.
    cases.push_back({"no name",
                     edited([](juce::ValueTree& s) { s.removeProperty("name", nullptr); }),
                     {"Snapshot is missing 'name' property."},
                     true});
    // The entry is copied before it is appended because a ValueTree can have only one parent. The
    // message gives the snapshot's count first and the registered count second.
    cases.push_back({"one entry too many",
                     edited([](juce::ValueTree& s) { s.appendChild(s.getChild(0).createCopy(), nullptr); }),
                     {"Snapshot entry count mismatch: 2 vs 1"},
                     true});
    // One message covers both ways an entry can be malformed. Here the child count of 1 is correct
    // and the missing type is the fault; in the next case it is the other way round.
    cases.push_back({"an entry without type",
                     edited([](juce::ValueTree& s) { s.getChild(0).removeProperty("type", nullptr); }),
                     {"Snapshot entry 0 is malformed: missing 'type' or has 1 children"},
                     true});
    cases.push_back(
        {"an entry with two children",
         edited([](juce::ValueTree& s) { s.getChild(0).appendChild(juce::ValueTree("X"), nullptr); }),
         {"Snapshot entry 0 is malformed: missing 'type' or has 2 children"},
         true});
    cases.push_back(
        {"another path",
         edited([](juce::ValueTree& s) { s.getChild(0).setProperty("path", outputPath, nullptr); }),
         {"Snapshot path mismatch at index 0: expected '/CHANNELS/INDEXED_COLLECTION#INPUT_CHANNELS', "
          "got '/CHANNELS/INDEXED_COLLECTION#OUTPUT_CHANNELS'"},
         true});
    cases.push_back(
        {"another type",
         edited([](juce::ValueTree& s) { s.getChild(0).setProperty("type", "UUID_COLLECTION", nullptr); }),
         {"Snapshot entry type mismatch at index 0: expected INDEXED_COLLECTION, got UUID_COLLECTION"},
         true});
    // Path and type of the entry still match. Only the id of the collection inside differs, so
    // this case reaches the comparison of the data itself.
    cases.push_back({"data of another collection",
                     edited([](juce::ValueTree& s)
                            { s.getChild(0).getChild(0).setProperty("id", "OUTPUT_CHANNELS", nullptr); }),
                     {"Snapshot data mismatch at index 0: expected INDEXED_COLLECTION#INPUT_CHANNELS, got "
                      "INDEXED_COLLECTION#OUTPUT_CHANNELS"},
                     true});

    std::vector<std::string> calls;
    Recorder recorder(calls);
    manager.addListener(&recorder);
    for (auto& c : cases)
    {
        // Moves the live gain away from the captured value. Without this, a snapshot applied by
        // mistake would leave the text unchanged and go unnoticed.
        input(0).setProperty(in::gain_dB, -20.0, nullptr);
        const auto before = test::fullText(channels.getValueTree());
        calls.clear();
        // Created anew for each case, so that a message logged for an earlier case cannot satisfy
        // this one.
        const test::LogSince log;

        EXPECT_FALSE(manager.loadXml(*c.document, std::nullopt)) << c.label;

        const auto logged = log.text();
        for (const auto& message : c.messages)
            EXPECT_TRUE(test::hasErrorLineWith(logged, message)) << c.label << ": " << message << "\n"
                                                                 << logged;
        EXPECT_EQ(test::fullText(channels.getValueTree()), before) << c.label;
        // A refused snapshot that reaches listeners produces exactly one call and no entry calls.
        // Its name is empty when the name property is what is missing, otherwise "input".
        const auto expectedCalls =
            c.reachesListeners
                ? std::vector<std::string>{std::string("recorder snapshot '") +
                                           (c.messages[0] == "Snapshot is missing 'name' property."
                                                ? ""
                                                : "input") +
                                           "' snapshot failed"}
                : std::vector<std::string>{};
        EXPECT_EQ(calls, expectedCalls) << c.label;
    }
    // The recorder is a local while the manager belongs to the fixture and lives longer, so it
    // must be unregistered before it goes out of scope.
    manager.removeListener(&recorder);
}

// Damages the binary data in four ways, 250 rounds each: one byte overwritten, the end cut off,
// bits flipped, or bytes inserted. Both outcomes are accepted, but a refusal must not have changed
// anything.
TEST_F(ChannelSnapshots, DamagedCopiesOfRealSnapshotDataAreRefusedWholeOrApplied)
{
    // A refused copy leaves the trees exactly as they were; the sanitizer build watches every
    // read of the copies that are let through.
    const auto original = test::binaryOf(manager.createSnapshotTree());
    // The fixed seed makes a failing round reproducible by its number.
    juce::Random random(20240601);
    int refused = 0;
    for (int round = 0; round < 1000; ++round)
    {
        juce::MemoryBlock copy(original);
        auto* bytes = static_cast<std::uint8_t*>(copy.getData());
        const auto size = static_cast<int>(copy.getSize());
        switch (round % 4)
        {
        case 0:
            // The new value may equal the old one, which leaves the copy undamaged. That is fine,
            // as a load that succeeds passes too.
            bytes[random.nextInt(size)] = static_cast<std::uint8_t>(random.nextInt(256));
            break;
        case 1:
            // nextInt(size) gives 0 to size - 1, so at least one byte is cut off and the copy may
            // end up empty.
            copy.setSize(static_cast<std::size_t>(random.nextInt(size)));
            break;
        case 2:
            for (int i = 0; i < 4; ++i)
                bytes[random.nextInt(size)] ^= static_cast<std::uint8_t>(1 << random.nextInt(8));
            break;
        default:
        {
            const std::uint8_t inserted[] = {0x84, 0xff, 0xff, 0xff, 0x7f};
            // The insertion point lies before an existing byte, so these bytes shift the rest of
            // the data instead of just trailing it.
            copy.insert(inserted, sizeof(inserted), static_cast<std::size_t>(random.nextInt(size)));
            break;
        }
        }

        // Taken again in each round, because an earlier round that was let through may have
        // changed the live tree. A deep copy is needed, as a plain ValueTree would follow those
        // changes.
        const auto before = channels.getValueTree().createCopy();
        const auto document = test::documentWithData(juce::Base64::toBase64(copy.getData(), copy.getSize()));
        if (!manager.loadXml(*document, std::nullopt))
        {
            ++refused;
            ASSERT_TRUE(channels.getValueTree().isEquivalentTo(before)) << "round " << round;
        }
    }
    // Guards against a loop that proves nothing because no copy was ever refused.
    EXPECT_GT(refused, 0);
}

TEST(SnapshotRecall, APathThatNoLongerResolvesIsRefused)
{
    vt::ChannelsReader channels{vt::createDefaultChannelsTree(1, 1)};
    SnapshotManager manager("input");
    manager.addEntry(channels, inputPath);
    const auto document = manager.createXml();

    // Captured from a tree without the collection, the entry is left out.
    vt::ReaderBase bare(juce::ValueTree(vt::types::CHANNELS));
    SnapshotManager other("input");
    other.addEntry(bare, inputPath);
    // Capturing does not fail when a path leads nowhere. It yields a snapshot without that entry,
    // which the same manager then refuses to load.
    EXPECT_EQ(other.createSnapshotTree().getNumChildren(), 0);

    const test::LogSince log;
    // The two loads fail for different reasons. The first document has one entry, as many as are
    // registered, and is stopped by the path that does not resolve; the second was captured empty
    // and gives the count mismatch 0 vs 1.
    EXPECT_FALSE(other.loadXml(*document, std::nullopt));
    EXPECT_FALSE(other.loadXml(*other.createXml(), std::nullopt));
    EXPECT_TRUE(test::hasErrorLine(log.text(),
                                   "Failed to resolve path '/CHANNELS/INDEXED_COLLECTION#INPUT_CHANNELS' "
                                   "for subtree index 0"))
        << log.text();
    EXPECT_TRUE(test::hasErrorLine(log.text(), "Snapshot entry count mismatch: 0 vs 1")) << log.text();
    // A recall does not create the missing collection in the live tree.
    EXPECT_EQ(bare.getValueTree().getNumChildren(), 0);
}

// The first entry is good and the second is not. The gain staying at 5 shows that the entries are
// checked as a whole before the first one is applied, and the absence of entry calls confirms it.
TEST(SnapshotRecall, AFaultInALaterEntryAppliesNotEvenTheFirst)
{
    vt::ChannelsReader channels{vt::createDefaultChannelsTree(1, 1)};
    SnapshotManager manager("session");
    manager.addEntry(channels, inputPath);
    manager.addEntry(channels, outputPath);
    auto snapshot = manager.createSnapshotTree();
    snapshot.getChild(1).setProperty("type", "VENUE", nullptr);

    auto channel = channels.getInputChannels()[0].getValueTree();
    channel.setProperty(in::gain_dB, 5.0, nullptr);
    std::vector<std::string> calls;
    Recorder recorder(calls);
    manager.addListener(&recorder);

    const test::LogSince log;
    EXPECT_FALSE(manager.loadXml(*test::documentOf(snapshot), std::nullopt));
    EXPECT_TRUE(test::hasErrorLine(
        log.text(), "Snapshot entry type mismatch at index 1: expected INDEXED_COLLECTION, got VENUE"));
    EXPECT_EQ(static_cast<double>(channel[in::gain_dB]), 5.0);
    EXPECT_EQ(calls, std::vector<std::string>{"recorder snapshot 'session' snapshot failed"});
    manager.removeListener(&recorder);
}

// Listeners are called entry by entry in order of registration, then once for the whole snapshot.
// The test also covers a listener added twice and one removed during a notification.
TEST(SnapshotRecall, ListenersHearEachEntryThenTheSnapshotInTheOrderTheyCame)
{
    vt::ChannelsReader channels{vt::createDefaultChannelsTree(1, 1)};
    SnapshotManager manager("session");
    manager.addReaderEntry(channels, inputPath);
    manager.addReaderEntry(channels, outputPath);
    const auto document = manager.createXml();

    std::vector<std::string> calls;
    Recorder first(calls, "first");
    Recorder second(calls, "second");
    Recorder third(calls, "third");
    manager.addListener(&first);
    manager.addListener(&second);
    manager.addListener(&third);
    manager.addListener(&first); // once only
    // Removes the second listener while the manager is going through its list. The second must
    // then be skipped although its turn comes next, and the third must still be reached.
    first.onSnapshot = [&] { manager.removeListener(&second); };

    ASSERT_TRUE(manager.loadXml(*document, std::nullopt));
    const std::vector<std::string> expected{
        "first entry CHANNELS " + inputPath.toStdString() + " INDEXED_COLLECTION ok",
        "second entry CHANNELS " + inputPath.toStdString() + " INDEXED_COLLECTION ok",
        "third entry CHANNELS " + inputPath.toStdString() + " INDEXED_COLLECTION ok",
        "first entry CHANNELS " + outputPath.toStdString() + " INDEXED_COLLECTION ok",
        "second entry CHANNELS " + outputPath.toStdString() + " INDEXED_COLLECTION ok",
        "third entry CHANNELS " + outputPath.toStdString() + " INDEXED_COLLECTION ok",
        "first snapshot 'session' snapshot ok",
        "third snapshot 'session' snapshot ok", // second was removed by first
    };
    EXPECT_EQ(calls, expected);
    // The second recorder was already removed by the hook, so just these two remain.
    manager.removeListener(&first);
    manager.removeListener(&third);
}

// A failed precondition ends the process, so the constructor runs in a child process and the test
// inspects how that ended and what it logged.
TEST(SnapshotManagerName, AnInvalidNameIsAContractFailure)
{
    const auto result = test::runInChildProcess([] { SnapshotManager manager("a/b"); });
    EXPECT_TRUE(result.signalled) << result.output;
    EXPECT_GE(result.findLine("GSL: Precondition failure IN "), 0) << result.log;
    // The expected line quotes the checked expression as written in the source, so renaming the
    // function or its parameter breaks this test.
    EXPECT_GE(result.findLine("FAILED EXPRESSION: Helpers::isValidFileName (name) "), 0) << result.log;
}

namespace
{

/** An immersive-section manager on a hand-driven clock, over two sources. */
class SourceSnapshots : public ::testing::Test
{
protected:
    SourceSnapshots()
    {
        manager.addEntry(immersive, sourcesPath);
        a.setPosition({0.0f, 0.0f, 0.0f}, nullptr);
        a.setSize(1.0f, nullptr);
        b.setPosition({1.0f, 2.0f, 3.0f}, nullptr);
    }

    // Seconds count from the fixed start, not from the previous call: at(0.5) followed by at(2.0)
    // stands at 2 seconds.
    void at(double seconds) { nowMs = startMs + juce::roundToInt(seconds * 1000.0); }
    void tickAt(double seconds)
    {
        at(seconds);
        // Calls the timer callback directly, so a tick happens at exactly the chosen time and
        // needs no running message loop.
        manager.getTransitions().timerCallback();
    }
    // Transitions are looked up by the source's uuid. A source without that property yields an
    // empty string.
    juce::String key(const vt::immersive::SourceReader& source) const
    {
        return source.getValueTree()[ids::_special::uuid].toString();
    }
    static double read(const vt::immersive::SourceReader& source, const juce::Identifier& property)
    {
        return static_cast<double>(source.getValueTree()[property]);
    }

    static constexpr juce::int64 startMs = 1'700'000'000'000;
    juce::int64 nowMs = startMs;
    // The order of these members matters: sources is made from immersive, and both readers are
    // made from sources. The time value above must likewise exist before the manager that reads
    // it.
    vt::ImmersiveReader immersive;
    vt::immersive::SourcesReader sources = immersive.getSources();
    vt::immersive::SourceReader a = sources.addSource();
    vt::immersive::SourceReader b = sources.addSource();
    // The clock function reads nowMs afresh on each call, so changing that member is enough to
    // move the manager's time.
    SnapshotManager manager{"immersive", [this] { return juce::Time(nowMs); }};
};

} // namespace

TEST_F(SourceSnapshots, PositionsAndSizesGlideOnRecallWhileOtherPropertiesChangeAtOnce)
{
    a.setName("A", nullptr);
    const auto document = manager.createXml();
    // A deep copy, because the source itself is about to be removed and the recalled one must be
    // compared with its stored content.
    const auto storedB = b.getValueTree().createCopy();

    a.setX(10.0f, nullptr);
    a.setSize(3.0f, nullptr);
    a.setName("moved", nullptr);
    sources.removeAt(1);          // b is gone from the show
    auto c = sources.addSource(); // and c was added

    ASSERT_TRUE(manager.loadXml(*document, 2.0));
    EXPECT_EQ(a.getValueTree()[src::name].toString(), "A") << "at once";
    // Loading sets up the glide but does not move the value. It keeps its live value until the
    // first tick.
    EXPECT_EQ(read(a, src::x), 10.0) << "x glides from its live value";
    EXPECT_EQ(read(a, src::size), 3.0);
    ASSERT_EQ(sources.size(), 2);
    EXPECT_TRUE(sources[1].getValueTree().isEquivalentTo(storedB))
        << "a stored source comes back whole, at once";
    EXPECT_FALSE(c.getValueTree().getParent().isValid()) << "a source the snapshot lacks is removed";

    const auto transition = manager.getTransitions().getTransition(key(a));
    ASSERT_TRUE(transition.has_value());
    EXPECT_EQ(transition->duration, 2.0);
    // Only x and size differ from the stored values. The unchanged y and z get no glide, which
    // leaves two.
    EXPECT_EQ(transition->glides.size(), 2u);
    EXPECT_EQ(transition->tree, a.getValueTree());

    tickAt(0.5);
    // Glides are linear: after 0.5 of 2 seconds a quarter of the way is done, so x goes from 10 to
    // 7.5 on its way to 0, and size from 3 to 2.5 on its way to 1.
    EXPECT_EQ(read(a, src::x), 7.5);
    EXPECT_EQ(read(a, src::size), 2.5);
    tickAt(2.0);
    EXPECT_EQ(read(a, src::x), 0.0);
    EXPECT_EQ(read(a, src::size), 1.0);
    // A transition is dropped once its duration has passed.
    EXPECT_EQ(manager.getTransitions().getNumTransitions(), 0u);
}

TEST_F(SourceSnapshots, AChangeFromElsewhereStopsOnlyThatPropertysGlide)
{
    const auto document = manager.createXml();
    a.setPosition({4.0f, 4.0f, 0.0f}, nullptr);

    ASSERT_TRUE(manager.loadXml(*document, 2.0));
    tickAt(0.5);
    // A quarter of the way from 4 to 0. The value set from outside next differs from what the
    // glide would write, which ends the glide for y while x carries on to its stored 0.
    EXPECT_EQ(read(a, src::y), 3.0);
    a.setY(9.0f, nullptr);
    tickAt(2.0);
    EXPECT_EQ(read(a, src::x), 0.0);
    EXPECT_EQ(read(a, src::y), 9.0);
}

// A duration of 0 still goes through a transition. The value stays put during the load and arrives
// with a tick, even if the clock has not moved in between.
TEST_F(SourceSnapshots, WithoutATransitionTimeTheValuesLandOnTheNextTick)
{
    const auto document = manager.createXml();
    a.setX(4.0f, nullptr);

    ASSERT_TRUE(manager.loadXml(*document, 0.0));
    EXPECT_EQ(read(a, src::x), 4.0) << "not at once";
    tickAt(0.0);
    EXPECT_EQ(read(a, src::x), 0.0);
    EXPECT_FALSE(manager.getTransitions().hasTransition(key(a)));
}

TEST_F(SourceSnapshots, AnUnchangedSourceStopsAGlideStillRunningForIt)
{
    const auto document = manager.createXml();
    // Starts a glide of x from 0 to 50 over 10 seconds by hand. The live x is still 0, equal to
    // the stored value, so the recall finds nothing to change on this source.
    manager.getTransitions().startTransition(
        key(a), {a.getValueTree(), manager.getTransitions().now(), 10.0, {{src::x, 0.0f, 50.0f}}});

    ASSERT_TRUE(manager.loadXml(*document, 1.0));
    const auto transition = manager.getTransitions().getTransition(key(a));
    ASSERT_TRUE(transition.has_value());
    // An unchanged source still gets a transition, one without glides, and this replaces the
    // running one. Otherwise the old glide would carry x away from the recalled value.
    EXPECT_TRUE(transition->glides.empty());
    tickAt(5.0);
    // The replaced glide would have brought x to 25 by now, half of its 10 seconds.
    EXPECT_EQ(read(a, src::x), 0.0);
    EXPECT_EQ(manager.getTransitions().getNumTransitions(), 0u);
}

// The caller's time is used when there is one, then the document's attribute, then 0. A time that
// is not finite counts as 0 and is logged, while text that is no number gives 0 without an error.
TEST_F(SourceSnapshots, TheCallersTransitionTimeWinsOverTheDocumentsOwn)
{
    struct Case
    {
        const char* label;
        // Optional because a caller's 0 is a real choice that overrides the document, unlike no
        // value at all.
        std::optional<double> callerTime;
        const char* documentTime; ///< null: no attribute
        double duration;
        const char* error; ///< null: none expected
    };
    const Case cases[]{
        {"neither", std::nullopt, nullptr, 0.0, nullptr},
        {"the document's", std::nullopt, "2.5", 2.5, nullptr},
        {"the caller's 0 over the document's 5", 0.0, "5", 0.0, nullptr},
        {"the caller's over the document's", 1.5, "2.5", 1.5, nullptr},
        {"a document time that is no number", std::nullopt, "soon", 0.0, nullptr},
        {"a document time that is not finite", std::nullopt, "inf", 0.0,
         "Snapshot transition time inf is not a finite number; taken as 0 s"},
        {"a caller's time that is not finite", std::numeric_limits<double>::quiet_NaN(), nullptr, 0.0,
         "Snapshot transition time nan is not a finite number; taken as 0 s"},
    };
    for (const auto& c : cases)
    {
        auto document = manager.createXml();
        if (c.documentTime != nullptr)
            document->setAttribute("transitionTime_s", c.documentTime);
        const test::LogSince log;
        ASSERT_TRUE(manager.loadXml(*document, c.callerTime)) << c.label;
        // Nothing was changed on the source, yet a transition exists after the load, so its
        // duration can be read without moving any value.
        const auto transition = manager.getTransitions().getTransition(key(a));
        ASSERT_TRUE(transition.has_value()) << c.label;
        EXPECT_EQ(transition->duration, c.duration) << c.label;
        if (c.error != nullptr)
            EXPECT_TRUE(test::hasErrorLine(log.text(), c.error)) << c.label << "\n" << log.text();
        else
            EXPECT_FALSE(log.contains("ERROR")) << c.label << "\n" << log.text();
        // Clears both sources, so the next case cannot pass by finding the transition this one
        // left behind.
        manager.getTransitions().cancelTransition(key(a));
        manager.getTransitions().cancelTransition(key(b));
    }
}

TEST_F(SourceSnapshots, AStoredPositionOutsideTheFloatRangeIsNotRecalled)
{
    auto snapshot = manager.createSnapshotTree();
    auto stored = snapshot.getChild(0).getChild(0).getChild(0);
    // Finite as a double, so it passes the check that refuses a whole snapshot, but far beyond the
    // largest float of about 3.4e38. Only this property is skipped; y is still recalled.
    stored.setProperty(src::x, 1.0e300, nullptr);
    stored.setProperty(src::y, 5.0, nullptr);

    const test::LogSince log;
    ASSERT_TRUE(manager.loadXml(*test::documentOf(snapshot), 0.0));
    tickAt(0.0);
    EXPECT_EQ(read(a, src::x), 0.0);
    EXPECT_EQ(read(a, src::y), 5.0);
    EXPECT_TRUE(log.contains("x of source " + key(a).toStdString() + " is no number within range; kept at"))
        << log.text();
}

namespace
{
/** Throws when the property is set on the tree it follows. */
class ThrowingListener : public juce::ValueTree::Listener
{
public:
    ThrowingListener(juce::ValueTree treeToFollow, juce::Identifier propertyToRefuse)
        : tree(std::move(treeToFollow))
        , property(std::move(propertyToRefuse))
    {
        // JUCE ties a listener to the particular ValueTree object it was added to, so the tree is
        // kept as a member for as long as the listener is to be called.
        tree.addListener(this);
    }
    ~ThrowingListener() override { tree.removeListener(this); }

    // JUCE calls this synchronously from setProperty, so the exception travels into the code that
    // is applying the snapshot. The tree argument is ignored: the same property changed in a child
    // tree throws as well.
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& changed) override
    {
        if (changed == property)
            throw std::runtime_error("refused");
    }

private:
    juce::ValueTree tree;
    juce::Identifier property;
};
} // namespace

// A failure while applying is handled differently from one found while checking: the failing entry
// is reported, the following ones are still applied, and the load as a whole returns false.
TEST(SnapshotRecall, AnEntryThatThrowsFailsAloneAndLaterEntriesAreStillApplied)
{
    vt::ChannelsReader channels{vt::createDefaultChannelsTree(1, 1)};
    auto input = channels.getInputChannels()[0].getValueTree();
    auto output = channels.getOutputChannels()[0].getValueTree();
    SnapshotManager manager("session");
    manager.addEntry(channels, inputPath);
    manager.addEntry(channels, outputPath);
    const auto document = manager.createXml();

    input.setProperty(in::gain_dB, 4.0, nullptr);
    input.setProperty(in::name, "Kept", nullptr);
    output.setProperty(ids::OUTPUT_CHANNEL::gain_dB, 4.0, nullptr);
    std::vector<std::string> calls;
    Recorder recorder(calls);
    manager.addListener(&recorder);
    // Created after the gain was set above, as that call would otherwise throw in the test itself.
    const ThrowingListener refusing(input, in::gain_dB);

    const test::LogSince log;
    EXPECT_FALSE(manager.loadXml(*document, std::nullopt));
    // The log says "Unknown error" and not the text carried by the exception.
    EXPECT_TRUE(test::hasErrorLine(log.text(), "Failed to apply snapshot data at index 0: Unknown error"))
        << log.text();
    // The output gain was captured at its default of -96 and then set to 4, so this value can only
    // come from the recall.
    EXPECT_EQ(static_cast<double>(output[ids::OUTPUT_CHANNEL::gain_dB]), -96.0)
        << "the next entry is applied";
    const std::vector<std::string> expected{
        "recorder entry CHANNELS " + inputPath.toStdString() + " INDEXED_COLLECTION failed",
        "recorder entry CHANNELS " + outputPath.toStdString() + " INDEXED_COLLECTION ok",
        "recorder snapshot 'session' snapshot failed",
    };
    EXPECT_EQ(calls, expected);
    manager.removeListener(&recorder);
}

TEST_F(SourceSnapshots, ASourceWithoutAUuidTakesItsStoredPositionAtOnce)
{
    // Transitions are found by uuid: without one, a glide could be replaced by another
    // uuid-less source's and its values lost.
    a.getValueTree().removeProperty(ids::_special::uuid, nullptr);
    // Captured after the uuid was removed, so the stored source has none either.
    const auto document = manager.createXml();
    a.setX(6.0f, nullptr);

    ASSERT_TRUE(manager.loadXml(*document, 2.0));
    // No tick has run and 2 seconds were asked for, so the value must have been written directly
    // during the load.
    EXPECT_EQ(read(a, src::x), 0.0);
    EXPECT_FALSE(manager.getTransitions().hasTransition({}));
}

// Uses the stages of a load one at a time. decodeXml returns an invalid tree and adds to the fault
// list on failure, and checkSnapshot returns a text when the snapshot does not fit; neither writes
// an error to the log, so a caller can test a document beforehand.
TEST(SnapshotManagerSteps, DecodeAndCheckTellWhatLoadXmlWouldRefuseWithoutChangingOrLoggingAnything)
{
    vt::ChannelsReader channels{vt::createDefaultChannelsTree(2, 1)};
    SnapshotManager manager("steps");
    manager.addEntry(channels, inputPath);
    channels.getInputChannels()[1].setGain(-9.0f, nullptr);
    const auto document = manager.createXml();
    // Sets the gain back after the capture, so the stored -9 differs from the live value and the
    // final apply has something to show.
    channels.getInputChannels()[1].setGain(0.0f, nullptr);
    const auto before = test::fullText(channels.getValueTree());

    const test::LogSince log;
    juce::StringArray faults;
    EXPECT_FALSE(manager.decodeXml(*test::documentWithData("!!"), faults).isValid());
    EXPECT_EQ(faults, juce::StringArray("Failed to decode base64 snapshot data in XML."));

    faults.clear();
    const auto snapshot = manager.decodeXml(*document, faults);
    ASSERT_TRUE(snapshot.isValid());
    EXPECT_TRUE(faults.isEmpty());
    EXPECT_FALSE(manager.checkSnapshot(snapshot).has_value());

    // Has another path registered for the same tree, so a snapshot that suits the first manager is
    // a mismatch here.
    SnapshotManager other("other");
    other.addEntry(channels, outputPath);
    EXPECT_EQ(other.checkSnapshot(snapshot).value_or(""),
              "Snapshot path mismatch at index 0: expected '" + outputPath + "', got '" + inputPath + "'");
    EXPECT_EQ(test::fullText(channels.getValueTree()), before);
    EXPECT_FALSE(log.contains("ERROR")) << log.text();

    // Takes the tree that decodeXml returned. Channel values do not glide, so the stored gain is
    // there without a tick.
    EXPECT_TRUE(manager.applySnapshotTree(snapshot, 0.0));
    EXPECT_EQ(channels.getInputChannels()[1].getGain(), -9.0f);
}
