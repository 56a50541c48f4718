/*
 * Checks and converts text into file names, paths, numbers, versions and colours, packs text as
 * compressed Base64 and prints bytes for reading. parseInt(), parseFloat() and parseColour() test
 * the form of the text before converting it and give an empty optional on failure, while
 * decompressFromBase64() gives an empty string. parseIntOrString(), parseVersionNumber() and
 * parseColour() build on the narrower functions above them. No call leaves state behind that
 * changes a later one.
 */
#include "common/helpers/Helpers.h"

#include "common/contracts/Contracts.h"
#include "common/log/Log.h"
#include "common/text/Utf8.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <regex>

namespace selvane::limits
{
namespace
{
// The same text as the model vocabulary's constant of this name, which the common layer cannot
// include; kept here under the same name so that the contract check below reads alike.
const juce::String hexValues("0123456789ABCDEFabcdef");
} // namespace
} // namespace selvane::limits

namespace selvane::Helpers
{

namespace
{

// Windows forbids these characters in file names; of them, Linux forbids only the slash.
const char* const forbiddenFileNameCharacters = "<>:\"/\\|?*";

const juce::StringArray& reservedFileNames()
{
    static const juce::StringArray names{"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                         "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                         "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    return names;
}

} // namespace

bool isValidFileName(const juce::String& name)
{
    // The tests look at the trimmed text, so " aux " is refused like "AUX" and "report. " for its
    // final dot. The caller's own string keeps its spaces.
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return false;
    if (trimmed.containsAnyOf(forbiddenFileNameCharacters))
        return false;
    // The comparison is case-sensitive and the list is in capitals, hence the conversion. Since
    // whole names are compared, "con" is refused but "con.txt" passes.
    if (reservedFileNames().contains(trimmed.toUpperCase()))
        return false;
    if (trimmed.endsWithChar('.'))
        return false;
    // juce::File takes a name beginning with "~" as a path from a home folder.
    if (trimmed.startsWithChar('~'))
        return false;
    return true;
}

std::optional<juce::File> joinToFolder(const juce::File& folder, const juce::String& name)
{
    // getChildFile() resolves such names as paths instead of taking them literally: ".." inside
    // /a/b would give /a.
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".." ||
        name.containsAnyOf("/\\") || name.startsWithChar('~'))
        return std::nullopt;
    auto child = folder.getChildFile(name);
    // What JUCE makes of the name is checked too, so that no other reading of it escapes.
    if (child.getParentDirectory() != folder || child.getFileName() != name)
        return std::nullopt;
    return child;
}

juce::String compressToBase64(const juce::String& text)
{
    juce::MemoryOutputStream compressed(256);
    {
        // The scope ends the compressor before the buffer is encoded, so the closing bytes of the
        // stream are included.
        juce::GZIPCompressorOutputStream zlib(compressed, -1, 0);
        zlib.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
        zlib.flush();
    }
    return juce::Base64::toBase64(compressed.getData(), compressed.getDataSize());
}

juce::String decompressFromBase64(const juce::String& base64, std::size_t maxBytes)
{
    juce::MemoryOutputStream decoded;
    if (!juce::Base64::convertFromBase64(decoded, base64))
        return {};

    // With false, the stream reads directly from the memory of decoded, which therefore has to
    // outlive it. The decompressor likewise borrows source without owning it.
    juce::MemoryInputStream source(decoded.getData(), decoded.getDataSize(), false);
    juce::GZIPDecompressorInputStream zlib(&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryOutputStream text;
    char buffer[16384];
    for (;;)
    {
        const auto read = zlib.read(buffer, static_cast<int>(sizeof(buffer)));
        // The end of the stream and damaged data both end the loop here, and the text read so far
        // is kept.
        if (read <= 0)
            break;
        // Tested before the block is written, so the collected text never exceeds the limit,
        // however far the stream would expand. Exactly maxBytes is still accepted.
        if (text.getDataSize() + static_cast<std::size_t>(read) > maxBytes)
        {
            LOG_ERROR("Refused compressed text that expands beyond {} bytes", maxBytes);
            return {};
        }
        text.write(buffer, static_cast<std::size_t>(read));
    }

    auto result = stringFromUtf8(text.getData(), text.getDataSize());
    if (!result)
    {
        LOG_ERROR("Refused decompressed text that is not UTF-8");
        return {};
    }
    return *result;
}

std::optional<int> parseInt(const juce::String& text, bool allowNegative)
{
    if (!text.containsOnly(allowNegative ? "0123456789-" : "0123456789"))
        return std::nullopt;
    const auto minus = text.indexOfChar('-');
    // indexOfChar() gives -1 when there is no minus. "5-" fails the first test and "--5" the
    // second.
    if (minus > 0 || (minus == 0 && text.lastIndexOfChar('-') != 0))
        return std::nullopt;

    // Digits are summed with a range check: a long number from outside must not overflow.
    const bool negative = minus == 0;
    // An int reaches one further below zero than above it: 2147483648 against 2147483647. The
    // negation is done in 64 bits because the positive value does not fit an int.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                        : std::numeric_limits<int>::max();
    std::int64_t value = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        if (*p == '-')
            continue;
        value = value * 10 + (*p - '0');
        // Checking after every digit keeps the value small enough that the next multiplication by
        // ten cannot overflow 64 bits.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

std::optional<float> parseFloat(const juce::String& text, bool allowNegative)
{
    // "1,5" is read as 1.5. "1,234.5" becomes "1.234.5" and is refused below for its two dots.
    const auto dotted = text.replaceCharacter(',', '.');
    if (!dotted.containsOnly(allowNegative ? "0123456789.,-" : "0123456789.,"))
        return std::nullopt;
    const auto dot = dotted.indexOfChar('.');
    // Without a dot both searches give -1, so whole numbers pass.
    if (dot != dotted.lastIndexOfChar('.') || dotted.startsWithChar('.') || dotted.endsWithChar('.'))
        return std::nullopt;
    const auto minus = dotted.indexOfChar('-');
    if (minus > 0 || (minus == 0 && dotted.lastIndexOfChar('-') != 0) || dotted.contains("-."))
        return std::nullopt;

    const auto value = dotted.getDoubleValue();
    // A value can fit a double but not a float, such as 1 followed by 39 zeros, and converting it
    // would be undefined behaviour.
    if (!std::isfinite(value) || std::abs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(value);
}

std::variant<int, juce::String> parseIntOrString(const juce::String& text)
{
    // Digits beyond the int range stay text, while "007" becomes the number 7 and loses its zeros.
    if (const auto number = parseInt(text, true))
        return *number;
    return text;
}

juce::String normaliseVersionString(const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens(text, ".", "");
    juce::StringArray kept;
    for (int i = 0; i < 3; ++i)
        kept.add(parts[i].substring(0, 6));
    auto normalised = kept.joinIntoString(".");
    while (normalised.endsWithChar('.'))
        normalised = normalised.dropLastCharacters(1);
    return normalised;
}

int parseVersionNumber(const juce::String& text)
{
    // "2.11.4" gives 20000 + 1100 + 4 = 21104. Numbers compare in version order as long as the
    // second and third parts stay below 100.
    const auto parts = juce::StringArray::fromTokens(normaliseVersionString(text), ".", "");
    // Parts hold at most six characters each, but six-digit parts would overflow an int.
    const auto version = static_cast<std::int64_t>(parts[0].getIntValue()) * 10000 +
                         static_cast<std::int64_t>(parts[1].getIntValue()) * 100 + parts[2].getIntValue();
    // "999999.0.0" gives 9999990000, which is clamped to 2147483647.
    return static_cast<int>(juce::jlimit<std::int64_t>(std::numeric_limits<int>::min(),
                                                       std::numeric_limits<int>::max(), version));
}

bool isColourString(const juce::String& text, bool withPoundSign)
{
    static const std::regex withSign("#[0-9a-fA-F]{6}", std::regex::ECMAScript);
    static const std::regex withoutSign("[0-9a-fA-F]{6}", std::regex::ECMAScript);
    // regex_match() must match the whole text, so the patterns need no anchors.
    return std::regex_match(text.toStdString(), withPoundSign ? withSign : withoutSign);
}

// The contract expressions are written exactly as they appear in a failure's log line.
// clang-format off
juce::Colour colourFromRgbString(const juce::String& rgbStringWithoutPound)
{
    Expects (rgbStringWithoutPound.length() == 6);
    Expects (rgbStringWithoutPound.containsOnly (selvane::limits::hexValues + "#"));
    // JUCE reads the alpha value first, so "ff8000" becomes "ffff8000", an opaque orange.
    return juce::Colour::fromString("ff" + rgbStringWithoutPound);
}
// clang-format on

std::optional<juce::Colour> parseColour(const juce::String& text)
{
    // Either form leaves exactly six hexadecimal digits once the sign is removed, which meets the
    // contract of colourFromRgbString().
    if (isColourString(text, true) || isColourString(text, false))
        return colourFromRgbString(text.removeCharacters("#"));
    return std::nullopt;
}

juce::String hexDump(const void* data, std::size_t size, int indent)
{
    // Unsigned bytes keep values from 0x80 up from turning negative and printing as eight digits.
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const juce::String margin = juce::String::repeatedString(" ", juce::jmax(0, indent));
    juce::String result;
    // A size of 0 gives an empty string without reading data. 18 bytes give two lines, the second
    // with offset 00000010 and two bytes.
    for (std::size_t line = 0; line < size; line += 16)
    {
        result << margin << juce::String::toHexString(static_cast<juce::int64>(line)).paddedLeft('0', 8)
               << ": ";
        juce::String characters;
        for (std::size_t i = line; i < line + 16; ++i)
        {
            if (i < size)
            {
                result << juce::String::toHexString(static_cast<int>(bytes[i])).paddedLeft('0', 2) << " ";
                // Bytes outside printable ASCII appear as dots, so line breaks in the data cannot
                // break the layout.
                characters << (bytes[i] >= 0x20 && bytes[i] <= 0x7e ? static_cast<char>(bytes[i]) : '.');
            }
            else
            {
                // As wide as one printed byte, so the character column of a short last line stays
                // aligned.
                result << "   ";
            }
        }
        result << " " << characters << "\n";
    }
    return result;
}

} // namespace selvane::Helpers
