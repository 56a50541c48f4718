/*
 * Checks a reader for the binary stream form of JUCE value trees against streams that JUCE writes
 * itself and against bytes put together by hand. Well-formed streams must give a tree equivalent
 * to the one written, except that properties with non-finite numbers are left out and counted.
 * Broken streams must give an empty optional together with an error text, and the tests look for a
 * typical word in it to see which check refused the data. Counts, lengths, text encoding, nesting
 * depth and cut-off data are covered in turn.
 */
#include "model/io/BoundedTreeReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using selvane::vt::io::BoundedTreeReader;
using selvane::vt::io::isFiniteValue;

namespace
{

// Lets JUCE do the writing, so the reader is measured against the real stream form and not against
// a second implementation of it in the tests.
juce::MemoryBlock written(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return out.getMemoryBlock();
}

// A value written alone has no property name and no tree around it, so it is read back with
// readVar and not with readTree.
juce::MemoryBlock written(const juce::var& value)
{
    juce::MemoryOutputStream out;
    value.writeToStream(out);
    return out.getMemoryBlock();
}

/** Bytes put together by hand, in the stream forms. */
class Bytes
{
public:
    Bytes& byte(int b)
    {
        // The parameter is an int so that bytes above 127, such as 0xC3, can be given without a
        // cast at the call.
        out.writeByte(static_cast<char>(b));
        return *this;
    }
    Bytes& text(const char* t)
    {
        // The closing zero is written too, as the stream form needs it to end a text: "ROOT" takes
        // five bytes. For text without its end, tests use raw instead.
        out.write(t, std::strlen(t) + 1);
        return *this;
    }
    Bytes& compressed(int n)
    {
        // The first byte holds the number of bytes that follow, with its top bit as the sign, then
        // comes the magnitude with the lowest byte first. So 0 is the single byte 0, and 300 is 2,
        // 0x2C, 0x01.
        out.writeCompressedInt(n);
        return *this;
    }
    Bytes& value(const juce::var& v)
    {
        v.writeToStream(out);
        return *this;
    }
    Bytes& tree(const juce::ValueTree& t)
    {
        t.writeToStream(out);
        return *this;
    }
    Bytes& raw(std::initializer_list<int> bytes)
    {
        for (auto b : bytes)
            byte(b);
        return *this;
    }
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }

private:
    juce::MemoryOutputStream out;
};

juce::ValueTree sampleTree()
{
    juce::ValueTree root("ROOT");
    root.setProperty("int", 42, nullptr);
    root.setProperty("negative", -7, nullptr);
    // Needs more than 32 bits, so a reader that narrowed the value to an int would lose it. The
    // cast has to come before the shift for the same reason.
    root.setProperty("int64", static_cast<juce::int64>(1) << 40, nullptr);
    root.setProperty("double", -0.125, nullptr);
    root.setProperty("yes", true, nullptr);
    root.setProperty("no", false, nullptr);
    root.setProperty("text", juce::String::fromUTF8("Bühne – Raum 3"), nullptr);
    root.setProperty("empty", juce::String(), nullptr);
    root.setProperty("void", juce::var(), nullptr);
    // The size is given explicitly because the data starts with a zero byte, at which a text
    // length would stop.
    root.setProperty("binary", juce::var(juce::MemoryBlock("\0\1\2\3", 4)), nullptr);
    juce::Array<juce::var> inner{1, "two", 3.5};
    root.setProperty("array", juce::Array<juce::var>{juce::var(inner), juce::var(), false}, nullptr);

    juce::ValueTree child("CHILD");
    child.setProperty("uuid", juce::Uuid().toString(), nullptr);
    child.appendChild(juce::ValueTree("GRANDCHILD"), nullptr);
    root.appendChild(child, nullptr);
    root.appendChild(juce::ValueTree("OTHER_CHILD"), nullptr);
    return root;
}

