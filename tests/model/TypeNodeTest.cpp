/*
 * Checks what a freshly created tree contains and how readers behave on top of it. The first tests
 * fix the order of properties and children that type nodes produce. The later ones use ItemReader
 * to show that copies share one tree, that listeners and undo work through any reader on that
 * tree, and that a reader over an invalid tree can be used without effect. Most trees start from
 * ItemType's defaults, so expected values such as "Item" and -96 come from there.
 */
#include "TestTrees.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;
using ::testing::ElementsAre;

TEST(TypeNode, NewTreeHasVersionFirstThenDefaultsInOrderThenChildren)
{
    const auto tree = vt::createTree(ItemType{});

    EXPECT_EQ(tree.getType(), testTypes::ITEM);
    // ElementsAre checks order as well as content, so adding a default in the middle of ItemType
    // breaks this line.
    EXPECT_THAT(propertyNames(tree), ElementsAre("treeVersion", "name", "gain_dB", "kind", "colour"));
    EXPECT_TRUE(tree.getProperty(ids::_special::treeVersion).isInt());
    EXPECT_EQ(static_cast<int>(tree.getProperty(ids::_special::treeVersion)), 3);
    EXPECT_EQ(tree.getProperty(testIds::name), juce::var("Item"));
    // The default is given as a float, yet the var must hold a double.
    EXPECT_TRUE(tree.getProperty(testIds::gain_dB).isDouble());
    EXPECT_EQ(tree.getProperty(testIds::kind), juce::var("performer"));
    // The default colour is 0xff3399ff; its alpha is dropped and the rest is written in upper-case
    // hex.
    EXPECT_EQ(tree.getProperty(testIds::colour), juce::var("#3399FF"));

    ASSERT_EQ(tree.getNumChildren(), 2);
    const auto part = tree.getChild(0);
    EXPECT_EQ(part.getType(), testTypes::PART);
    EXPECT_THAT(propertyNames(part), ElementsAre("treeVersion", "level"));

    const auto parts = tree.getChild(1);
    EXPECT_EQ(parts.getType(), vt::types::_special::INDEXED_COLLECTION);
    EXPECT_THAT(propertyNames(parts), ElementsAre("treeVersion", "id"));
    EXPECT_EQ(parts.getProperty(ids::_special::id), juce::var("TEST_PARTS"));
    EXPECT_EQ(parts.getNumChildren(), 0);
}

TEST(TypeNode, CollectionTreesCarryVersionAndIdOnly)
{
    const auto uuidCollection = vt::createTree(vt::UuidCollection(vt::collections::SOURCES));
    EXPECT_EQ(uuidCollection.getType(), vt::types::_special::UUID_COLLECTION);
    EXPECT_THAT(propertyNames(uuidCollection), ElementsAre("treeVersion", "id"));
    EXPECT_EQ(uuidCollection.getProperty(ids::_special::treeVersion), juce::var(3));
    EXPECT_EQ(uuidCollection.getProperty(ids::_special::id), juce::var("SOURCES"));
    EXPECT_EQ(uuidCollection.getNumChildren(), 0);

    // Takes a bare type identifier instead of a type node, so there are no defaults or children to
    // add beyond the version.
    const auto versioned = vt::createVersionedTree(vt::types::CHANNELS);
    EXPECT_EQ(versioned.getType(), vt::types::CHANNELS);
    EXPECT_THAT(propertyNames(versioned), ElementsAre("treeVersion"));
}

TEST(Reader, DefaultConstructorWrapsANewDefaultTreeAndCopiesShareIt)
{
    ItemReader first;
    EXPECT_EQ(first.getValueTree().getType(), testTypes::ITEM);
    EXPECT_EQ(first.getName(), "Item");
    EXPECT_FLOAT_EQ(first.getPart().getLevel(), 1.0f);

    ItemReader second;
    // ValueTree equality asks whether both handles refer to the same data, not whether the
    // contents match. Two default trees with equal contents are therefore unequal.
    EXPECT_NE(first.getValueTree(), second.getValueTree()) << "every default reader has its own tree";

    auto copy = first;
    copy.setName("Kick", nullptr);
    EXPECT_EQ(first.getName(), "Kick");

    // Assignment makes second refer to first's tree and let go of its own, so the gain set through
    // second is read back through first.
    second = first;
    second.setGain(-3.0f, nullptr);
    EXPECT_FLOAT_EQ(first.getGain(), -3.0f);
}

