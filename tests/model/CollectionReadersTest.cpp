/*
 * Checks the readers over child collections of a holder tree, one kind addressed by position and
 * one also by uuid. Tests find a collection in a fresh holder, wrap it in a reader, and change it
 * through that reader, a copy, a second reader or the raw tree, then check what the others see.
 * Misuse is tested in a child process, since a failed contract ends the program that commits it.
 */
#include "TestTrees.h"

#include "support/ChildProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace selvane;
using namespace selvane::test;
using ::testing::ElementsAre;

namespace
{

IndexedItemsReader indexedItems(const juce::ValueTree& holder)
{
    return IndexedItemsReader(vt::findIndexedCollection(holder, testTypes::INDEXED_ITEMS));
}

UuidItemsReader uuidItems(const juce::ValueTree& holder)
{
    return UuidItemsReader(vt::findUuidCollection(holder, testTypes::UUID_ITEMS));
}

// Walks the collection with its own iterators, so the order checks in these tests cover begin(),
// end() and dereferencing too.
std::vector<juce::String> namesOf(const auto& collection)
{
    std::vector<juce::String> names;
    for (auto item : collection)
        names.push_back(item.getName());
    return names;
}

} // namespace

TEST(CollectionLookup, FindsTheCollectionOfTheIdAndTheFirstOfTwoWithOneId)
{
    auto holder = createHolderTree();
    EXPECT_EQ(vt::findIndexedCollection(holder, testTypes::INDEXED_ITEMS), holder.getChild(0));
    EXPECT_EQ(vt::findUuidCollection(holder, testTypes::UUID_ITEMS), holder.getChild(1));

    // Appends a second collection with the same id behind the first; the lookup must still give
    // the child at position 1.
    holder.appendChild(vt::createTree(vt::UuidCollection(testTypes::UUID_ITEMS)), nullptr);
    EXPECT_EQ(vt::findUuidCollection(holder, testTypes::UUID_ITEMS), holder.getChild(1));
}

TEST(IndexedCollection, InsertFillsFromTheDtoAndAddressesItemsByPosition)
{
    const auto holder = createHolderTree();
    auto items = indexedItems(holder);
    EXPECT_EQ(items.size(), 0);

    // The order grows as b, then a b, then a b d. Inserting "c" at 2 pushes "d" back, giving a b c
    // d.
    items.insert(makeItem("b", -6.0f), 0);
    items.insert(makeItem("a"), 0);
    items.insert(makeItem("d"), 2); // the size: appends
    items.insert(makeItem("c"), 2);
    EXPECT_THAT(namesOf(items), ElementsAre("a", "b", "c", "d"));
    EXPECT_FLOAT_EQ(items[1].getGain(), -6.0f);

    // A new item has the type's defaults and children, then the Dto's fields after them.
    const auto tree = items[0].getValueTree();
    // "uuid" comes last because the default item has none, so filling from the Dto adds it behind
    // the default properties.
    EXPECT_THAT(propertyNames(tree), ElementsAre("treeVersion", "name", "gain_dB", "kind", "colour", "uuid"));
    EXPECT_EQ(tree.getNumChildren(), 2);

    // Out of range positions give readers over invalid trees.
    EXPECT_FALSE(items[4].isValid());
    EXPECT_FALSE(items[-1].isValid());
    EXPECT_EQ(items[4].getName(), "");

    // Removes "b" from a b c d; the default item then appended shows up under its default name,
    // "Item".
    items.removeAt(1);
    items.appendDefault();
    EXPECT_THAT(namesOf(items), ElementsAre("a", "c", "d", "Item"));
    items.clear();
    EXPECT_EQ(items.size(), 0);
    EXPECT_EQ(items.begin(), items.end());
}

TEST(IndexedCollection, IteratorsVisitOnlyTheItemsThatExistedWhenTheEndWasTaken)
{
    const auto holder = createHolderTree();
    auto items = indexedItems(holder);
    items.insert(makeItem("a"), 0);
    items.insert(makeItem("b"), 1);

    const auto begin = items.begin();
    const auto end = items.end();
    // Inserted after both iterators were taken. The loop still stops after two items, while a
    // fresh walk in namesOf() sees three.
    items.insert(makeItem("c"), 2);

    std::vector<juce::String> names;
    for (auto it = begin; it != end; ++it)
        names.push_back((*it).getName());
    EXPECT_THAT(names, ElementsAre("a", "b"));
    EXPECT_THAT(namesOf(items), ElementsAre("a", "b", "c"));
}

