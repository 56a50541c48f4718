/*
 * Checks the bytes of a stored juce::ValueTree before JUCE reads them. Walk follows the same
 * binary layout without building a tree: `tree` reads a type, properties and children, `var` reads
 * one value, and both recurse with a single shared `position`. A check that fails records its text
 * through `fail` and returns false, which each caller passes up unchanged to run. readCheckedTree
 * lets JUCE build the tree only when no fault was found.
 */
#include "snapshots/file/CheckedTreeData.h"

#include "common/text/Utf8.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace selvane::snapshots
{

namespace
{

// The markers of var::writeToStream.
enum class Marker : std::uint8_t
{
    int32 = 1,
    boolTrue = 2,
    boolFalse = 3,
    float64 = 4,
    text = 5,
    int64 = 6,
    array = 7,
    binary = 8,
    undefined = 9,
};

// The fewest bytes one item can take: a property is a one-character name with its zero and a
// void value; a child tree is a one-character type with its zero and two zero counts.
constexpr std::size_t minPropertyBytes = 3;
constexpr std::size_t minChildBytes = 4;
// A void item is the single byte 0, a compressed length of zero with no marker after it.
constexpr std::size_t minArrayItemBytes = 1;

// Good for one run over bytes it does not own. `position` never passes `size`; each read is
// checked against remaining() before it moves on, and that keeps the unsigned subtraction there
// from wrapping.
class Walk
{
public:
    Walk(const void* dataToWalk, std::size_t sizeToWalk, int maxDepthToUse)
        : bytes(static_cast<const std::uint8_t*>(dataToWalk))
        , size(sizeToWalk)
        , maxDepth(maxDepthToUse)
    {
    }

    std::optional<juce::String> run()
    {
        if (size == 0)
            return juce::String("no data");
        if (!tree(1))
            return fault;
        // The tree must use up the data exactly; a sound tree with extra bytes behind it is
        // refused as well.
        if (position != size)
        {
            fail(juce::String(size - position) + " bytes follow the tree");
            return fault;
        }
        return std::nullopt;
    }

private:
    std::size_t remaining() const { return size - position; }

    // Returns false so that a check can record its reason and give up in one statement. The offset
    // is where the walk stands, which can be just past the field at fault.
    bool fail(const juce::String& why)
    {
        fault = why + " at byte " + juce::String(position);
        return false;
    }

    // Compares with what remains instead of adding to `position`, so a huge count cannot overflow
    // the sum and slip through.
    bool need(std::size_t count, const char* what)
    {
        if (count <= remaining())
            return true;
        return fail(juce::String(what) + " needs " + juce::String(count) + " bytes, " +
                    juce::String(remaining()) + " remain");
    }

    /** The writeCompressedInt form: a byte with the sign bit and the number of bytes (0 to 4)
        that follow, little-endian. */
    bool compressedInt(std::int64_t& value, const char* what)
    {
        if (!need(1, what))
            return false;
        const auto head = bytes[position];
        // The low seven bits give the number of bytes and the top bit the sign. For example 0x82
        // 0x2C 0x01 has two bytes, 0x2C + (0x01 << 8) = 300, and the sign bit makes it -300.
        const auto length = static_cast<std::size_t>(head & 0x7f);
        if (length > 4)
            return fail(juce::String(what) + " has a length byte of " + juce::String(length));
        ++position;
        if (!need(length, what))
            return false;

        std::uint32_t magnitude = 0;
        for (std::size_t i = 0; i < length; ++i)
            magnitude |= static_cast<std::uint32_t>(bytes[position + i]) << (8 * i);
        position += length;
        // JUCE reads the magnitude as an int and negates it, so it must fit one.
        if (magnitude > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            return fail(juce::String(what) + " is out of range");
        // Negated in 64 bits, where each magnitude that passed the test above has its negative.
        value = (head & 0x80) != 0 ? -static_cast<std::int64_t>(magnitude) : magnitude;
        return true;
    }

    /** A count of items that each take at least `minBytes`, all of which must fit. */
    bool count(std::int64_t& value, std::size_t minBytes, const char* what)
    {
        if (!compressedInt(value, what))
            return false;
        if (value < 0)
            return fail(juce::String(what) + " is negative");
        // Stops an absurd count before the loop over its items begins. With 10 bytes left and at
        // least 3 per property, 10 / 3 = 3, so a count of 4 is refused at once. Dividing avoids
        // the overflow that multiplying could bring.
        if (static_cast<std::uint64_t>(value) > remaining() / minBytes)
            return fail(juce::String(what) + " " + juce::String(value) + " cannot fit in the " +
                        juce::String(remaining()) + " bytes that remain");
        return true;
    }

    /** The writeString form: UTF-8 up to a zero byte, which must be there. */
    bool text(juce::String& value, const char* what)
    {
        const auto* start = bytes + position;
        // The search ends at the last byte in bounds, so a text without its zero is reported and
        // not read past the data.
        const auto* zero = static_cast<const std::uint8_t*>(std::memchr(start, 0, remaining()));
        if (zero == nullptr)
            return fail(juce::String(what) + " has no end");
        const auto length = static_cast<std::size_t>(zero - start);
        const auto utf8 = stringFromUtf8(start, length);
        if (!utf8.has_value())
            return fail(juce::String(what) + " is not UTF-8");
        value = *utf8;
        position += length + 1;
        return true;
    }

    bool name(juce::String& value, const char* what)
    {
        if (!text(value, what))
            return false;
        // The minimum sizes of three and four bytes count on names of at least one character.
        if (value.isEmpty())
            return fail(juce::String(what) + " is empty");
        return true;
    }

    // `depth` counts nested arrays only, starting at 1 for a property's own value. `property`
    // serves the fault texts; array items use the name of the property that holds them.
    bool var(int depth, const juce::String& property)
    {
        std::int64_t length = 0;
        if (!compressedInt(length, "a value's length"))
            return false;
        if (length < 0)
            return fail("a value's length is negative");
        if (length == 0)
            return true; // void
        if (!need(static_cast<std::size_t>(length), "a value"))
            return false;

        const auto marker = static_cast<Marker>(bytes[position]);
        // The length includes the marker byte: an int32 is stored with length 5, which leaves a
        // payload of 4.
        const auto payload = static_cast<std::size_t>(length) - 1;
        const auto payloadStart = position + 1;
        const auto exactly = [&](std::size_t expected)
        {
            if (payload == expected)
                return true;
            return fail("a value of property '" + property + "' has " + juce::String(payload) +
                        " bytes where " + juce::String(expected) + " belong");
        };

        switch (marker)
        {
        case Marker::boolTrue:
        case Marker::boolFalse:
        case Marker::undefined:
            if (!exactly(0))
                return false;
            break;
        case Marker::int32:
            if (!exactly(4))
                return false;
            break;
        case Marker::int64:
            if (!exactly(8))
                return false;
            break;
        case Marker::float64:
        {
            if (!exactly(8))
                return false;
            std::uint64_t raw = 0;
            // Put together byte by byte from little-endian, so the result does not depend on the
            // byte order or alignment of the machine.
            for (std::size_t i = 0; i < 8; ++i)
                raw |= static_cast<std::uint64_t>(bytes[payloadStart + i]) << (8 * i);
            double number = 0.0;
            std::memcpy(&number, &raw, sizeof(number));
            if (!std::isfinite(number))
                return fail("property '" + property + "' holds a number that is not finite");
            break;
        }
        case Marker::text:
        {
            // The text and its zero byte; JUCE stops at the first zero.
            if (payload == 0 || bytes[payloadStart + payload - 1] != 0)
                return fail("a text of property '" + property + "' does not end with its zero byte");
            const auto text =
                std::string_view(reinterpret_cast<const char*>(bytes + payloadStart), payload - 1);
            if (text.find('\0') != std::string_view::npos || !isValidUtf8(text))
                return fail("a text of property '" + property + "' is not UTF-8");
            break;
        }
        // Raw bytes may hold anything; that they lie within the data was checked with the length.
        case Marker::binary:
            break;
        case Marker::array:
        {
            if (depth > maxDepth)
                return fail("arrays nest deeper than " + juce::String(maxDepth) + " levels");
            // In the shortest form, an array of one int32 has a payload of 9 bytes: two for the
            // count, two for the item's length, five for its marker and number.
            const auto end = payloadStart + payload;
            position = payloadStart;
            // The items are checked within the array's own length.
            const auto outerSize = size;
            // Moving the end inwards makes every check in the nested calls stop at this array, so
            // an item cannot reach into the data behind it.
            size = end;
            std::int64_t items = 0;
            bool ok = count(items, minArrayItemBytes, "an array's size");
            for (std::int64_t i = 0; ok && i < items; ++i)
                ok = var(depth + 1, property);
            // Items that end early would leave the walk at a different place than the stored
            // length says, and what follows would be read from the wrong byte.
            if (ok && position != end)
                ok = fail("an array of property '" + property + "' does not fill its length");
            // Restored on failure as well as success; arrays within arrays each put back the end
            // they found.
            size = outerSize;
            return ok;
        }
        default:
            return fail("a value of property '" + property + "' has the unknown marker " +
                        juce::String(static_cast<int>(marker)));
        }

        // Steps over the payload of the simple values; an array has already returned with
        // `position` at its own end.
        position = payloadStart + payload;
        return true;
    }

    bool tree(int depth)
    {
        // Tested before anything is read, which bounds the recursion: data that nests without end
        // gives a fault instead of using up the stack.
        if (depth > maxDepth)
            return fail("trees nest deeper than " + juce::String(maxDepth) + " levels");

        juce::String type;
        if (!name(type, "a tree's type"))
            return false;

        std::int64_t properties = 0;
        if (!count(properties, minPropertyBytes, "a property count"))
            return false;
        for (std::int64_t i = 0; i < properties; ++i)
        {
            juce::String property;
            // Array depth starts again at 1 for each property, so a value deep in the tree may
            // nest its arrays as far as one at the root.
            if (!name(property, "a property name") || !var(1, property))
                return false;
        }

        std::int64_t children = 0;
        if (!count(children, minChildBytes, "a child count"))
            return false;
        for (std::int64_t i = 0; i < children; ++i)
            if (!tree(depth + 1))
                return false;
        return true;
    }

    const std::uint8_t* bytes;
    // The end of the part being read: the whole data, or the current array while its items are
    // checked.
    std::size_t size;
    std::size_t position = 0;
    const int maxDepth;
    juce::String fault;
};

} // namespace

std::optional<juce::String> findTreeDataFault(const void* data, std::size_t size, int maxDepth)
{
    // A null pointer with a size would be read through; null with size 0 goes on to run, which
    // reports the same fault.
    if (data == nullptr && size > 0)
        return juce::String("no data");
    return Walk(data, size, maxDepth).run();
}

juce::ValueTree readCheckedTree(const juce::MemoryBlock& data, juce::String& fault)
{
    if (auto found = findTreeDataFault(data.getData(), data.getSize()))
    {
        // On a fault the returned tree is invalid and `fault` has text; on success `fault` is
        // emptied, so a caller may use one string for several reads.
        fault = *found;
        return {};
    }
    fault.clear();
    return juce::ValueTree::readFromData(data.getData(), data.getSize());
}

} // namespace selvane::snapshots