/** A random tree of random values, for comparing with what JUCE writes. */
juce::ValueTree randomTree(std::mt19937& random, int depth)
{
    std::uniform_int_distribution<int> pick(0, 9);
    juce::ValueTree tree("T" + juce::String(pick(random)));
    const int properties = pick(random);
    for (int i = 0; i < properties; ++i)
    {
        juce::var value;
        // Seven of the ten picks have a case. For 7, 8 and 9 the value stays void, so void
        // properties turn up often.
        switch (pick(random))
        {
        case 0:
            value = static_cast<int>(random());
            break;
        case 1:
            value = static_cast<juce::int64>(random()) << 20;
            break;
        case 2:
            value = std::uniform_real_distribution<double>(-1e6, 1e6)(random);
            break;
        case 3:
            value = pick(random) > 4;
            break;
        case 4:
            value = juce::String::repeatedString("ab", pick(random));
            break;
        case 5:
            value = juce::Array<juce::var>{1.5, "x", juce::Array<juce::var>{}};
            break;
        case 6:
            // The size is at least 1, because an empty binary value reads back as void and the
            // tree would then not be equivalent to the original.
            value = juce::var(juce::MemoryBlock(static_cast<std::size_t>(1 + pick(random)), true));
            break;
        default:
            break;
        }
        tree.setProperty("p" + juce::String(i), value, nullptr);
    }
    // Up to three children per node, and none from depth 5 on. That makes six levels at most, well
    // within the default limit of 64 that readTree uses.
    if (depth < 5)
        for (int i = pick(random) / 3; --i >= 0;)
            tree.appendChild(randomTree(random, depth + 1), nullptr);
    return tree;
}

struct ReadResult
{
    std::optional<juce::ValueTree> tree;
    juce::String error;
};

ReadResult readTree(const juce::MemoryBlock& bytes, int maxDepth = 64)
{
    BoundedTreeReader reader(bytes.getData(), bytes.getSize(), {maxDepth});
    auto tree = reader.readTree();
    // The error is handed out along with the tree because the reader itself ends with this
    // function. It is fetched after reading, since reading is what sets it.
    return {tree, reader.getError()};
}

} // namespace

TEST(BoundedTreeReader, ReadsWhatJuceWritesExactly)
{
    const auto tree = sampleTree();
    const auto bytes = written(tree);
    BoundedTreeReader reader(bytes);
    const auto read = reader.readTree();
    ASSERT_TRUE(read.has_value()) << reader.getError();
    EXPECT_TRUE(read->isEquivalentTo(tree));
    // Nothing may be left over: a reader that stopped early could still have returned a matching
    // tree.
    EXPECT_EQ(reader.getRemaining(), 0u);
    // These kinds are checked separately because comparing two juce::var values can convert
    // between them, so an int and an int64 of the same value count as equal.
    EXPECT_TRUE(read->getProperty("array")[0].isArray());
    EXPECT_TRUE(read->getProperty("binary").isBinaryData());
    EXPECT_TRUE(read->getProperty("int64").isInt64());

    // The fixed seed repeats the same trees on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20240611);
    for (int i = 0; i < 200; ++i)
    {
        const auto original = randomTree(random, 0);
        const auto result = readTree(written(original));
        ASSERT_TRUE(result.tree.has_value()) << result.error;
        ASSERT_TRUE(result.tree->isEquivalentTo(original)) << original.toXmlString();
    }
}

