/*
 * Checks the guard that judges a tree's binary form before JUCE reads it. Hand-written byte chains
 * go to findTreeDataFault, which answers nullopt for acceptable data or a text naming the fault;
 * readCheckedTree takes a block and gives the tree, or an invalid tree and the fault. The tests go
 * from a tree holding many kinds of value, through a table of broken forms and the nesting limits,
 * to thousands of randomly damaged copies. A chain knows nothing of the format as a whole, so the
 * order of its calls is the order of the bytes.
 */
#include "snapshots/file/CheckedTreeData.h"

#include "snapshots/support/SnapshotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace selvane;
using snapshots::findTreeDataFault;

namespace
{

/** Writes JUCE's binary forms by hand, also wrong ones. */
class Bytes
{
public:
    Bytes& byte(int value)
    {
        // The cast keeps the low eight bits, so a caller can pass 0xff as an int in a braced list
        // without a narrowing error.
        data.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    Bytes& raw(std::initializer_list<int> values)
    {
        for (const auto value : values)
            byte(value);
        return *this;
    }
    Bytes& text(const std::string& value)
    {
        // The closing zero is added here, so text("") is a single zero byte and makes the empty
        // names in the table. A text without its end has to be written with raw.
        data.insert(data.end(), value.begin(), value.end());
        return byte(0);
    }
    /** The writeCompressedInt form. */
    Bytes& count(int value)
    {
        // JUCE's own writer makes the bytes: a length byte, whose top bit is the sign, then the
        // magnitude from its low byte up. 1000 becomes 2, 0xe8, 0x03, and 0 is a lone zero byte.
        juce::MemoryOutputStream out;
        out.writeCompressedInt(value);
        const auto* bytes = static_cast<const std::uint8_t*>(out.getData());
        data.insert(data.end(), bytes, bytes + out.getDataSize());
        return *this;
    }
    Bytes& float64(double value)
    {
        std::uint64_t bits = 0;
        // Copying the bits keeps a NaN or an infinity as given. The shifts below put the low byte
        // first on any machine, so 2.5 ends in 0x04, 0x40; the 9 counts the marker and these eight
        // bytes.
        std::memcpy(&bits, &value, sizeof(bits));
        count(9).byte(4);
        for (int i = 0; i < 8; ++i)
            byte(static_cast<int>((bits >> (8 * i)) & 0xff));
        return *this;
    }
    Bytes& append(const Bytes& other)
    {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    /** A value: its length, its marker and its payload. */
    Bytes& value(int marker, const Bytes& payload)
    {
        // The length covers the marker too, hence the + 1: a payload of one byte gives length 2.
        // Cases that need a wrong length write count and byte themselves.
        return count(static_cast<int>(payload.data.size()) + 1).byte(marker).append(payload);
    }
    /** A leaf tree's start: its type and one property, whose value comes next. */
    Bytes& treeWithOneProperty(const std::string& type, const std::string& property)
    {
        // The caller still has to add the value and then a count(0) for the children.
        return text(type).count(1).text(property);
    }

    std::optional<juce::String> fault() const { return findTreeDataFault(data.data(), data.size()); }

    std::vector<std::uint8_t> data;
};

juce::ValueTree treeWithEveryKindOfValue()
{
    juce::ValueTree tree("ROOT");
    tree.setProperty("int", 42, nullptr);
    tree.setProperty("negative", -7, nullptr);
    // Bit 40 does not fit in 32 bits, so this value cannot come back whole through the int form.
    tree.setProperty("int64", static_cast<juce::int64>(1) << 40, nullptr);
    tree.setProperty("yes", true, nullptr);
    tree.setProperty("no", false, nullptr);
    tree.setProperty("double", 2.5, nullptr);
    tree.setProperty("text", juce::String::fromUTF8("B\xc3\xbchne"), nullptr);
    tree.setProperty("empty", juce::String(), nullptr);
    // The length is given because the block has a zero in its middle, where a reader that stops at
    // zeros would cut it off.
    tree.setProperty("binary", juce::var(juce::MemoryBlock("\x01\x00\x02", 3)), nullptr);
    tree.setProperty("void", juce::var(), nullptr);
    tree.setProperty("undefined", juce::var::undefined(), nullptr);
    // An array within an array makes the check descend and apply its value rules again further
    // down.
    juce::Array<juce::var> inner{1, "two"};
    tree.setProperty("array", juce::Array<juce::var>{3.0, juce::var(inner), juce::var()}, nullptr);

    juce::ValueTree child("CHILD");
    child.setProperty("uuid", "0123456789abcdef0123456789abcdef", nullptr);
    child.appendChild(juce::ValueTree("GRANDCHILD"), nullptr);
    tree.appendChild(child, nullptr);
    tree.appendChild(juce::ValueTree("EMPTY"), nullptr);
    return tree;
}

} // namespace

TEST(CheckedTreeData, AcceptsWhatJuceWritesAndReadsItBackWhole)
{
    const auto tree = treeWithEveryKindOfValue();
    const auto binary = test::binaryOf(tree);
    EXPECT_EQ(findTreeDataFault(binary.getData(), binary.getSize()), std::nullopt);

    juce::String fault;
    const auto read = snapshots::readCheckedTree(binary, fault);
    EXPECT_TRUE(fault.isEmpty()) << fault;
    ASSERT_TRUE(read.isValid());
    // Being accepted is not enough: isEquivalentTo compares types, properties and children all the
    // way down, so a value lost or changed on the way would show.
    EXPECT_TRUE(read.isEquivalentTo(tree));
}

TEST(CheckedTreeData, RefusesDamagedAndCraftedData)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();
    // Each level writes a type, no properties and a child count of 1, the last one 0. A child is
    // its parent's last part, so nothing has to be closed afterwards: deep(2) is T 0 0 1 1 T 0 0
    // 0.
    const auto deep = [](int levels)
    {
        Bytes bytes;
        for (int i = 0; i < levels; ++i)
            bytes.text("T").count(0).count(i + 1 < levels ? 1 : 0);
        return bytes;
    };
    const auto nestedArrays = [](int levels)
    {
        // Each array holds the next one; the innermost is empty.
        Bytes array = Bytes().value(7, Bytes().count(0));
        // Built from the inside out, since an outer length can be counted only once its payload is
        // complete. The right side copies the old array before the assignment replaces it.
        for (int i = 1; i < levels; ++i)
            array = Bytes().value(7, Bytes().count(1).append(array));
        return Bytes().treeWithOneProperty("T", "p").append(array).count(0);
    };

