/*
 * Checks the helpers that handle text from outside: file names, compressed Base64 text, numbers,
 * versions, colours and hex dumps. File names are tested both as text and by creating real files
 * in a temporary folder, to show that accepted names stay where they belong. Compression is
 * compared with the system's zlib in both directions, so an error shared by the compressing and
 * decompressing helpers cannot hide. Inputs that end the program run in a child process, whose log
 * is then read for the failed check.
 */
#include "support/ChildProcess.h"
#include "support/LogSince.h"
#include "support/TempFolder.h"

#include "common/helpers/Helpers.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>

namespace Helpers = selvane::Helpers;
using selvane::test::LogSince;
using selvane::test::runInChildProcess;

namespace
{

/** Inflates with the system's zlib. */
std::string zlibInflate(const juce::MemoryBlock& compressed)
{
    // One MiB is plenty for the texts used here. A longer result would make `uncompress` fail and
    // not be cut silently.
    std::string out(1 << 20, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    const auto status =
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   static_cast<const Bytef*>(compressed.getData()), static_cast<uLong>(compressed.getSize()));
    // The status is returned as text, so a failure shows up in the caller's comparison together
    // with its code.
    if (status != Z_OK)
        return "zlib error " + std::to_string(status);
    // `uncompress` has replaced the capacity in `size` with the real length, and the unused rest
    // must go before the strings are compared.
    out.resize(size);
    return out;
}

/** Deflates with the system's zlib and encodes as Base64. */
juce::String zlibDeflateToBase64(const std::string& bytes)
{
    // `compressBound` gives the largest size the output can need, so even data that does not
    // shrink fits.
    std::string out(compressBound(static_cast<uLong>(bytes.size())), '\0');
    uLongf size = static_cast<uLongf>(out.size());
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
             static_cast<uLong>(bytes.size()));
    // Only the first `size` bytes are encoded, as `compress` has set it to the number of bytes
    // written.
    return juce::Base64::toBase64(out.data(), size);
}

juce::MemoryBlock fromBase64(const juce::String& text)
{
    juce::MemoryOutputStream out;
    // A decoding error fails the calling test, and whatever was decoded so far is still returned.
    EXPECT_TRUE(juce::Base64::convertFromBase64(out, text));
    return out.getMemoryBlock();
}

} // namespace

TEST(Helpers, FileNameCheck)
{
    // These come close to the forbidden forms: COM10 and LPT are not device names, CON.txt has an
    // extension, and the tilde or dot is not where it would matter.
    for (const char* valid : {"My Show", "  spaced words  ", "COM10", "CON.txt", "con.txt", "a.b", ".hidden",
                              "tab\tinside", "a~b", "Grüße 日本", "LPT", "name. x"})
        EXPECT_TRUE(Helpers::isValidFileName(juce::String::fromUTF8(valid))) << valid;

    // Device names are refused in either case and also with spaces around them. A dot at the end
    // counts even when a space follows it, and a tilde at the start even when a space precedes it.
    for (const char* invalid :
         {"",    "   ",  "a/b",  "what?", "a<b",  "a>b",   "a:b", "a\"b", "a\\b",  "a|b",
          "a*b", "com1", "COM1", "LPT9",  "lpt1", " nul ", "Aux", "prn",  "name.", "name. ",
          ".",   "..",   "...",  "~",     "~/x",  "~user", " ~x", "/abs"})
        EXPECT_FALSE(Helpers::isValidFileName(invalid)) << invalid;
}

