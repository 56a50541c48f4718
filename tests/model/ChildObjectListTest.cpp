/*
 * Exercises a list that keeps one object per matching child of a value tree, using a text log as
 * the witness. The fixture owns the tree and the log, and makeList() builds a list whose callbacks
 * create Items and write to that log. Items log their own making and destruction too, so a test
 * changes the tree and then compares the whole log, which checks the order of events as well as
 * their presence.
 */
#include "model/vt/ChildObjectList.h"

#include <gtest/gtest.h>

#include <vector>

using selvane::vt::ChildObjectList;

namespace
{
const juce::Identifier collectionType{"COLLECTION"};
const juce::Identifier itemType{"ITEM"};
const juce::Identifier otherType{"OTHER"};
const juce::Identifier nameId{"name"};

/** Records its own making and destruction by name. */
struct Item
{
    // The log is kept by reference, so it has to outlive the Item. The fixture holds it, and the
    // lists are locals of the test bodies, which are gone before the fixture is.
    Item(juce::String nameToUse, std::vector<juce::String>& logToUse)
        : name(std::move(nameToUse))
        , log(logToUse)
    {
        log.push_back("made " + name);
    }
    ~Item() { log.push_back("gone " + name); }

    juce::String name;
    std::vector<juce::String>& log;
};

juce::ValueTree item(const juce::String& name, const juce::Identifier& type = itemType)
{
    return juce::ValueTree(type, {{nameId, name}});
}

struct ChildObjectListTest : ::testing::Test
{
    // The callbacks capture the fixture, so what they record lands in the same log as the Items'
    // own entries. Filling the list from existing children logs "made" entries but no "changed".
    ChildObjectList<Item> makeList()
    {
        return ChildObjectList<Item>(collection, itemType,
                                     {.make = [this](const juce::ValueTree& child)
                                      { return std::make_unique<Item>(child[nameId].toString(), log); },
                                      .propertyChanged = [this](auto& entry, const juce::Identifier& property)
                                      { log.push_back(entry.object->name + " " + property.toString()); },
                                      .changed = [this] { log.push_back("changed"); }});
    }

    std::vector<juce::String> names(const ChildObjectList<Item>& list) const
    {
        std::vector<juce::String> result;
        for (const auto& entry : list.getEntries())
            result.push_back(entry.object->name);
        return result;
    }

    juce::ValueTree collection{collectionType};
    std::vector<juce::String> log;
};
} // namespace

TEST_F(ChildObjectListTest, MakesObjectsForTheChildrenThereInChildOrderAndSkipsOtherTypes)
{
    collection.appendChild(item("a"), nullptr);
    // Sits between the two matching children, so the expected "a", "b" shows that a skipped child
    // leaves no gap among the entries.
    collection.appendChild(item("x", otherType), nullptr);
    collection.appendChild(item("b"), nullptr);

    const auto list = makeList();

    EXPECT_EQ(names(list), (std::vector<juce::String>{"a", "b"}));
    EXPECT_EQ(log, (std::vector<juce::String>{"made a", "made b"}));
}

TEST_F(ChildObjectListTest, FollowsAdditionsRemovalsAndMovesByTreeIdentity)
{
    collection.appendChild(item("a"), nullptr);
    auto list = makeList();
    // Kept to prove later that the surviving entry still holds the very same object, not a new one
    // of equal name.
    const auto* first = list.getEntries().front().object.get();

    auto twin = item("a"); // equal content, another tree
    // The twin goes in front of the first child, and the move then puts it behind, so the removal
    // that follows takes the last child.
    collection.addChild(twin, 0, nullptr);
    collection.moveChild(0, 1, nullptr);
    collection.removeChild(twin, nullptr);

    // The move adds just "changed": no object is made or destroyed for it. On removal the object
    // is gone before "changed" is reported.
    EXPECT_EQ(log,
              (std::vector<juce::String>{"made a", "made a", "changed", "changed", "gone a", "changed"}));
    ASSERT_EQ(list.getEntries().size(), 1u);
    EXPECT_EQ(list.getEntries().front().object.get(), first);
    // The remaining child has the same type and name as the twin, so a lookup by content would
    // find an entry here.
    EXPECT_EQ(list.find(twin), nullptr);
    EXPECT_NE(list.find(collection.getChild(0)), nullptr);
}

TEST_F(ChildObjectListTest, IgnoresTreesBelowTheChildrenAndPassesOnTheChildrensOwnProperties)
{
    auto child = item("a");
    collection.appendChild(child, nullptr);
    auto list = makeList();

    auto grandchild = item("deep");
    child.appendChild(grandchild, nullptr);
    grandchild.setProperty(nameId, "deeper", nullptr);
    child.removeChild(grandchild, nullptr);
    child.setProperty("colour", "red", nullptr);

    // Adding, renaming and removing the grandchild leaves no trace, while the child's own "colour"
    // is passed on without a "changed" entry.
    EXPECT_EQ(log, (std::vector<juce::String>{"made a", "a colour"}));
}

TEST_F(ChildObjectListTest, DestroysEveryObjectWithTheListAndStopsFollowing)
{
    collection.appendChild(item("a"), nullptr);
    {
        auto list = makeList();
    }
    // Appended after the list's scope has ended; a list still listening would have logged "made
    // b".
    collection.appendChild(item("b"), nullptr);

    EXPECT_EQ(log, (std::vector<juce::String>{"made a", "gone a"}));
}