    struct Case
    {
        const char* label;
        Bytes bytes;
        // A fragment that the fault must contain, so the cases do not depend on the rest of its
        // wording.
        const char* fault;
    };
    // In "an array shorter than its length" the empty array uses one of its three payload bytes.
    // The last case leaves three bytes for a child, whose shortest form takes four: one letter,
    // its zero and two counts.
    const std::vector<Case> cases{
        {"no bytes", Bytes(), "no data"},
        {"a type without its zero", Bytes().raw({'T', 'R'}), "a tree's type has no end"},
        {"an empty type", Bytes().text("").count(0).count(0), "a tree's type is empty"},
        {"a type that is not UTF-8", Bytes().raw({'T', 0xc3, 0}).count(0).count(0),
         "a tree's type is not UTF-8"},
        {"a property count with five length bytes", Bytes().text("T").raw({5, 1, 0, 0, 0, 0}),
         "a property count has a length byte of 5"},
        {"a property count the bytes cannot hold", Bytes().text("T").count(0x7fffffff),
         "a property count 2147483647 cannot fit"},
        {"a negative property count", Bytes().text("T").count(-1).count(0), "a property count is negative"},
        {"a count beyond int", Bytes().text("T").raw({4, 0xff, 0xff, 0xff, 0xff}),
         "a property count is out of range"},
        {"a cut-off count", Bytes().text("T").raw({2, 1}), "a property count needs 2 bytes, 1 remain"},
        {"a child count the bytes cannot hold",
         Bytes().text("T").count(0).count(1000).text("C").count(0).count(0), "a child count 1000 cannot fit"},
        {"a property without a name", Bytes().text("T").count(1).text("").count(0).count(0),
         "a property name is empty"},
        {"a value longer than the data", Bytes().treeWithOneProperty("T", "p").count(100).byte(5).text("x"),
         "a value needs 100 bytes"},
        {"an unknown value marker", Bytes().treeWithOneProperty("T", "p").count(1).byte(10).count(0),
         "has the unknown marker 10"},
        {"an int of the wrong length", Bytes().treeWithOneProperty("T", "p").count(3).raw({1, 0, 0}).count(0),
         "has 2 bytes where 4 belong"},
        {"a bool with a payload", Bytes().treeWithOneProperty("T", "p").count(2).raw({2, 0}).count(0),
         "has 1 bytes where 0 belong"},
        {"a text without its zero",
         Bytes().treeWithOneProperty("T", "p").count(3).raw({5, 'a', 'b'}).count(0),
         "does not end with its zero byte"},
        {"a text that is not UTF-8",
         Bytes().treeWithOneProperty("T", "p").count(3).raw({5, 0xff, 0}).count(0),
         "a text of property 'p' is not UTF-8"},
        {"not a number", Bytes().treeWithOneProperty("T", "x").float64(nan).count(0),
         "property 'x' holds a number that is not finite"},
        {"infinity", Bytes().treeWithOneProperty("T", "x").float64(-infinity).count(0),
         "property 'x' holds a number that is not finite"},
        {"not a number in an array",
         Bytes().treeWithOneProperty("T", "a").value(7, Bytes().count(1).float64(nan)).count(0),
         "property 'a' holds a number that is not finite"},
        {"an array size the bytes cannot hold",
         Bytes().treeWithOneProperty("T", "a").value(7, Bytes().count(1000)).count(0),
         "an array's size 1000 cannot fit"},
        {"an array shorter than its length",
         Bytes().treeWithOneProperty("T", "a").value(7, Bytes().count(0).raw({0, 0})).count(0),
         "does not fill its length"},
        {"arrays nested too deep", nestedArrays(65), "arrays nest deeper than 64 levels"},
        {"trees nested too deep", deep(65), "trees nest deeper than 64 levels"},
        {"bytes after the tree", Bytes().text("T").count(0).count(0).byte(0), "1 bytes follow the tree"},
        {"a child cut off", Bytes().text("T").count(0).count(1).text("C").count(0),
         "a child count 1 cannot fit"},
    };

