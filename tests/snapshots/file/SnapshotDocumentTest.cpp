/*
 * Checks how XML text and snapshot files are vetted before they are used. findXmlTextFault judges
 * a text alone and refuses deep nesting and document type declarations; readXmlFile returns the
 * parsed element of a file, or null and the fault as text. Its bool argument chooses between the
 * whole document and the outer element with its attributes. The tests take the text rules first,
 * then refused files, then both ways of reading, also for a file of more than a megabyte.
 */
#include "snapshots/file/SnapshotDocument.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace selvane;
using snapshots::findXmlTextFault;

namespace
{

juce::String nested(int levels, const juce::String& inner = {})
{
    return juce::String::repeatedString("<a>", levels) + inner + juce::String::repeatedString("</a>", levels);
}

} // namespace

TEST(SnapshotDocumentText, CountsNestingTheWayTheParserOpensElements)
{
    struct Case
    {
        const char* label;
        juce::String text;
        bool accepted;
    };
    // Quotes have to be followed. In the '/>' case r stays open, so 64 more levels make 65; taking
    // the quoted '/>' as the end of the tag would count 64 and accept it. The hundred empty
    // elements with a quoted '>' never go deeper than two. Plain text passes because the lack of
    // an element is reported when a file is read.
    const Case cases[]{
        {"64 levels", nested(64), true},
        {"65 levels", nested(65), false},
        {"siblings do not nest", juce::String::repeatedString("<a></a>", 1000), true},
        {"empty elements do not nest", "<r>" + juce::String::repeatedString("<a x='1'/>", 1000) + "</r>",
         true},
        {"tags inside comments, CDATA and instructions",
         "<?xml version=\"1.0\"?><r><!-- <a><a> --><![CDATA[" + nested(100) + "]]><?pi <a><a>?></r>", true},
        {"an opening tag whose value ends in '/>'", "<r x=\"/>\">" + nested(64) + "</r>", false},
        {"empty elements with '>' in a value",
         "<r>" + juce::String::repeatedString("<a x='>'/>", 100) + "</r>", true},
        {"a document type declaration", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", false},
        {"no XML at all", "just text", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!findXmlTextFault(c.text).has_value(), c.accepted) << c.label;

    EXPECT_EQ(*findXmlTextFault(nested(65)), "elements nest deeper than 64 levels");
}

TEST(SnapshotDocumentFile, RefusesFilesTheParserCannotBeTrustedWith)
{
    test::TempFolder folder;
    const auto write = [&](const char* name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile(name);
        // replaceWithData deletes the file when it is given no bytes, so an empty file has to come
        // from create; otherwise the "empty" case would be a second missing file.
        if (bytes.isEmpty())
            file.create();
        else
            file.replaceWithData(bytes.getData(), bytes.getSize());
        return file;
    };
    // The byte count leaves out the closing zero, which in the file would be refused as a zero
    // byte.
    const auto text = [](const juce::String& content)
    { return juce::MemoryBlock(content.toRawUTF8(), content.getNumBytesAsUTF8()); };

    struct Case
    {
        const char* label;
        juce::File file;
        const char* fault;
    };
    // Filling the array writes the files, so they exist before the loop starts. The sizes 10 and 8
    // count the bytes of the literals, the inner zero included. A million levels are far more than
    // a parser that recurses for each element could take.
    const Case cases[]{
        {"missing", folder.getChildFile("missing.xml"), "the file does not exist"},
        {"a folder", folder.getFile(), "the file does not exist"},
        {"not UTF-8", write("latin1.xml", juce::MemoryBlock("<a b='\xe9'/>", 10)),
         "the file is not UTF-8 text"},
        {"a zero byte", write("zero.xml", juce::MemoryBlock("<a>\0</a>", 8)), "the file is not UTF-8 text"},
        {"nested a million levels deep", write("deep.xml", text(nested(1000000))),
         "elements nest deeper than 64 levels"},
        {"a document type", write("dtd.xml", text("<!DOCTYPE a SYSTEM \"/etc/passwd\"><a>&x;</a>")),
         "a document type declaration is not accepted"},
        {"not XML", write("text.xml", text("plain words")), "no XML element"},
        {"empty", write("empty.xml", {}), "no XML element"},
    };
    for (const auto& c : cases)
    {
        juce::String fault;
        EXPECT_EQ(snapshots::readXmlFile(c.file, false, fault), nullptr) << c.label;
        // The fault may go on after the expected words, so its start is compared.
        EXPECT_TRUE(fault.startsWith(c.fault)) << c.label << ": " << fault;
    }
}

TEST(SnapshotDocumentFile, ReadsTheWholeDocumentOrOnlyItsOuterElement)
{
    test::TempFolder folder;
    const auto file = folder.getChildFile("s.xml");
    const std::string content = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                "<snapshotFile type=\"selvane-snapshot\" transitionTime_s=\"2.5\">\r\n"
                                "  <data>QUJD</data>\r\n</snapshotFile>\r\n";
    // Written as bytes, so that the byte order mark and the CRLF line ends reach the reader
    // unchanged.
    file.replaceWithData(content.data(), content.size());

    juce::String fault;
    const auto whole = snapshots::readXmlFile(file, false, fault);
    ASSERT_NE(whole, nullptr) << fault;
    EXPECT_EQ(whole->getTagName(), "snapshotFile");
    ASSERT_NE(whole->getChildByName("data"), nullptr);
    EXPECT_EQ(whole->getChildByName("data")->getAllSubText(), "QUJD");

    const auto outer = snapshots::readXmlFile(file, true, fault);
    ASSERT_NE(outer, nullptr) << fault;
    EXPECT_EQ(outer->getDoubleAttribute("transitionTime_s"), 2.5);
    // The file does have a data element; this way of reading leaves it out.
    EXPECT_EQ(outer->getNumChildElements(), 0);
}

// The root's attributes come from the start of the file: a large file is not read whole for
// them, so damage far behind the start tag does not hide them (the whole read still refuses it).
TEST(SnapshotDocumentFile, TheOuterElementIsReadFromTheStartOfALargeFile)
{
    test::TempFolder folder;
    const auto file = folder.getChildFile("large.orvikshow");
    std::string content = "<SelvaneOrvikShow name=\"Gala\">\n";
    // An added line has 35 bytes, so just under 30000 of them push the bad byte below past the
    // first megabyte.
    while (content.size() < 1024 * 1024)
        content += "  <item value=\"0123456789abcdef\"/>\n";
    // The byte 0xFF occurs nowhere in UTF-8.
    content += "\xFF</SelvaneOrvikShow>\n";
    file.replaceWithData(content.data(), content.size());

    juce::String fault;
    const auto outer = snapshots::readXmlFile(file, true, fault);
    ASSERT_NE(outer, nullptr) << fault;
    EXPECT_EQ(outer->getStringAttribute("name"), "Gala");
    EXPECT_EQ(outer->getNumChildElements(), 0);

    // The whole read gets as far as the bad byte, so the success above shows that the outer read
    // did not judge it.
    EXPECT_EQ(snapshots::readXmlFile(file, false, fault), nullptr);
    EXPECT_EQ(fault, "the file is not UTF-8 text");
}
