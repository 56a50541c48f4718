// Unpacking a show archive: a sound archive lands whole in its folder; names, links and files
// on disk that would lead a write elsewhere or over something refuse the archive before
// anything is written; damaged data stops the work without leaving a half file.

#include "show/archive/ArchiveUnpacker.h"
#include "show/support/ManagerTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace selvane;
using namespace selvane::test;

namespace
{

// Runs the unpacker on an archive held in memory, so no archive file is on disk and a test that
// lists its temporary folder sees only what the unpacking wrote.
juce::Result unpack(const juce::MemoryBlock& bytes, const juce::File& folder)
{
    // The `false` makes the stream read `bytes` in place, so the block has to outlive `zip`; the
    // `true` hands the stream to the ZipFile, which deletes it.
    juce::ZipFile zip(new juce::MemoryInputStream(bytes, false), true);
    return archive::unpackArchive(zip, folder);
}

/** Every file and folder below `folder`, relative, sorted. */
juce::StringArray contentsOf(const juce::File& folder)
{
    juce::StringArray names;
    // Links are not followed, so the list stays within the folder: a link to another place is
    // named itself, but its target's contents are not.
    for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*",
                                                  juce::File::FollowSymlinks::no))
        names.add(file.getRelativePathFrom(folder));
    // The sort respects letter case, so capitals come first: "Gala.orvikshow" stands before
    // "immersive". Expected lists have to be written in that order.
    names.sort(false);
    return names;
}

/** The offset of the central directory record of the archive's first entry. */
std::size_t centralRecordOffset(const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const unsigned char*>(bytes.getData());
    // The bound is written as `i + 4 <= size` because `size - 4` would wrap round for a block
    // shorter than four bytes. Local file headers begin with P, K, 3, 4, so the scan passes them
    // and stops at the first P, K, 1, 2.
    for (std::size_t i = 0; i + 4 <= bytes.getSize(); ++i)
        if (data[i] == 'P' && data[i + 1] == 'K' && data[i + 2] == 1 && data[i + 3] == 2)
            return i;
    // Zero also stands for "not found", so callers pass only archives that hold at least one
    // entry.
    return 0;
}

// Overwrites four bytes in place, lowest byte first as ZIP stores its numbers: 3 becomes 03 00 00
// 00. The block does not grow, so `offset + 4` must lie within it.
void writeLittleEndian(juce::MemoryBlock& bytes, std::size_t offset, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

} // namespace

// Checks the name rule alone, without an archive or a disk. An empty optional means the name is
// accepted; a value describes its fault.
TEST(ArchiveUnpack, EntryNamesMustStayBelowTheFolder)
{
    // The near misses matter here: two dots inside a name are no parent step, a leading dot is
    // allowed, and a trailing slash marks a folder entry.
    for (const auto* good : {"Gala.orvikshow", "input/Intro.xml", "input/", "snapshots/venue/Main hall.xml",
                             "a/b/c/d.xml", "x..y.xml", "input/.hidden"})
        EXPECT_FALSE(archive::findEntryNameFault(good).has_value()) << good;

    // Some of these are harmless on one system and special on another: a backslash, a drive colon,
    // a trailing dot and the device name CON matter on Windows. The escape \x01 ends at the dot,
    // since a dot is no hex digit.
    for (const auto* bad : {"", "/", "/etc/passwd", "../x.xml", "input/../../x.xml", "input/..", "./x.xml",
                            "a//b.xml", "~/x.xml", "input/~x.xml", "~", "a\\..\\b.xml", "C:/x.xml",
                            "a/b:c.xml", "input/x.", "a/\x01.xml", "input/CON"})
        EXPECT_TRUE(archive::findEntryNameFault(bad).has_value()) << bad;
}