TEST(UuidCollection, AddGetAndRemoveByUuid)
{
    const auto holder = createHolderTree();
    auto items = uuidItems(holder);
    const auto a = makeItem("a");
    const auto b = makeItem("b");
    items.add(a);
    items.add(b);
    EXPECT_EQ(items.size(), 2);
    EXPECT_THAT(namesOf(items), ElementsAre("a", "b"));
    EXPECT_EQ(UuidItemsReader::getJsonName(), "TEST_UUID_ITEMS");

    EXPECT_EQ(items.get(b.uuid)->getName(), "b");
    EXPECT_EQ(items[0].getUuid(), a.uuid);
    // A default-constructed juce::Uuid is a new random one, so no item carries it.
    EXPECT_FALSE(items.get(juce::Uuid()).has_value());

    // Takes the last item first, so "a" keeps position 0 for the second removal.
    items.removeAt(1);
    EXPECT_FALSE(items.get(b.uuid).has_value()) << "no index entry survives its item";
    EXPECT_EQ(items.get(a.uuid)->getName(), "a");
    items.removeAt(0);
    EXPECT_EQ(items.size(), 0);
}

TEST(UuidCollection, EveryReaderFindsWhatOthersChangedByScanning)
{
    // Two readers over one collection: changes made through the writer must be seen by the finder,
    // even where the finder has already looked an item up.
    const auto holder = createHolderTree();
    auto writer = uuidItems(holder);
    auto finder = uuidItems(holder);
    const auto a = makeItem("a");
    const auto b = makeItem("b");
    writer.add(a);
    writer.add(b);

    // Found by scanning, then cached; the cache does not outlive the item.
    EXPECT_EQ(finder.get(a.uuid)->getName(), "a");
    // The repeated lookup gives the cache a chance to answer before the item is removed through
    // the other reader.
    EXPECT_EQ(finder.get(a.uuid)->getName(), "a");
    writer.removeAt(0);
    EXPECT_FALSE(finder.get(a.uuid).has_value());

    // An item whose uuid was changed is found under its new uuid only.
    EXPECT_EQ(finder.get(b.uuid)->getName(), "b");
    // Default construction makes a random uuid, different from those of "a" and "b". With "a"
    // removed, writer[0] is the item "b".
    const juce::Uuid renamed;
    writer[0].setUuid(renamed);
    EXPECT_FALSE(finder.get(b.uuid).has_value());
    EXPECT_EQ(finder.get(renamed)->getName(), "b");

    // A cached item that now carries another uuid does not hide the item that carries it.
    writer[0].setUuid(b.uuid);
    // This lookup ties b.uuid to the item "b" once more. That item then gets another uuid and "c"
    // takes over b.uuid, so an answer taken from the cache without checking the item's present
    // uuid would give "b".
    EXPECT_EQ(finder.get(b.uuid)->getName(), "b");
    writer[0].setUuid(renamed);
    const auto c = ItemDto{b.uuid, "c", 0.0f};
    writer.add(c);
    EXPECT_EQ(finder.get(b.uuid)->getName(), "c");

    // Items without a uuid carry none, not the null uuid.
    writer.getValueTree().appendChild(vt::createTree(ItemType{}), nullptr);
    // The default item appended above has no uuid property. Reading the missing value as the null
    // uuid would make it match here.
    EXPECT_FALSE(finder.get(juce::Uuid::null()).has_value());
}

TEST(UuidCollection, FindFirstComparesThePropertyInChildOrder)
{
    const auto holder = createHolderTree();
    auto items = uuidItems(holder);
    const auto first = makeItem("same", -1.0f);
    items.add(first);
    items.add(makeItem("same", -2.0f));
    items.add(makeItem("other"));

    // Two items are named "same"; the uuid tells that the earlier one was returned.
    const auto found = items.findFirst(testIds::name, "same");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->getUuid(), first.uuid);
    EXPECT_FALSE(items.findFirst(testIds::name, "none").has_value());
    // Picks out the second "same" item by its gain, with a double as the value sought.
    EXPECT_EQ(items.findFirst(testIds::gain_dB, -2.0)->getGain(), -2.0f);
}