TEST(Helpers, CheckedNamesStayInTheirFolder)
{
    // The two folders lie side by side in one temporary root, so a file that escapes from `target`
    // into the root or `home` is still found by the walk at the end.
    selvane::test::TempFolder root;
    const auto target = root.getChildFile("target");
    const auto home = root.getChildFile("home");
    ASSERT_TRUE(target.createDirectory());
    ASSERT_TRUE(home.createDirectory());

    const char* savedHome = std::getenv("HOME");
    // The value is copied because `setenv` may invalidate the pointer that `getenv` returned.
    const std::string savedHomeValue = savedHome != nullptr ? savedHome : "";
    // `HOME` is moved into the temporary root, so a tilde that gets expanded leads to a place the
    // walk covers and not to the real home folder.
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    // These try to leave the folder by climbing up, by a home shortcut or by an absolute path. Not
    // one of them may pass the name check.
    const juce::StringArray hostile{"..",
                                    "../escaped",
                                    "a/../../escaped",
                                    "..\\escaped",
                                    "~",
                                    "~/in-home",
                                    "~home",
                                    "~target",
                                    "~root",
                                    " ~target",
                                    "/tmp/absolute",
                                    ".",
                                    root.getFile().getFullPathName() + "/absolute"};
    // These must pass, which guards against a check that simply refuses everything. Spaces at the
    // ends, a leading dot and an inner tilde are all allowed.
    const juce::StringArray ordinary{"Show 1", "  padded  ", ".hidden", "a~b",
                                     juce::String::fromUTF8("Ünïcode")};

    int accepted = 0;
    for (const auto& names : {hostile, ordinary})
        for (const auto& name : names)
        {
            // Refused names are skipped and never become a path. The count below shows whether the
            // right number got through.
            if (!Helpers::isValidFileName(name))
                continue;
            ++accepted;
            // Both ways a checked name becomes a path: a file "<name>.xml" and a folder "<name>".
            // A path that would leave the folder is reported, not written.
            const auto file = target.getChildFile(name + ".xml");
            // The bare name is tested as well as the one with an extension, because a name such as
            // ".." is harmless with ".xml" after it but not alone.
            const auto folder = target.getChildFile(name);
            EXPECT_EQ(file.getParentDirectory(), target) << name << " -> " << file.getFullPathName();
            EXPECT_EQ(folder.getParentDirectory(), target) << name << " -> " << folder.getFullPathName();
            // Nothing is written unless both paths lie directly in `target`. The expectations
            // above have already reported a name that fails this.
            if (file.getParentDirectory() == target && folder.getParentDirectory() == target)
            {
                EXPECT_TRUE(file.replaceWithText("x")) << name;
                EXPECT_TRUE(folder.createDirectory()) << name;
            }
        }

    // The environment belongs to the whole process, so later tests would see the changed value. A
    // variable that was missing before is removed again, not set to an empty text.
    if (savedHome != nullptr)
        setenv("HOME", savedHomeValue.c_str(), 1);
    else
        unsetenv("HOME");

    // The five ordinary names and no others must have been accepted.
    EXPECT_EQ(accepted, ordinary.size());
    // The walk is recursive and includes folders, so it also finds entries that were created as a
    // side effect outside `target`.
    for (const auto& entry :
         juce::RangedDirectoryIterator(root.getFile(), true, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        // The two folders made by the test itself lie in the root. Every other entry must be a
        // direct child of `target`.
        if (file == target || file == home)
            continue;
        EXPECT_EQ(file.getParentDirectory(), target) << file.getFullPathName();
    }
}

TEST(Helpers, NamesFromOutsideAreJoinedOnlyWhenTheyStayInTheFolder)
{
    selvane::test::TempFolder root;
    const auto folder = root.getFile();

    struct Case
    {
        const char* name;
        bool joined;
    };
    // This check is looser than `isValidFileName`: "a:b?" and "..." are joined although they are
    // refused as new names. What counts is only that the result is a direct child with the same
    // name.
    for (const auto& c : {Case{"~evil.xml", false}, Case{"~", false}, Case{"..", false}, Case{"a/b", false},
                          Case{"", false}, Case{"Good.xml", true}, Case{".", false}, Case{"a\\b", false},
                          Case{"~/x", false}, Case{"../x", false}, Case{"/abs", false}, Case{"x/", false},
                          Case{"a~b", true}, Case{"  padded  ", true}, Case{"a:b?", true}, Case{"...", true},
                          Case{".hidden", true}, Case{"Grüße 日本.xml", true}})
    {
        const auto name = juce::String::fromUTF8(c.name);
        const auto child = Helpers::joinToFolder(folder, name);
        // Compared with the expected flag in both directions, so refusing a good name fails just
        // like joining a bad one.
        EXPECT_EQ(child.has_value(), c.joined) << c.name;
        if (child.has_value())
        {
            EXPECT_EQ(child->getParentDirectory(), folder) << c.name;
            // The name must survive unchanged, including its spaces. Otherwise the path would
            // point to a different file than the one that was named.
            EXPECT_EQ(child->getFileName(), name) << c.name;
        }
    }

    // juce::File().getChildFile ("x") would be "/x".
    EXPECT_FALSE(Helpers::joinToFolder(juce::File(), "Good.xml").has_value());
}

TEST(Helpers, CompressedTextRoundTrips)
{
    // Two thousand nearly identical lines compress well, which the length check at the end of the
    // test relies on.
    juce::String longText;
    for (int i = 0; i < 2000; ++i)
        longText << "<SOURCE id=\"" << i << "\" position=\"1 2 3\"/>\n";
    // The texts cover the empty case, characters of two to four bytes in UTF-8, control
    // characters, and a leading byte order mark that must not be dropped on the way back.
    for (const auto& text : {juce::String(), juce::String("hello"), longText,
                             juce::String::fromUTF8("Grüße — 日本語 🎵 \xc3\xa9t\xc3\xa9\n\ttabs"),
                             juce::String::fromUTF8("\xef\xbb\xbfleading byte order mark")})
    {
        const auto encoded = Helpers::compressToBase64(text);
        // The result has to be plain Base64 on one line, with no length prefix and no line breaks.
        EXPECT_TRUE(
            encoded.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="));
        EXPECT_EQ(Helpers::decompressFromBase64(encoded), text);
    }
    // An empty text is a zlib stream of no data: header, an empty final block and Adler-32 of 1.
    EXPECT_EQ(Helpers::compressToBase64({}), "eJwDAAAAAAE=");
    // Base64 adds a third to the size, so the text must be under a quarter of its length even
    // after that.
    EXPECT_LT(Helpers::compressToBase64(longText).length(), longText.length() / 4);
}

TEST(Helpers, CompressedTextIsAStandardZlibStream)
{
    const auto text = juce::String::fromUTF8("Snapshot «Haupt» — 12 sources, ±3 dB\n") +
                      juce::String::repeatedString("abc ", 500);
    const auto compressed = fromBase64(Helpers::compressToBase64(text));
    // Inflating with the system's zlib proves the format. A round trip through the helpers alone
    // would also pass with a private format.
    EXPECT_EQ(zlibInflate(compressed), text.toStdString());

    // And the other way: what a standard zlib writes comes back as the text.
    EXPECT_EQ(Helpers::decompressFromBase64(zlibDeflateToBase64(text.toStdString())), text);
}

TEST(Helpers, DecompressRefusesWhatIsNotCompressedText)
{
    for (const char* notBase64 : {"not base64!", "abc$", "eJwDAAAAAAE=\n", "é"})
        EXPECT_EQ(Helpers::decompressFromBase64(juce::String::fromUTF8(notBase64)), "") << notBase64;

    // Damaged or truncated data gives what could be decompressed, never more, and no crash.
    const auto encoded = Helpers::compressToBase64(juce::String::repeatedString("damaged ", 1000));
    auto bytes = fromBase64(encoded);
    // Flips bits in every seventh byte from the tenth onwards. The start of the stream stays
    // intact, so decompression begins normally and meets the damage later.
    for (size_t i = 10; i < bytes.getSize(); i += 7)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    const auto damaged =
        Helpers::decompressFromBase64(juce::Base64::toBase64(bytes.getData(), bytes.getSize()));
    // The original is 8 * 1000 = 8000 characters long, and damage must not make the result longer.
    EXPECT_LE(damaged.length(), 8000);
    const auto whole = fromBase64(encoded);
    // With half of the stream missing, the result may be empty or partial, but what is returned
    // has to be the beginning of the original.
    const auto truncated =
        Helpers::decompressFromBase64(juce::Base64::toBase64(whole.getData(), whole.getSize() / 2));
    EXPECT_TRUE(juce::String::repeatedString("damaged ", 1000).startsWith(truncated));
    // The Base64 is valid here, but the five decoded bytes are not a zlib stream.
    EXPECT_EQ(Helpers::decompressFromBase64(juce::Base64::toBase64("plain", 5)), "");

    // Bytes that are not UTF-8 are refused: invalid bytes, overlong forms, surrogates, NUL bytes.
    for (const std::string& bad : {std::string("ok \xff\xfe\xc3 bad"), std::string("\xc0\xaf"),
                                   std::string("\xed\xa0\x80"), std::string("cut\0off", 7)})
    {
        // A new log mark for each input means that every single refusal has to be logged. One mark
        // for the loop would let the first message satisfy the rest.
        const LogSince refusal;
        // The stream itself is valid, so the refusal comes from the decoded bytes. The last input
        // is built with an explicit length of 7, because a C string would end at its NUL byte.
        EXPECT_EQ(Helpers::decompressFromBase64(zlibDeflateToBase64(bad)), "") << bad;
        EXPECT_TRUE(refusal.contains("Refused decompressed text that is not UTF-8")) << bad;
    }
}

TEST(Helpers, DecompressionIsBounded)
{
    const LogSince log;
    const auto text = juce::String::repeatedString("x", 1000);
    const auto encoded = Helpers::compressToBase64(text);
    // The bound is inclusive: 1000 bytes pass with a limit of 1000. With 999 the result is empty
    // and not cut to 999.
    EXPECT_EQ(Helpers::decompressFromBase64(encoded, 1000), text);
    EXPECT_EQ(Helpers::decompressFromBase64(encoded, 999), "");
    EXPECT_TRUE(log.contains("Refused compressed text that expands beyond 999 bytes"));

    // A real bomb: a few hundred kilobytes of Base64 that would inflate beyond the default bound.
    const std::string zeros(Helpers::maxDecompressedBytes + 1, '0');
    // The text is one byte longer than the default limit of 67108864 bytes, which is 64 MiB, and
    // being a single repeated character it shrinks to a tiny part of that.
    const auto bomb = zlibDeflateToBase64(zeros);
    EXPECT_LT(bomb.length(), 200 * 1024);
    // No limit is passed, so this tests the default one.
    EXPECT_EQ(Helpers::decompressFromBase64(bomb), "");
    EXPECT_TRUE(log.contains("Refused compressed text that expands beyond 67108864 bytes"));
}

TEST(Helpers, ParseInt)
{
    using Case = std::tuple<const char*, bool, std::optional<int>>;
    // An empty text and a lone minus count as 0, not as an error. A minus is taken only in first
    // place and only when negatives are allowed. Both ends of the int range parse, while one step
    // beyond either gives no value.
    for (const auto& [text, negatives, expected] : {
             Case{"12", false, 12},
             Case{"-12", true, -12},
             Case{"-12", false, std::nullopt},
             Case{"1-2", true, std::nullopt},
             Case{"--12", true, std::nullopt},
             Case{"12-", true, std::nullopt},
             Case{"", false, 0},
             Case{"-", true, 0},
             Case{"007", false, 7},
             Case{" 1", false, std::nullopt},
             Case{"1.5", false, std::nullopt},
             Case{"+3", false, std::nullopt},
             Case{"2147483647", false, 2147483647},
             Case{"-2147483648", true, std::numeric_limits<int>::min()},
             Case{"2147483648", false, std::nullopt},
             Case{"-2147483649", true, std::nullopt},
             Case{"99999999999999999999999999", false, std::nullopt},
         })
        EXPECT_EQ(Helpers::parseInt(text, negatives), expected) << text;
}

TEST(Helpers, ParseFloat)
{
    using Case = std::tuple<const char*, bool, std::optional<float>>;
    // Comma and point both work as the decimal separator, but only one may appear and it needs
    // digits on both sides. Exponents and "nan" are refused, and an empty text is 0 as in
    // `parseInt`.
    for (const auto& [text, negatives, expected] : {
             Case{"1,5", false, 1.5f},
             Case{"1.5", false, 1.5f},
             Case{"-2.25", true, -2.25f},
             Case{"-2.25", false, std::nullopt},
             Case{"42", false, 42.0f},
             Case{".5", false, std::nullopt},
             Case{"5.", false, std::nullopt},
             Case{"-.5", true, std::nullopt},
             Case{"1.2.3", false, std::nullopt},
             Case{"1,2.3", false, std::nullopt},
             Case{"1-2", true, std::nullopt},
             Case{"1e5", false, std::nullopt},
             Case{"nan", false, std::nullopt},
             Case{"", false, 0.0f},
         })
        EXPECT_EQ(Helpers::parseFloat(text, negatives), expected) << text;

    // Out of float range: no value rather than infinity.
    EXPECT_FALSE(Helpers::parseFloat(juce::String::repeatedString("9", 60), false));
    // Sixty digits overflow a float but would fit in a double, whereas 400 digits overflow both.
    // The two cases therefore cover the range check before and after narrowing.
    EXPECT_FALSE(Helpers::parseFloat("-" + juce::String::repeatedString("9", 400), true));
}

TEST(Helpers, ParseIntOrString)
{
    EXPECT_EQ(std::get<int>(Helpers::parseIntOrString("-17")), -17);
    EXPECT_EQ(std::get<juce::String>(Helpers::parseIntOrString("seventeen")), "seventeen");
    // The number is above 2147483647, so it stays a string with its digits intact instead of being
    // capped.
    EXPECT_EQ(std::get<juce::String>(Helpers::parseIntOrString("99999999999")), "99999999999");
}

TEST(Helpers, VersionNumbers)
{
    EXPECT_EQ(Helpers::normaliseVersionString("1.2.3"), "1.2.3");
    EXPECT_EQ(Helpers::normaliseVersionString("1.2"), "1.2");
    EXPECT_EQ(Helpers::normaliseVersionString("1"), "1");
    // At most three parts are kept, and each is cut to six digits, so 1234567 becomes 123456
    // below.
    EXPECT_EQ(Helpers::normaliseVersionString("1.2.3.4"), "1.2.3");
    EXPECT_EQ(Helpers::normaliseVersionString("1234567.2.3"), "123456.2.3");
    EXPECT_EQ(Helpers::normaliseVersionString(""), "");

    // The parts are weighted by 10000, 100 and 1: 10000 + 200 + 3 = 10203. Missing parts count as
    // 0.
    EXPECT_EQ(Helpers::parseVersionNumber("1.2.3"), 10203);
    EXPECT_EQ(Helpers::parseVersionNumber("1.2"), 10200);
    EXPECT_EQ(Helpers::parseVersionNumber("2"), 20000);
    // A part that is not a number counts as 0 without spoiling the others. The same rule turns
    // "v1" into 0 and leaves 203 in the next case.
    EXPECT_EQ(Helpers::parseVersionNumber("1.x.3"), 10003);
    EXPECT_EQ(Helpers::parseVersionNumber("v1.2.3"), 203);
    EXPECT_EQ(Helpers::parseVersionNumber(""), 0);
    // Six-digit parts would overflow an int: the result is capped.
    EXPECT_EQ(Helpers::parseVersionNumber("999999.999999.999999"), std::numeric_limits<int>::max());
}

TEST(Helpers, ColourStrings)
{
    // The second argument decides whether the pound sign is required. When it is false the sign is
    // refused and not merely optional.
    EXPECT_TRUE(Helpers::isColourString("#3399FF", true));
    EXPECT_TRUE(Helpers::isColourString("#abcdef", true));
    EXPECT_FALSE(Helpers::isColourString("3399FF", true));
    EXPECT_TRUE(Helpers::isColourString("3399ff", false));
    EXPECT_FALSE(Helpers::isColourString("#3399FF", false));
    for (const char* wrong : {"#3399F", "#3399FFF", "#3399GG", " #3399FF", "#3399FF ", "", "#"})
        EXPECT_FALSE(Helpers::isColourString(wrong, true)) << wrong;

    EXPECT_EQ(Helpers::colourFromRgbString("3399FF"), juce::Colour(0xff3399ff));
    // Unlike `isColourString`, parsing takes the text with or without the pound sign. The alpha is
    // set to ff, so the colour is opaque.
    EXPECT_EQ(Helpers::parseColour("#3399FF"), juce::Colour(0xff3399ff));
    EXPECT_EQ(Helpers::parseColour("00ff7f"), juce::Colour(0xff00ff7f));
    EXPECT_FALSE(Helpers::parseColour("#3399F"));
    EXPECT_FALSE(Helpers::parseColour("red"));
}

TEST(Helpers, ColourFromAWrongStringEndsTheProgram)
{
    // A wrong string fails a check that ends the process, so each case needs its own child. Five
    // characters fail the length check.
    auto result = runInChildProcess([] { Helpers::colourFromRgbString("12345"); });
    EXPECT_TRUE(result.signalled);
    EXPECT_GE(result.findLine("FAILED EXPRESSION: rgbStringWithoutPound.length() == 6 "), 0) << result.log;

    // The length is right this time, so the first check passes and the G is caught by the second
    // one.
    result = runInChildProcess([] { Helpers::colourFromRgbString("12345G"); });
    EXPECT_TRUE(result.signalled);
    EXPECT_GE(result.findLine("FAILED EXPRESSION: rgbStringWithoutPound.containsOnly "
                              "(selvane::limits::hexValues + \"#\") "),
              0)
        << result.log;
}

TEST(Helpers, HexDump)
{
    // With a size of 0 the pointer may be null, and the result has no lines at all.
    EXPECT_EQ(Helpers::hexDump(nullptr, 0, 4), "");

    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 16; ++i)
        bytes.push_back(static_cast<std::uint8_t>(0x1e + i * 6)); // 0x1e … 0x78
    // The 17th byte overflows the row of 16 and starts a second row at offset 00000010.
    bytes.push_back('A');
    const auto dump = Helpers::hexDump(bytes.data(), bytes.size(), 2);
    // Each missing byte is replaced by three spaces, fifteen times here, so the text column stays
    // aligned. The first byte, 1e, is not printable and appears as a dot.
    const juce::String expected =
        "  00000000: 1e 24 2a 30 36 3c 42 48 4e 54 5a 60 66 6c 72 78  .$*06<BHNTZ`flrx\n"
        "  00000010: 41 " +
        juce::String::repeatedString("   ", 15) + " A\n";
    EXPECT_EQ(dump, expected);

    // Covers the edges of the printable range: 7e and 20 are shown as they are, while 7f, ff and
    // 00 become dots.
    const std::uint8_t high[] = {0x7e, 0x7f, 0xff, 0x00, 0x20};
    EXPECT_EQ(Helpers::hexDump(high, sizeof(high), 0),
              "00000000: 7e 7f ff 00 20 " + juce::String::repeatedString("   ", 11) + " ~... \n");
}
