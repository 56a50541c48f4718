// Damaged, truncated and hostile show files: each is refused whole with an ERROR line, the show
// stays as it was, and nothing crashes.

#include "show/local/LocalShow.h"
#include "show/support/ShowTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace selvane;

namespace
{

/** The session snapshot of a new show with 4 input and 2 output channels, as a tree. */
juce::ValueTree sessionTreeOfASmallShow()
{
    // The show ends with this function, but the returned tree is reference-counted and stays
    // valid.
    test::TestShow show;
    // Small counts keep the data short, and they differ from the default of 128 inputs, so a test
    // can tell whether a file was really loaded.
    show.getShowReader().setNumInputChannels(4, nullptr);
    show.getShowReader().setNumOutputChannels(2, nullptr);
    return show.createSessionSnapshotManager()->createSnapshotTree();
}

juce::String base64Of(const juce::ValueTree& tree)
{
    // Produces the form a snapshot's data element holds: the tree in JUCE's binary format, then as
    // Base64.
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return juce::Base64::toBase64(out.getData(), out.getDataSize());
}

/** A show file text with the counts and a session snapshot whose data is `base64`. */
juce::String showFileText(const juce::String& base64, int inputs = 4, int outputs = 2)
{
    // The counts in the root are given separately from the data, so a case can make the two
    // disagree. The defaults of 4 and 2 match sessionTreeOfASmallShow().
    return R"(<?xml version="1.0" encoding="UTF-8"?><SelvaneOrvikShow treeVersion="3" name="Bad" numInputChannels=")" +
           juce::String(inputs) + R"(" numOutputChannels=")" + juce::String(outputs) +
           R"("><snapshotFile type="selvane-snapshot" version="1" name="session_snapshot"><data>)" + base64 +
           "</data></snapshotFile></SelvaneOrvikShow>";
}

/** The entry's data of the path ("/CHANNELS" ...) in a session snapshot tree. */
juce::ValueTree dataOf(juce::ValueTree snapshot, const juce::String& path)
{
    // The entry is found by its "path" property and its first child is the data. The result is a
    // handle, so editing it changes the snapshot that was passed in.
    return snapshot.getChildWithProperty("path", path).getChild(0);
}

juce::ValueTree collectionOf(const juce::ValueTree& parent, const juce::String& id)
{
    // Searches direct children only, by their id property and not by their type, since several
    // collections can share a type.
    return parent.getChildWithProperty(ids::_special::id, id);
}

// One damaged file: how to build its text and what the log has to say about it.
struct Case
{
    const char* label;
    // A function and not a finished text, so each case is only built when its turn comes.
    std::function<juce::String()> text; ///< the file's text
    const char* logged;                 ///< part of the ERROR line that explains the refusal
    bool textOnly = false;              ///< refused as text, before any parsing
};

/** A session snapshot changed by `change`. */
std::function<juce::String()> changedSession(std::function<void(juce::ValueTree&)> change, int inputs = 4,
                                             int outputs = 2)
{
    // The change is moved into the returned function, which outlives this call. Each run builds a
    // new snapshot, so the damage of one case never reaches another.
    return [change = std::move(change), inputs, outputs]
    {
        auto snapshot = sessionTreeOfASmallShow();
        change(snapshot);
        return showFileText(base64Of(snapshot), inputs, outputs);
    };
}