TEST(UuidCollection, CopiesShareTheTreeAndListenersHearItemChanges)
{
    const auto holder = createHolderTree();
    auto items = uuidItems(holder);

    // Turns each callback into a short text, so that one list shows both the calls and their
    // order.
    struct Recorder : vt::TreeChangeListener
    {
        std::vector<std::string> calls;
        void propertyChanged(juce::ValueTree&, const juce::Identifier& property) override
        {
            calls.push_back("property " + property.toString().toStdString());
        }
        void childAdded(juce::ValueTree& child) override
        {
            calls.push_back("added " + child.getProperty(testIds::name).toString().toStdString());
        }
        void childRemoved(juce::ValueTree&, int formerIndex) override
        {
            calls.push_back("removed " + std::to_string(formerIndex));
        }
        void childOrderChanged(int oldIndex, int newIndex) override
        {
            calls.push_back("moved " + std::to_string(oldIndex) + " " + std::to_string(newIndex));
        }
        void changed() override { calls.push_back("changed"); }
    } recorder;
    items.addListener(&recorder);

    // The listener is registered on items, but the changes below go through the copy. They are
    // heard because both work on one tree.
    auto copy = items;
    copy.add(makeItem("a"));
    copy.add(makeItem("b"));
    copy[0].setName("A", nullptr);
    // Makes the order b, A, so the removal at 0 takes "b".
    copy.getValueTree().moveChild(0, 1, nullptr);
    copy.removeAt(0);
    // The recorder is declared after items and so is destroyed before it; it has to be taken off
    // the list of listeners while it still exists.
    items.removeListener(&recorder);

    // Adding, moving and removing are each followed by "changed"; the property change is not.
    EXPECT_THAT(recorder.calls, ElementsAre("added a", "changed", "added b", "changed", "property name",
                                            "moved 0 1", "changed", "removed 0", "changed"));
}

namespace
{
// Pairs a misuse with the text of the contract expression it must fail.
struct ContractCase
{
    const char* expression;
    std::function<void()> body;
};
} // namespace

TEST(CollectionContracts, MisuseEndsTheProgramWithTheFailedExpression)
{
    // The collections start empty, so removing at 0 and inserting at 1 are already out of range,
    // and the directly built iterator at index 1 is past a size of 0. The wrong-kind cases pass an
    // indexed collection, or an invalid tree, where another type is required.
    const ContractCase cases[] = {
        {"loc.isValid()", [] { vt::findUuidCollection(createHolderTree(), "MISSING"); }},
        {"loc.getType() == type",
         [] { vt::findUuidCollection(createHolderTree(), testTypes::INDEXED_ITEMS); }},
        {"collectionRoot.getType() == vt::types::_special::UUID_COLLECTION",
         [] { UuidItemsReader(createHolderTree().getChild(0)); }},
        {"collectionRoot.getType() == vt::types::_special::INDEXED_COLLECTION",
         [] { IndexedItemsReader(juce::ValueTree()); }},
        {"index >= 0 && index < mCollectionRoot.getNumChildren()",
         [] { uuidItems(createHolderTree()).removeAt(0); }},
        {"index >= 0 && index <= mCollectionRoot.getNumChildren()",
         [] { indexedItems(createHolderTree()).insert(makeItem("x"), 1); }},
        {"index >= 0 && index <= mCollectionRoot.getNumChildren()",
         [] { indexedItems(createHolderTree()).insert(makeItem("x"), -1); }},
        {"mCurrentIndex < mSize",
         []
         {
             auto items = uuidItems(createHolderTree());
             items.add(makeItem("x"));
             // An end iterator stands at mCurrentIndex == mSize, which is allowed; stepping on
             // from there is what fails.
             auto end = items.end();
             ++end;
         }},
        {"mCurrentIndex < mSize",
         []
         {
             // An empty collection has its end at 0, so the first step fails, here through the
             // postfix form.
             auto items = indexedItems(createHolderTree());
             auto end = items.end();
             end++;
         }},
        {"mCurrentIndex <= mSize",
         [] { vt::CollectionIterator<ItemReader>(createHolderTree().getChild(0), 1); }},
    };
    for (const auto& [expression, body] : cases)
    {
        // EXPECT only: a child runs the test up to its own call.
        const auto result = runInChildProcess(body);
        EXPECT_TRUE(result.signalled) << expression;
        // The space after the expression keeps it from matching as the mere beginning of a longer
        // one.
        EXPECT_GE(result.findLine(std::string("FAILED EXPRESSION: ") + expression + " "), 0)
            << expression << "\n"
            << result.log;
    }
}