TEST(ArchiveUnpack, ASoundArchiveLandsWholeInItsFolder)
{
    TempFolder temp;
    // Neither "new" nor "show" exists yet, so the unpacking has to make the parent folder as well.
    const auto folder = temp.getChildFile("new/show");
    // "immersive/deep" has no entry of its own and must come from the file's path, while "venue/"
    // is a folder entry that must appear although no file lies in it.
    const auto bytes = makeArchive({{"Gala.orvikshow", "<SelvaneOrvikShow name=\"Gala\"/>"},
                                    {"input/Intro.xml", "intro"},
                                    {"immersive/deep/Fly.xml", "fly"},
                                    {"venue/", ""}});
    ASSERT_TRUE(unpack(bytes, folder).wasOk());
    EXPECT_EQ(contentsOf(folder),
              (juce::StringArray{"Gala.orvikshow", "immersive", "immersive/deep", "immersive/deep/Fly.xml",
                                 "input", "input/Intro.xml", "venue"}));
    EXPECT_EQ(folder.getChildFile("input/Intro.xml").loadFileAsString(), "intro");
    EXPECT_EQ(folder.getChildFile("immersive/deep/Fly.xml").loadFileAsString(), "fly");

    // Folders that exist already are used; files that exist are never replaced.
    const auto again = unpack(makeArchive({{"input/Other.xml", "other"}}), folder);
    EXPECT_TRUE(again.wasOk());
    // The acceptable entry stands first on purpose. An unpacker that checked and wrote entry by
    // entry would have left New.xml behind before it met the clash on Intro.xml.
    const auto clash =
        unpack(makeArchive({{"input/New.xml", "new"}, {"input/Intro.xml", "changed"}}), folder);
    EXPECT_TRUE(clash.failed());
    EXPECT_TRUE(clash.getErrorMessage().contains("exists already")) << clash.getErrorMessage();
    EXPECT_EQ(folder.getChildFile("input/Intro.xml").loadFileAsString(), "intro");
    EXPECT_FALSE(folder.getChildFile("input/New.xml").exists())
        << "nothing is written when one entry is refused";
}

TEST(ArchiveUnpack, UnsafeArchivesWriteNothingAnywhere)
{
    TempFolder temp;
    // This folder lies beside the target folders, so "../outside/x.xml" taken from "show-0" would
    // land exactly here and be seen.
    const auto outside = temp.getChildFile("outside");
    outside.createDirectory();

    struct Case
    {
        const char* what;
        juce::MemoryBlock archive;
    };
    // The first three cases put a good entry before the bad one, to show that all names are
    // checked before the first write. The last two set file against folder in both orders: "input"
    // as a file and then as a parent, "input/A.xml" as a parent and then as a file.
    const std::vector<Case> cases{
        {"a parent step", makeArchive({{"input/A.xml", "a"}, {"../outside/x.xml", "x"}})},
        {"an absolute path",
         makeArchive({{"input/A.xml", "a"}, {outside.getChildFile("x.xml").getFullPathName(), "x"}})},
        {"a home path", makeArchive({{"input/A.xml", "a"}, {"~/x.xml", "x"}})},
        {"two entries of one path", makeArchive({{"input/A.xml", "a"}, {"input/A.xml", "b"}})},
        {"a file where a folder is needed", makeArchive({{"input", "a"}, {"input/A.xml", "b"}})},
        {"a folder where a file is needed", makeArchive({{"input/A.xml/B.xml", "a"}, {"input/A.xml", "b"}})},
    };
    for (const auto& c : cases)
    {
        // The distance from the start of the vector is the index of the case, which gives the
        // folders "show-0" to "show-5". It works only while `c` is a reference into `cases`; a
        // copy would have an unrelated address.
        const auto folder = temp.getChildFile(juce::String("show-") + juce::String(&c - cases.data()));
        const auto result = unpack(c.archive, folder);
        EXPECT_TRUE(result.failed()) << c.what;
        // Even the target folder must not be made, so a refusal leaves no trace.
        EXPECT_FALSE(folder.exists()) << c.what;
        EXPECT_TRUE(contentsOf(outside).isEmpty()) << c.what;
    }
}

TEST(ArchiveUnpack, LinksAreNeitherUnpackedNorFollowed)
{
    TempFolder temp;
    const auto outside = temp.getChildFile("outside");
    outside.createDirectory();
    namespace fs = std::filesystem;

    // A link entry, as JUCE's builder stores a file reached through a link.
    const auto real = temp.getChildFile("real.xml");
    real.replaceWithText("<a/>");
    const auto link = temp.getChildFile("link.xml");
    // This overload throws when the link cannot be made, so the test fails visibly instead of
    // going on without a link.
    fs::create_symlink(real.getFullPathName().toStdString(), link.getFullPathName().toStdString());
    juce::ZipFile::Builder builder;
    builder.addFile(link, 0, "input/link.xml");
    juce::MemoryOutputStream linked;
    builder.writeToStream(linked, nullptr);
    const auto folder = temp.getChildFile("show");
    const auto refused = unpack(linked.getMemoryBlock(), folder);
    EXPECT_TRUE(refused.failed());
    // The message is checked too, so that a refusal for some other reason does not pass for the
    // link check.
    EXPECT_TRUE(refused.getErrorMessage().contains("link")) << refused.getErrorMessage();
    EXPECT_FALSE(folder.exists());

    // A link on disk where a section folder would be, and a dangling link where a file would be.
    const auto show = temp.getChildFile("show2");
    show.createDirectory();
    // A write through this link would appear as A.xml in `outside`, which the last check of the
    // test would find.
    fs::create_directory_symlink(outside.getFullPathName().toStdString(),
                                 show.getChildFile("input").getFullPathName().toStdString());
    EXPECT_TRUE(unpack(makeArchive({{"input/A.xml", "a"}}), show).failed());
    // A check that follows the link finds no file at its end, yet opening it for writing would
    // create dangling.xml in `outside`. The link itself has to be noticed.
    fs::create_symlink(outside.getChildFile("dangling.xml").getFullPathName().toStdString(),
                       show.getChildFile("B.xml").getFullPathName().toStdString());
    EXPECT_TRUE(unpack(makeArchive({{"B.xml", "b"}}), show).failed());
    EXPECT_TRUE(contentsOf(outside).isEmpty());
}