    for (const auto& c : cases)
    {
        const auto fault = c.bytes.fault();
        // Has to come before the dereference below; it also ends the test at the first case that
        // is wrongly accepted.
        ASSERT_TRUE(fault.has_value()) << c.label;
        EXPECT_TRUE(fault->contains(c.fault)) << c.label << ": " << *fault;
    }

    // The limits themselves are accepted.
    EXPECT_EQ(deep(64).fault(), std::nullopt);
    // 64 levels pass here and 65 are refused in the table, which pins both limits to the exact
    // level.
    EXPECT_EQ(nestedArrays(64).fault(), std::nullopt);
}

TEST(CheckedTreeData, RefusedDataGivesAnInvalidTreeAndTheFault)
{
    juce::String fault;
    // The explicit 7 keeps the zero after T from ending the literal. The bytes are the type and a
    // count with four length bytes holding 0x7fffffff; they use up the data, so 0 bytes remain at
    // byte 7.
    const auto tree = snapshots::readCheckedTree(juce::MemoryBlock("T\0\x04\xff\xff\xff\x7f", 7), fault);
    EXPECT_FALSE(tree.isValid());
    EXPECT_TRUE(fault.contains("a property count 2147483647 cannot fit in the 0 bytes that remain at byte 7"))
        << fault;
}

TEST(CheckedTreeData, DamagedCopiesOfRealDataAreRefusedOrReadSafely)
{
    // Every copy the check lets through must be one JUCE reads without trouble; the sanitizer
    // build watches the reads.
    const auto original = test::binaryOf(treeWithEveryKindOfValue());
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    juce::Random random(20240601);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round)
    {
        juce::MemoryBlock copy(original);
        // Taken before the block can change its size: setSize and insert may move the memory, so
        // the cases that call them do not use this pointer.
        auto* bytes = static_cast<std::uint8_t*>(copy.getData());
        const auto size = static_cast<int>(copy.getSize());
        switch (round % 4)
        {
        case 0:
            bytes[random.nextInt(size)] = static_cast<std::uint8_t>(random.nextInt(256));
            break;
        case 1:
            // nextInt(size) ends at size - 1, so the copy is at least one byte short and can be
            // empty.
            copy.setSize(static_cast<std::size_t>(random.nextInt(size)));
            break;
        case 2:
            for (int i = 0; i < 4; ++i)
                bytes[random.nextInt(size)] ^= static_cast<std::uint8_t>(1 << random.nextInt(8));
            break;
        default:
        {
            const auto at = static_cast<std::size_t>(random.nextInt(size));
            // Read as a count this is minus 0x7fffffff: 0x84 says that four bytes follow and that
            // the number is negative. The insertion also shifts the bytes behind it.
            const std::uint8_t inserted[] = {0x84, 0xff, 0xff, 0xff, 0x7f};
            copy.insert(inserted, sizeof(inserted), at);
            break;
        }
        }

        juce::String fault;
        const auto tree = snapshots::readCheckedTree(copy, fault);
        if (fault.isEmpty())
        {
            // The count guards against a check that refuses everything, which the loop alone would
            // let pass.
            ++accepted;
            ASSERT_TRUE(tree.isValid()) << "round " << round;
            // What JUCE writes for an accepted tree has to pass the check again.
            const auto again = test::binaryOf(tree);
            EXPECT_EQ(findTreeDataFault(again.getData(), again.getSize()), std::nullopt) << "round " << round;
        }
    }
    // Changed text and number bytes stay readable data.
    EXPECT_GT(accepted, 0);
}