TEST(Reader, GetChildOfAMissingTypeGivesAReaderOverAnInvalidTree)
{
    ItemReader item;
    EXPECT_TRUE(item.getChild(testTypes::PART).isValid());
    EXPECT_FALSE(item.getChild(testTypes::HOLDER).isValid());
}

namespace
{
// Keeps the count and the names apart from the tree, so that a test can tell silence from a
// repeated change.
struct CountingListener : juce::ValueTree::Listener
{
    int propertyChanges = 0;
    std::vector<juce::Identifier> changed;
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        ++propertyChanges;
        changed.push_back(property);
    }
};
} // namespace

TEST(Reader, ListenerHearsChangesMadeThroughAnyCopyButNotUnchangedValues)
{
    ItemReader item;
    CountingListener listener;
    item.addListener(&listener);

    // A second reader on the same data: the listener was added through item but must hear what is
    // written through other.
    ItemReader other(item.getValueTree());
    // JUCE sends no message when the new value equals the stored one. This relies on the setter
    // producing the same var form as the defaults do.
    other.setName("Item", nullptr); // the default: no change
    other.setGain(-96.0f, nullptr); // the default: no change
    EXPECT_EQ(listener.propertyChanges, 0);

    other.setName("Snare", nullptr);
    other.setGain(-6.0f, nullptr);
    other.setGain(-6.0f, nullptr);
    // Name and the first gain count; the repeated -6 is no change, so three calls give two
    // messages.
    EXPECT_EQ(listener.propertyChanges, 2);

    item.removeListener(&listener);
    other.setName("Tom", nullptr);
    EXPECT_EQ(listener.propertyChanges, 2);
}

TEST(Reader, PropertyListenerAdapterPassesOnlyPropertyChanges)
{
    struct Watcher : vt::PropertyChangeListener
    {
        std::vector<juce::Identifier> changed;
        void propertyChanged(juce::ValueTree&, const juce::Identifier& property) override
        {
            changed.push_back(property);
        }
    } watcher;

    ItemReader item;
    item.addListener(&watcher);
    item.setName("Kick", nullptr);
    // JUCE also reports property changes in a subtree to listeners on its parents, so level
    // arrives although the watcher sits on the item.
    item.getPart().setProperty(testIds::level, 0.5f, nullptr); // a change below the tree
    // Adding a child is a structural change. The adapter must swallow it, which leaves name and
    // level as the recorded changes.
    item.getValueTree().appendChild(vt::createTree(PartType{}), nullptr);
    item.removeListener(&watcher);
    EXPECT_EQ(watcher.changed, (std::vector<juce::Identifier>{testIds::name, testIds::level}));
}

TEST(Reader, ChangeGoesThroughTheUndoManagerWhenOneIsGiven)
{
    juce::UndoManager undoManager;
    ItemReader item;
    // Starts a fresh transaction, so the undo below takes back just the rename.
    undoManager.beginNewTransaction();
    item.setName("Bass", &undoManager);
    EXPECT_EQ(item.getName(), "Bass");
    undoManager.undo();
    EXPECT_EQ(item.getName(), "Item");
}

TEST(Reader, ReaderOverAnInvalidTreeReadsDefaultsAndWritesNothing)
{
    // The braces matter: with round brackets this line would declare a function instead of a
    // reader.
    ItemReader item{juce::ValueTree()};
    EXPECT_FALSE(item.isValid());

    // The setters must do nothing here, for writing to an invalid ValueTree has no data to write
    // to. Each value form is tried: text, float, uuid, colour and enum.
    item.setName("x", nullptr);
    item.setGain(1.0f, nullptr);
    item.setUuid(juce::Uuid());
    item.setProperty(testIds::colour, juce::Colour(0xff102030), nullptr);
    item.setProperty(testIds::kind, SourceKind::spatial, nullptr);

    EXPECT_FALSE(item.getValueTree().isValid());
    EXPECT_EQ(item.getName(), "");
    EXPECT_EQ(item.getGain(), 0.0f);
    EXPECT_EQ(item.getProperty<int>(testIds::level), 0);
    EXPECT_FALSE(item.getProperty<bool>(testIds::level));
    EXPECT_FALSE(item.getProperty<std::optional<juce::Uuid>>(ids::_special::uuid).has_value());
    // An enum has no natural zero, so the try form reports the missing value as an empty optional.
    EXPECT_FALSE(item.tryGetProperty<SourceKind>(testIds::kind).has_value());
    EXPECT_FALSE(item.getPart().isValid());
    // Two steps away from any data: getPart on an invalid tree gives another invalid reader, which
    // still reads as 0.
    EXPECT_EQ(item.getPart().getLevel(), 0.0f);
}