TEST(BoundedTreeReader, ReadsTheSmallFormsOneAfterAnother)
{
    const auto bytes = Bytes()
                           .compressed(0)
                           .compressed(-300)
                           .compressed(std::numeric_limits<int>::max())
                           .text("INDEXED_COLLECTION#INPUT_CHANNELS:2")
                           .value(juce::String("x"))
                           .value(juce::var())
                           .block();
    BoundedTreeReader reader(bytes);
    // The reads have to follow the order of writing, since the stream has no marks that say what
    // comes next.
    EXPECT_EQ(reader.readCompressedInt(), 0);
    EXPECT_EQ(reader.readCompressedInt(), -300);
    EXPECT_EQ(reader.readCompressedInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(reader.readString(), "INDEXED_COLLECTION#INPUT_CHANNELS:2");
    EXPECT_EQ(reader.readVar(), juce::var("x"));
    const auto empty = reader.readVar();
    // A void value is a successful read: the optional is filled and holds a void var. An empty
    // optional would mean failure.
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isVoid());
    EXPECT_EQ(reader.getRemaining(), 0u);
    // Reading past the end returns nothing and also puts the reader into its failed state.
    EXPECT_FALSE(reader.readByte().has_value());
    EXPECT_TRUE(reader.hasFailed());
}

// Every count and length is checked against what remains before anything is made of it.
TEST(BoundedTreeReader, RefusesCountsAndLengthsTheBytesCannotHold)
{
    // The reason is a fragment of the expected error text. It makes sure that the intended check
    // refused the bytes and not some other one that happened to fail as well.
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* reason;
    };
    // A tree is its type, the property count, the properties, the child count and the children. A
    // value starts with a length that includes its marker byte. In the overrunning array the
    // length is 4: the marker takes 1 and the count 2, which leaves 1 byte for an integer element
    // that needs 7. In the array with bytes over, 5 - 1 - 2 leaves 2, and the void element uses
    // just one of them.
    const std::vector<Case> cases{
        {"property count 0x7FFFFFFF", Bytes().text("ROOT").compressed(0x7FFFFFFF).block(), "properties"},
        {"negative property count", Bytes().text("ROOT").compressed(-1).block(), "properties"},
        {"child count 0x7FFFFFFF", Bytes().text("ROOT").compressed(0).compressed(0x7FFFFFFF).block(),
         "children"},
        {"child count one more than there are",
         Bytes()
             .text("ROOT")
             .compressed(0)
             .compressed(2)
             .tree(juce::ValueTree("C"))
             .raw({'D', 0, 0, 1})
             .block(),
         "needs"},
        {"compressed number of 5 bytes", Bytes().text("ROOT").raw({5, 1, 0, 0, 0, 0}).block(), "compressed"},
        {"compressed number cut short", Bytes().text("ROOT").raw({4, 1}).block(), "needs"},
        {"type without its zero byte", Bytes().raw({'R', 'O', 'O', 'T'}).block(), "closing zero"},
        {"empty type", Bytes().text("").compressed(0).compressed(0).block(), "no identifier"},
        {"type that is no identifier", Bytes().text("TWO WORDS").compressed(0).compressed(0).block(),
         "no identifier"},
        {"type that is not UTF-8", Bytes().raw({'A', 0xC3, 0x28, 0}).compressed(0).compressed(0).block(),
         "UTF-8"},
        {"value longer than the rest",
         Bytes().text("ROOT").compressed(1).text("p").compressed(1000).byte(5).block(), "needs"},
        {"binary value claiming 0x7FFFFFF0 bytes",
         Bytes().text("ROOT").compressed(1).text("p").compressed(0x7FFFFFF0).byte(8).raw({1, 2, 3}).block(),
         "needs"},
        {"negative value length", Bytes().text("ROOT").compressed(1).text("p").compressed(-5).block(),
         "negative"},
        {"integer of 3 bytes",
         Bytes().text("ROOT").compressed(1).text("p").compressed(4).raw({1, 1, 2, 3}).block(), "integer"},
        {"number of 4 bytes",
         Bytes().text("ROOT").compressed(1).text("p").compressed(5).raw({4, 0, 0, 0, 0}).block(), "number"},
        {"array count 0x7FFFFFFF",
         Bytes().text("ROOT").compressed(1).text("p").compressed(6).byte(7).compressed(0x7FFFFFFF).block(),
         "array"},
        {"array whose elements overrun it",
         Bytes().text("ROOT").compressed(1).text("p").compressed(4).byte(7).compressed(1).value(5).block(),
         "needs"},
        {"array whose elements leave bytes over",
         Bytes()
             .text("ROOT")
             .compressed(1)
             .text("p")
             .compressed(5)
             .byte(7)
             .compressed(1)
             .compressed(0)
             .byte(0)
             .compressed(0)
             .block(),
         "fill"},
        {"text value with an overlong form",
         Bytes().text("ROOT").compressed(1).text("p").compressed(4).byte(5).raw({0xC0, 0xAF, 0}).block(),
         "UTF-8"},
        {"text value that is not UTF-8",
         Bytes().text("ROOT").compressed(1).text("p").compressed(3).byte(5).raw({0xFF, 0}).block(), "UTF-8"},
    };

    for (const auto& c : cases)
    {
        const auto result = readTree(c.bytes);
        // A plain expectation, so the remaining cases still run after a failure, and the name
        // tells which one it was.
        EXPECT_FALSE(result.tree.has_value()) << c.name;
        EXPECT_TRUE(result.error.contains(c.reason)) << c.name << ": " << result.error;
    }
}