std::vector<Case> damagedFiles()
{
    // The intact text, shared by value with the case that cuts it in half; a reference would
    // dangle once this function has returned.
    const auto valid = [] { return showFileText(base64Of(sessionTreeOfASmallShow())); };
    // The cases go from the outside in: text that is no proper XML, wrong attributes in the root,
    // data that cannot be decoded, and finally trees that decode well but have the wrong
    // structure.
    return {
        {"no XML", [] { return juce::String("just some text"); }, "no XML element"},
        {"truncated", [valid] { return valid().substring(0, valid().length() / 2); }, "Show file"},
        {"another root tag", [] { return juce::String("<SomeOtherShow name=\"x\"/>"); },
         "Invalid show file: missing correct root tag"},
        {"input count above 512",
         [] { return juce::String(R"(<SelvaneOrvikShow numInputChannels="513"/>)"); },
         "\"numInputChannels\" is \"513\", not a channel count from 0 to 512"},
        {"negative output count",
         [] { return juce::String(R"(<SelvaneOrvikShow numOutputChannels="-1"/>)"); },
         "\"numOutputChannels\" is \"-1\""},
        {"count beyond int",
         [] { return juce::String(R"(<SelvaneOrvikShow numInputChannels="99999999999999999999"/>)"); },
         "not a channel count"},
        {"a document type declaration",
         [] { return juce::String(R"(<!DOCTYPE r [<!ENTITY e "x">]><SelvaneOrvikShow name="&e;"/>)"); },
         "document type declaration", true},
        {"deep nesting",
         []
         {
             // Builds 100000 nested elements. The tags are balanced, so only the depth can be the
             // reason for the refusal.
             return "<SelvaneOrvikShow>" + juce::String::repeatedString("<a>", 100000) +
                    juce::String::repeatedString("</a>", 100000) + "</SelvaneOrvikShow>";
         },
         "nest deeper", true},
        {"not UTF-8",
         [] { return juce::String("<SelvaneOrvikShow name=\"") + juce::String::charToString(0xFFFE); },
         "Show file", true},
        {"data that is no Base64", [] { return showFileText("!!! not base64 !!!"); }, "base64"},
        {"data that is no tree",
         [] { return showFileText(juce::Base64::toBase64("\xff\xff\xff\xff\x7f", 5)); },
         "Snapshot data refused"},
        {"no data element",
         []
         {
             return juce::String(
                 R"(<SelvaneOrvikShow><snapshotFile type="selvane-snapshot" version="1"/></SelvaneOrvikShow>)");
         },
         "No <data> element"},
        {"a number that is not finite",
         changedSession(
             [](juce::ValueTree& s)
             { dataOf(s, "/VENUE").setProperty("name", std::numeric_limits<double>::quiet_NaN(), nullptr); }),
         "not finite"},
        {"entries in another order",
         changedSession(
             [](juce::ValueTree& s)
             {
                 auto venue = s.getChild(1);
                 // A tree can have only one parent, so the entry has to be taken out before it is
                 // put back at the front. The number of entries stays the same and only the order
                 // is wrong.
                 s.removeChild(venue, nullptr);
                 s.addChild(venue, 0, nullptr);
             }),
         "Snapshot path mismatch"},
        {"an entry missing", changedSession([](juce::ValueTree& s) { s.removeChild(3, nullptr); }),
         "Snapshot entry count mismatch"},
        {"fewer input channels than the root says",
         changedSession([](juce::ValueTree& s)
                        { collectionOf(dataOf(s, "/CHANNELS"), "INPUT_CHANNELS").removeChild(0, nullptr); }),
         "it holds 3 input channels where the show has 4"},
        {"more output channels in the root than in the snapshot",
         changedSession([](juce::ValueTree&) {}, 4, 3), "it holds 2 output channels where the show has 3"},
        {"no output channel collection",
         changedSession(
             [](juce::ValueTree& s)
             {
                 auto channels = dataOf(s, "/CHANNELS");
                 // Removes the whole collection and not just its channels, so the reason has to
                 // name a missing collection instead of a wrong count.
                 channels.removeChild(collectionOf(channels, "OUTPUT_CHANNELS"), nullptr);
             }),
         "it holds no output channel collection"},
        {"an output channel among the inputs",
         changedSession(
             [](juce::ValueTree& s)
             {
                 auto channels = dataOf(s, "/CHANNELS");
                 auto inputs = collectionOf(channels, "INPUT_CHANNELS");
                 // One input is taken out and a copy of an output put in, so there are still 4
                 // children. A check of the count alone would pass; the type of each child has to
                 // be looked at.
                 inputs.removeChild(3, nullptr);
                 inputs.appendChild(collectionOf(channels, "OUTPUT_CHANNELS").getChild(0).createCopy(),
                                    nullptr);
             }),
         "its input channels include a OUTPUT_CHANNEL"},
        {"an output channel without its direct inputs",
         changedSession(
             [](juce::ValueTree& s)
             {
                 auto output = collectionOf(dataOf(s, "/CHANNELS"), "OUTPUT_CHANNELS").getChild(1);
                 // Only the second output is damaged, so looking at the first channel is not
                 // enough to find the fault.
                 output.removeChild(collectionOf(output, "DIRECT_INPUTS"), nullptr);
             }),
         "lacks its UUID_COLLECTION \"DIRECT_INPUTS\""},
        {"an input channel without its equaliser",
         changedSession(
             [](juce::ValueTree& s)
             {
                 auto input = collectionOf(dataOf(s, "/CHANNELS"), "INPUT_CHANNELS").getChild(0);
                 // Takes away the parent node, while the expected message names the EQ_BANDS
                 // collection that was lost with it.
                 input.removeChild(input.getChildWithName("EQ"), nullptr);
             }),
         "lacks its INDEXED_COLLECTION \"EQ_BANDS\""},
        {"a venue layer without points",
         changedSession(
             [](juce::ValueTree& s)
             {
                 auto layer = collectionOf(dataOf(s, "/VENUE"), "VENUELAYERS").getChild(0);
                 layer.removeChild(collectionOf(layer, "POINTS"), nullptr);
             }),
         "VENUELAYER"},
        {"a custom OSC module without translations",
         changedSession(
             [](juce::ValueTree& s)
             {
                 // The small show's snapshot is not relied on to hold a custom module, so a
                 // separate reader creates a complete one, which then loses a single part.
                 vt::OscReader osc;
                 auto modules = osc.getCustomModules();
                 auto module = modules.findById(modules.addModule())->getValueTree();
                 module.removeChild(collectionOf(module, "CUSTOM_OSC_MODULE_TRANSLATIONS"), nullptr);
                 // Appends a copy, because the original still belongs to the tree of the temporary
                 // reader.
                 collectionOf(dataOf(s, "/OSC"), "CUSTOM_OSC_MODULES")
                     .appendChild(module.createCopy(), nullptr);
             }),
         "CUSTOM_OSC_MODULE"},
    };
}

} // namespace