TEST(ArchiveUnpack, DamagedOrOversizedDataIsRefused)
{
    TempFolder temp;

    // An entry that claims more than the bound: refused before anything is written.
    auto bomb = makeArchive({{"input/A.xml", "some text"}});
    // Byte 24 of a central record starts the uncompressed size. Only the claim changes, to about 4
    // billion bytes; the stored text keeps its nine.
    writeLittleEndian(bomb, centralRecordOffset(bomb) + 24, 0xF0000000u);
    const auto bombFolder = temp.getChildFile("bomb");
    EXPECT_TRUE(unpack(bomb, bombFolder).failed());
    EXPECT_FALSE(bombFolder.exists());

    // An entry that holds more data than it claims: written entries before it stay, its own
    // half file is removed.
    juce::ZipFile::Builder builder;
    const juce::String first("first"), second("0123456789");
    // The `true` lets the stream keep its own copy of the text, and the builder takes over the
    // stream.
    builder.addEntry(new juce::MemoryInputStream(first.toRawUTF8(), first.getNumBytesAsUTF8(), true), 0,
                     "A.xml", juce::Time());
    builder.addEntry(new juce::MemoryInputStream(second.toRawUTF8(), second.getNumBytesAsUTF8(), true), 0,
                     "B.xml", juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream(out, nullptr);
    // The first record takes 46 + 5 = 51 bytes, so the size field of B.xml begins 51 + 24 = 75
    // bytes after the first record's start. B.xml then claims 3 bytes but holds 10.
    auto damaged = out.getMemoryBlock();
    // The second central record follows the first: 46 bytes plus the name "A.xml".
    writeLittleEndian(damaged, centralRecordOffset(damaged) + 46 + 5 + 24, 3);
    const auto folder = temp.getChildFile("damaged");
    const auto result = unpack(damaged, folder);
    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains("more data")) << result.getErrorMessage();
    // This fault shows only while the data is read, after A.xml is complete, so unlike a refused
    // name it does not leave the folder untouched.
    EXPECT_EQ(folder.getChildFile("A.xml").loadFileAsString(), "first");
    EXPECT_FALSE(folder.getChildFile("B.xml").exists());
}

TEST(ArchiveUnpack, ADownloadedShowNeverReplacesAShowOnDisk)
{
    TempFolder temp;
    const auto folder = temp.getChildFile("Downloads/Gala");
    const auto archive = makeArchive(
        {{"Gala.orvikshow", "<SelvaneOrvikShow name=\"Gala\"/>"}, {"snapshots/input/Intro.xml", "<a/>"}});
    // juce::Base64 writes standard Base64; MemoryBlock::toBase64Encoding has a format of its own
    // and would not do here.
    const auto text = juce::Base64::toBase64(archive.getData(), archive.getSize());

    // The two failures lie at different stages: the first text cannot be decoded, the second
    // decodes to six bytes that are no archive. Neither may create the folder.
    EXPECT_TRUE(archive::unpackBase64Archive("not base64 !", folder).failed());
    EXPECT_TRUE(archive::unpackBase64Archive(juce::Base64::toBase64("no zip", 6), folder).failed());
    EXPECT_FALSE(folder.exists());

    ASSERT_TRUE(archive::unpackBase64Archive(text, folder).wasOk());
    EXPECT_TRUE(folder.getChildFile("snapshots/input/Intro.xml").existsAsFile());

    // The same show downloaded into the same folder again: refused, the show on disk kept.
    folder.getChildFile("Gala.orvikshow").replaceWithText("edited here");
    const auto again = archive::unpackBase64Archive(text, folder);
    EXPECT_TRUE(again.failed());
    EXPECT_EQ(folder.getChildFile("Gala.orvikshow").loadFileAsString(), "edited here");
}