TEST(BoundedTreeReader, CapsTheNestingDepth)
{
    juce::ValueTree deep("LEVEL");
    // A ValueTree is a handle to a shared node, so appending to leaf makes deep grow. The loop
    // starts at 1 and adds nine nodes to the first, giving ten levels: a limit of 10 accepts them
    // and 9 does not.
    auto leaf = deep;
    for (int i = 1; i < 10; ++i)
    {
        juce::ValueTree next("LEVEL");
        leaf.appendChild(next, nullptr);
        leaf = next;
    }
    EXPECT_TRUE(readTree(written(deep), 10).tree.has_value());
    const auto tooDeep = readTree(written(deep), 9);
    EXPECT_FALSE(tooDeep.tree.has_value());
    EXPECT_TRUE(tooDeep.error.contains("deeper")) << tooDeep.error;

    // Arrays in arrays count too.
    Bytes nested;
    nested.text("ROOT").compressed(1).text("p");
    // Far above the default limit of 64, which applies here because no depth is passed to
    // readTree.
    const int levels = 1000;
    // Each level is its length, the marker, the count 1, then the next level; the innermost is void.
    juce::MemoryOutputStream inner;
    inner.writeCompressedInt(0);
    juce::MemoryBlock level = inner.getMemoryBlock();
    // Built from the inside out, because a length stands in front of the content it describes and
    // that content has to exist first.
    for (int i = 0; i < levels; ++i)
    {
        juce::MemoryOutputStream out;
        out.writeCompressedInt(static_cast<int>(level.getSize()) + 2);
        out.writeByte(7);
        out.writeCompressedInt(1);
        out.write(level.getData(), level.getSize());
        level = out.getMemoryBlock();
    }
    auto bytes = nested.block();
    // No child count for the root follows. The depth limit is expected to stop the reader inside
    // the value, before it would look for one.
    bytes.append(level.getData(), level.getSize());
    const auto arrays = readTree(bytes);
    EXPECT_FALSE(arrays.tree.has_value());
    EXPECT_TRUE(arrays.error.contains("deeper")) << arrays.error;
}

TEST(BoundedTreeReader, EveryCutShortStreamIsRefused)
{
    const auto bytes = written(sampleTree());
    // Covers each shorter length from 0 up to one byte less than the whole. All must fail, because
    // the stream ends with the child count of the last child and so even its final byte is needed.
    for (std::size_t size = 0; size < bytes.getSize(); ++size)
    {
        BoundedTreeReader reader(bytes.getData(), size);
        EXPECT_FALSE(reader.readTree().has_value()) << size;
        EXPECT_TRUE(reader.hasFailed());
    }

    // Empty data may have no bytes at all behind it: a block that was never filled, or none.
    const juce::MemoryBlock none;
    // Makes sure that the loop below really tests a null pointer and not just a size of zero.
    ASSERT_EQ(none.getData(), nullptr);
    // The loop variable is a copy because the elements of a braced list are const, while reading
    // changes the reader.
    for (auto reader : {BoundedTreeReader(none), BoundedTreeReader(nullptr, 0)})
    {
        EXPECT_FALSE(reader.readTree().has_value());
        // The type of the root is read first, so with no bytes the complaint is about its missing
        // end.
        EXPECT_TRUE(reader.getError().contains("closing zero")) << reader.getError();
    }
}