TEST(ShowFileRefusal, TheSmallShowsSessionSnapshotIsSound)
{
    // The base of the damaged cases loads.
    test::TempFolder temp;
    const auto file = test::writeShowFile(temp, "Sound", showFileText(base64Of(sessionTreeOfASmallShow())));
    const test::LogSince log;
    const test::TestShow show(file);
    // If this base were refused itself, each case built on it would fail for a reason other than
    // its own damage.
    EXPECT_FALSE(log.contains("ERROR")) << log.text();
    // "Bad" is the name that showFileText() writes into the root. A show that fell back to the
    // defaults would have an empty name and 128 inputs.
    EXPECT_EQ(show.getShowReader().getName(), "Bad");
    EXPECT_EQ(show.getChannelsReader().getInputChannels().size(), 4);
}

TEST(ShowFileRefusal, ADamagedFileOpensNothingOfItAndLeavesAnOpenShowAsItWas)
{
    test::TempFolder temp;
    test::TestShow open;
    // Changes the open show in each tree, so that a refused document which still altered or reset
    // some part would be noticed in the text kept here.
    test::changeEveryTree(open);
    const auto before = test::storedTreesText(open);
    ASSERT_TRUE(open.isDirty());

    for (const auto& c : damagedFiles())
    {
        const auto text = c.text();
        const auto file = test::writeShowFile(temp, c.label, text);

        // Opened as a new show: the default show, clean, with the reason logged.
        {
            // A new log for each case, so a message from an earlier file cannot satisfy the checks
            // of this one.
            const test::LogSince log;
            const test::TestShow show(file);
            // Most damaged files are called "Bad" and state 4 inputs. An empty name and 128
            // channels show that not even the intact root attributes were taken over.
            EXPECT_EQ(show.getShowReader().getName(), "") << c.label;
            EXPECT_EQ(show.getChannelsReader().getInputChannels().size(), 128) << c.label;
            EXPECT_EQ(show.getImmersiveReader().getSources().size(), 0) << c.label;
            EXPECT_FALSE(show.isDirty()) << c.label;
            // The log must give both the reason and the path of the file, as the caller gets a
            // default show and no other sign of the refusal.
            EXPECT_TRUE(test::hasErrorLineWith(log.text(), c.logged)) << c.label << "\n" << log.text();
            EXPECT_TRUE(test::hasErrorLineWith(log.text(), file.getFullPathName().toStdString()))
                << c.label << "\n"
                << log.text();
        }

        // Checked before anything is closed, and laid onto an open show: refused whole.
        if (c.textOnly)
            continue;
        // Texts that are no XML give null here and are done; the rest are well-formed documents
        // whose fault lies in the content.
        if (const auto document = juce::parseXML(text))
        {
            // The check needs no show at all, so a caller can use it before closing the current
            // one. loadSession() has to come to the same verdict.
            EXPECT_TRUE(LocalShow::findShowDocumentFault(*document).has_value()) << c.label;
            EXPECT_FALSE(open.loadSession(*document)) << c.label;
            // Compared inside EXPECT_TRUE, so a failure prints the label and not two complete
            // dumps of the trees.
            EXPECT_TRUE(test::storedTreesText(open) == before) << c.label;
            // The flag was set before the loop and a refusal must not clear it, or the changes of
            // the open show would pass for saved.
            EXPECT_TRUE(open.isDirty()) << c.label;
        }
    }
}

TEST(ShowFileRefusal, FilesThatAreNoShowFilesAreNotRead)
{
    test::TempFolder temp;

    // A folder or a missing file: the default show, without a message.
    {
        const test::LogSince log;
        // A folder may carry the extension of a show file, so the name alone does not decide
        // whether there is something to read.
        const auto folder = temp.getChildFile("Folder.orvikshow");
        folder.createDirectory();
        const test::TestShow fromFolder(folder);
        const test::TestShow fromNothing(temp.getChildFile("Missing.orvikshow"));
        EXPECT_FALSE(fromFolder.isDirty());
        EXPECT_EQ(fromNothing.getShowReader().getName(), "");
        EXPECT_FALSE(log.contains("ERROR")) << log.text();
    }

    // A pipe would block the message thread for ever.
    const auto pipe = temp.getChildFile("Pipe.orvikshow");
    // Creates a named pipe that nobody writes to. Opening one for reading waits for a writer, so
    // the test would hang here if the show tried to read it.
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // Starts a new log, since the one above belongs to the block that must stay free of errors,
    // while a pipe is reported as one.
    const test::LogSince log;
    const test::TestShow fromPipe(pipe);
    EXPECT_TRUE(test::hasErrorLineWith(log.text(), "no regular file")) << log.text();
}
