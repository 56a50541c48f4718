/*
 * Turns a block of bytes into JUCE values and trees, moving one read position forward as it goes.
 * Trees are read recursively from identifiers, counts and values, and arrays recurse through the
 * value reader. Before a count drives a loop or a length moves the position, it is compared with
 * the bytes left. The first failure sets a flag that the lower-level reads test, so callers up the
 * chain return empty. After a failure the position is no longer meaningful for further reading.
 */
#include "model/io/BoundedTreeReader.h"

#include "common/text/Utf8.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace selvane::vt::io
{

namespace
{

// The var stream's type markers (JUCE's juce_Variant.cpp).
enum Marker : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8,
};

// The fewest bytes one item can take, for checking a count against the bytes left:
// a property is a name of one character with its zero byte and a void value; a child tree is a
// type of one character, its zero byte and two zero counts; an array element is a void value.
constexpr std::size_t smallestProperty = 3;
// These minimums must not exceed what an item can really take, or valid data would be refused by
// the count checks.
constexpr std::size_t smallestChild = 4;
constexpr std::size_t smallestElement = 1;

// Starts at the last byte, the most significant one: the bytes 2C 01 give 0x01, then 0x012C, which
// is 300. No bytes give 0. The count must not exceed 8, the size of the result.
std::uint64_t readLittleEndian(const std::uint8_t* bytes, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

// Recurses into nested arrays; values that come from this reader are bounded by its depth limit.
// Integers, texts and void count as finite.
bool isFiniteValue(const juce::var& value)
{
    if (value.isDouble())
        return std::isfinite(static_cast<double>(value));
    if (const auto* array = value.getArray())
    {
        for (const auto& element : *array)
            if (!isFiniteValue(element))
                return false;
    }
    return true;
}

BoundedTreeReader::BoundedTreeReader(const void* data_, std::size_t size, Limits limits_)
    : data(static_cast<const std::uint8_t*>(data_))
    , end(data_ == nullptr ? 0 : size)
    , limits(limits_)
{
}

BoundedTreeReader::BoundedTreeReader(const void* data_, std::size_t size)
    : BoundedTreeReader(data_, size, Limits{})
{
}

BoundedTreeReader::BoundedTreeReader(const juce::MemoryBlock& block)
    : BoundedTreeReader(block.getData(), block.getSize())
{
}

// Keeps the first reason, since later failures merely follow from it. Returns false so that need
// can pass the result straight on.
bool BoundedTreeReader::fail(const juce::String& why)
{
    if (!failed)
    {
        failed = true;
        error = why + " (at byte " + juce::String(static_cast<juce::int64>(position)) + ")";
    }
    return false;
}

bool BoundedTreeReader::need(std::size_t bytes, const char* what)
{
    if (failed)
        return false;
    // Compares with the remainder instead of adding to the position, because a huge length could
    // make that sum wrap round.
    if (bytes > getRemaining())
        return fail(juce::String(what) + " needs " + juce::String(static_cast<juce::int64>(bytes)) +
                    " bytes but " + juce::String(static_cast<juce::int64>(getRemaining())) + " remain");
    return true;
}

std::optional<std::uint8_t> BoundedTreeReader::readByte()
{
    if (!need(1, "a byte"))
        return std::nullopt;
    return data[position++];
}

std::optional<int> BoundedTreeReader::readCompressedInt()
{
    const auto sizeByte = readByte();
    if (!sizeByte)
        return std::nullopt;
    // The low seven bits of the first byte give the number of bytes that follow, and the top bit
    // the sign: 82 2C 01 reads as two bytes, negative, so -300. A first byte of 0 stands alone and
    // reads as 0.
    const std::size_t numBytes = *sizeByte & 0x7fu;
    if (numBytes > 4)
    {
        fail("a compressed number of " + juce::String(static_cast<int>(numBytes)) + " bytes");
        return std::nullopt;
    }
    if (!need(numBytes, "a compressed number"))
        return std::nullopt;
    const auto magnitude = static_cast<std::int64_t>(readLittleEndian(data + position, numBytes));
    position += numBytes;
    const auto value = (*sizeByte & 0x80u) != 0 ? -magnitude : magnitude;
    // Four bytes can hold magnitudes up to 4294967295, more than an int can. The value is held in
    // 64 bits until this check, so -2147483648 passes while +2147483648 fails.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    {
        fail("a compressed number out of range");
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<juce::String> BoundedTreeReader::readString()
{
    if (failed)
        return std::nullopt;
    const auto* start = data + position;
    // memchr must not be given the null pointer of empty data, even for no bytes.
    const auto* zero = getRemaining() == 0
                           ? nullptr
                           : static_cast<const std::uint8_t*>(std::memchr(start, 0, getRemaining()));
    if (zero == nullptr)
    {
        fail("a text without its closing zero byte");
        return std::nullopt;
    }
    const auto length = static_cast<std::size_t>(zero - start);
    auto text = stringFromUtf8(start, length);
    if (!text)
    {
        fail("a text that is not UTF-8");
        return std::nullopt;
    }
    // Steps over the text and its zero byte. Moving after the checks makes the error offset of a
    // refused text point at its start.
    position += length + 1;
    return text;
}

std::optional<juce::String> BoundedTreeReader::readIdentifier(const char* what)
{
    auto name = readString();
    if (!name)
        return std::nullopt;
    // Checked before callers build a juce::Identifier from the text. An empty name is refused too.
    if (!juce::Identifier::isValidIdentifier(*name))
    {
        fail(juce::String(what) + " \"" + *name + "\" that is no identifier");
        return std::nullopt;
    }
    return name;
}

std::optional<juce::var> BoundedTreeReader::readVar()
{
    return readVarAt(1);
}

std::optional<juce::var> BoundedTreeReader::readVarAt(int depth)
{
    const auto numBytes = readCompressedInt();
    if (!numBytes)
        return std::nullopt;
    if (*numBytes < 0)
    {
        fail("a value of negative length");
        return std::nullopt;
    }
    // A void value is its length byte alone, with no marker after it.
    if (*numBytes == 0)
        return juce::var();
    if (!need(static_cast<std::size_t>(*numBytes), "a value"))
        return std::nullopt;

    // The length counts the marker, so an integer is stored with length 5: one marker byte and
    // four of body. At least one byte is known to be there, as zero and negative lengths have
    // returned.
    const auto marker = data[position++];
    const auto bodySize = static_cast<std::size_t>(*numBytes) - 1;
    const auto* body = data + position;
    const auto wrongSize = [this, bodySize](const char* what)
    {
        fail(juce::String(what) + " of " + juce::String(static_cast<juce::int64>(bodySize)) + " bytes");
        return std::nullopt;
    };

    switch (marker)
    {
    case markerInt:
        if (bodySize != 4)
            return wrongSize("an integer");
        position += 4;
        // Goes through 32 unsigned bits to keep the bit pattern: FF FF FF FF becomes -1.
        return juce::var(static_cast<int>(static_cast<std::uint32_t>(readLittleEndian(body, 4))));
    case markerInt64:
        if (bodySize != 8)
            return wrongSize("a 64-bit integer");
        position += 8;
        return juce::var(static_cast<juce::int64>(readLittleEndian(body, 8)));
    case markerDouble:
    {
        if (bodySize != 8)
            return wrongSize("a number");
        const auto bits = readLittleEndian(body, 8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        position += 8;
        return juce::var(value);
    }
    case markerBoolTrue:
    case markerBoolFalse:
        if (bodySize != 0)
            return wrongSize("a boolean");
        return juce::var(marker == markerBoolTrue);
    case markerString:
    {
        // The text's bytes end at the first zero byte within the value, as JUCE reads them.
        const auto* zero = static_cast<const std::uint8_t*>(std::memchr(body, 0, bodySize));
        const auto length = zero == nullptr ? bodySize : static_cast<std::size_t>(zero - body);
        auto text = stringFromUtf8(body, length);
        if (!text)
        {
            fail("a text value that is not UTF-8");
            return std::nullopt;
        }
        // Skips the whole body, including bytes after an early zero, so the next read starts where
        // the stored length says.
        position += bodySize;
        return juce::var(std::move(*text));
    }
    case markerBinary:
        position += bodySize;
        // An empty block has no data pointer, and JUCE compares blocks with memcmp, which must not
        // be given one: an empty binary value reads as void.
        if (bodySize == 0)
            return juce::var();
        return juce::var(juce::MemoryBlock(body, bodySize));
    case markerArray:
    {
        // The outermost value of a readVar call is at depth 1. With a limit of 64, an array at
        // depth 63 is read, and one at depth 64 is refused, even when empty.
        if (depth >= limits.maxDepth)
        {
            fail("values nested deeper than " + juce::String(limits.maxDepth) + " levels");
            return std::nullopt;
        }
        // The array's elements must fill its length exactly: read them within it.
        const auto outerEnd = end;
        // Lowering the end makes the checks in nested reads work against this array instead of the
        // whole data. It cannot pass the old end, because the value's length was checked above.
        end = position + bodySize;
        juce::Array<juce::var> elements;
        // A failed count becomes 0 instead of returning here, so control still reaches the line
        // that restores the end.
        const int count = readCompressedInt().value_or(0);
        // For the body 01 01 00 the count is 1 and one byte remains, enough for one void element.
        // A count of 2 would fail here before the loop.
        if (count < 0 || static_cast<std::size_t>(count) > getRemaining() / smallestElement)
            fail("an array of " + juce::String(count) + " elements in " +
                 juce::String(static_cast<juce::int64>(getRemaining())) + " bytes");
        for (int i = 0; !failed && i < count; ++i)
            if (auto element = readVarAt(depth + 1))
                elements.add(std::move(*element));
        if (!failed && position != end)
            fail("an array whose elements do not fill its length");
        // Must run on failure as well, so there is no return between lowering the end and this
        // line.
        end = outerEnd;
        if (failed)
            return std::nullopt;
        return juce::var(std::move(elements));
    }
    default:
        // A value of a kind this side does not know: skipped, as JUCE does, and read as void.
        position += bodySize;
        return juce::var();
    }
}

std::optional<juce::ValueTree> BoundedTreeReader::readTree()
{
    return readTreeAt(1);
}

std::optional<juce::ValueTree> BoundedTreeReader::readTreeAt(int depth)
{
    if (failed)
        return std::nullopt;
    if (depth > limits.maxDepth)
    {
        fail("trees nested deeper than " + juce::String(limits.maxDepth) + " levels");
        return std::nullopt;
    }

    const auto type = readIdentifier("a tree type");
    if (!type)
        return std::nullopt;
    juce::ValueTree tree{juce::Identifier(*type)};

    const auto numProperties = readCompressedInt();
    if (!numProperties)
        return std::nullopt;
    // With 10 bytes left, at most 3 properties can be claimed. The negative test comes first,
    // since the cast would turn a negative count into a huge one.
    if (*numProperties < 0 || static_cast<std::size_t>(*numProperties) > getRemaining() / smallestProperty)
    {
        fail("a tree of " + juce::String(*numProperties) + " properties in " +
             juce::String(static_cast<juce::int64>(getRemaining())) + " bytes");
        return std::nullopt;
    }
    for (int i = 0; i < *numProperties; ++i)
    {
        const auto name = readIdentifier("a property name");
        if (!name)
            return std::nullopt;
        // Values start at the tree's own depth, so trees and arrays share one nesting limit.
        auto value = readVarAt(depth);
        if (!value)
            return std::nullopt;
        // The value has been consumed either way, so the next property is read from the right
        // place. When a name repeats, the later finite value replaces the earlier one.
        if (isFiniteValue(*value))
            tree.setProperty(juce::Identifier(*name), std::move(*value), nullptr);
        else
            ++droppedNonFinite;
    }

    const auto numChildren = readCompressedInt();
    if (!numChildren)
        return std::nullopt;
    if (*numChildren < 0 || static_cast<std::size_t>(*numChildren) > getRemaining() / smallestChild)
    {
        fail("a tree of " + juce::String(*numChildren) + " children in " +
             juce::String(static_cast<juce::int64>(getRemaining())) + " bytes");
        return std::nullopt;
    }
    for (int i = 0; i < *numChildren; ++i)
    {
        auto child = readTreeAt(depth + 1);
        if (!child)
            return std::nullopt;
        tree.appendChild(*child, nullptr);
    }
    // Bytes after the tree stay unread and are no failure; getRemaining tells a caller about them.
    return tree;
}

} // namespace selvane::vt::io