TEST(BoundedTreeReader, LeavesOutPropertiesWithNumbersThatAreNotFinite)
{
    juce::ValueTree tree("ROOT");
    tree.setProperty("x", 1.5, nullptr);
    tree.setProperty("nan", std::numeric_limits<double>::quiet_NaN(), nullptr);
    tree.setProperty("inf", -std::numeric_limits<double>::infinity(), nullptr);
    tree.setProperty("inArray", juce::Array<juce::var>{1.0, std::numeric_limits<double>::infinity()},
                     nullptr);
    juce::ValueTree child("CHILD");
    child.setProperty("y", std::numeric_limits<double>::quiet_NaN(), nullptr);
    child.setProperty("z", 2, nullptr);
    tree.appendChild(child, nullptr);

    const auto bytes = written(tree);
    BoundedTreeReader reader(bytes);
    const auto read = reader.readTree();
    ASSERT_TRUE(read.has_value()) << reader.getError();
    // The four are nan, inf, inArray and y in the child. The array is dropped as a whole and
    // counted once, although its first element is finite.
    EXPECT_EQ(reader.getDroppedNonFiniteNumbers(), 4);
    EXPECT_EQ(read->getNumProperties(), 1);
    EXPECT_EQ(read->getProperty("x"), juce::var(1.5));
    // Leaving out y must not disturb what follows it in the stream, so z is still read correctly.
    EXPECT_FALSE(read->getChild(0).hasProperty("y"));
    EXPECT_EQ(read->getChild(0).getProperty("z"), juce::var(2));

    // A single value is handed back as it is, for the caller to judge.
    const auto nan = written(juce::var(std::numeric_limits<double>::quiet_NaN()));
    BoundedTreeReader valueReader(nan);
    const auto value = valueReader.readVar();
    ASSERT_TRUE(value.has_value());
    EXPECT_FALSE(isFiniteValue(*value));
    EXPECT_TRUE(isFiniteValue(juce::Array<juce::var>{1, 2.5, "x"}));
}

TEST(BoundedTreeReader, SkipsValuesOfUnknownKindsAsJuceDoes)
{
    // JUCE writes var::undefined() as marker 9 and reads any marker it does not know as void.
    const auto bytes = Bytes()
                           .text("ROOT")
                           .compressed(2)
                           .text("undefined")
                           .value(juce::var::undefined())
                           .text("future")
                           .compressed(4)
                           .raw({42, 1, 2, 3})
                           .compressed(0)
                           .block();
    // The unknown marker 42 comes with a length of 4, so three more bytes have to be skipped after
    // it. Skipping too few would make the reader take one of them for the child count.
    const auto result = readTree(bytes);
    ASSERT_TRUE(result.tree.has_value()) << result.error;
    EXPECT_TRUE(result.tree->getProperty("undefined").isVoid());
    EXPECT_TRUE(result.tree->getProperty("future").isVoid());
    // Both properties stay in the tree with void values, unlike those with non-finite numbers,
    // which are left out.
    EXPECT_EQ(result.tree->getNumProperties(), 2);

    // The value length of 1 covers the marker alone, so the binary value has no content. It is
    // accepted and reads as void.
    const auto emptyBinary =
        Bytes().text("ROOT").compressed(1).text("blob").compressed(1).byte(8).compressed(0).block();
    const auto withEmptyBinary = readTree(emptyBinary);
    ASSERT_TRUE(withEmptyBinary.tree.has_value()) << withEmptyBinary.error;
    EXPECT_TRUE(withEmptyBinary.tree->getProperty("blob").isVoid());
}
