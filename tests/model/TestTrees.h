/*
 * Declares a tiny tree vocabulary that the model tests share: type nodes that fill new trees with
 * defaults, readers that give typed access to them, and helpers that build and inspect trees. A
 * type node is handed to vt::createTree, which yields the finished tree; a reader then wraps that
 * tree and turns its stored vars into C++ values and back. Readers hold a handle to shared tree
 * data, so a write through one reader shows in its copies.
 */
#pragma once

// Small tree types built on the framework, the way the show's own tree types are built.

#include "model/vt/Framework.h"

namespace selvane::test
{

namespace testTypes
{
inline const juce::Identifier ITEM{"TEST_ITEM"};
inline const juce::Identifier PART{"TEST_PART"};
inline const juce::Identifier HOLDER{"TEST_HOLDER"};
inline const juce::String PARTS{"TEST_PARTS"};
inline const juce::String INDEXED_ITEMS{"TEST_INDEXED_ITEMS"};
inline const juce::String UUID_ITEMS{"TEST_UUID_ITEMS"};
} // namespace testTypes

namespace testIds
{
inline const juce::Identifier name{"name"};
inline const juce::Identifier gain_dB{"gain_dB"};
inline const juce::Identifier kind{"kind"};
inline const juce::Identifier colour{"colour"};
inline const juce::Identifier level{"level"};
} // namespace testIds

struct ItemDto
{
    juce::Uuid uuid;
    juce::String name;
    float gain_dB = 0.0f;
};

/** A part: one property, no children. */
class PartType : public vt::TypeNode<vt::NoDtoSupport>
{
public:
    PartType()
        : TypeNode(testTypes::PART)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override
    {
        // The base call comes first so that treeVersion is the first property and level follows
        // it. Property order shows in the XML and is checked by the tests.
        TypeNode::addDefaultProperties(tree);
        tree.setProperty(testIds::level, vt::toVar(1.0f), nullptr);
    }
};

/** An item: four defaults, then a part and an empty indexed collection of parts. */
class ItemType : public vt::TypeNode<ItemDto>
{
public:
    ItemType()
        : TypeNode(testTypes::ITEM)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override
    {
        // Same order as in PartType: the base adds its property before the item's own ones, giving
        // treeVersion, name, gain_dB, kind, colour.
        TypeNode::addDefaultProperties(tree);
        tree.setProperty(testIds::name, "Item", nullptr);
        // toVar turns the float into a double var, the same form the reader's setter stores, so
        // setting -96 again later counts as no change.
        tree.setProperty(testIds::gain_dB, vt::toVar(-96.0f), nullptr);
        tree.setProperty(testIds::kind, vt::toVar(SourceKind::performer), nullptr);
        // The stored text is "#3399FF": the alpha byte ff is not kept.
        tree.setProperty(testIds::colour, vt::toVar(juce::Colour(0xff3399ff)), nullptr);
    }

    void addDefaultChildren(juce::ValueTree tree) const override
    {
        TypeNode::addDefaultChildren(tree);
        // The part must stay at index 0 and the collection at index 1, because tests fetch them by
        // position as well as by type.
        tree.appendChild(vt::createTree(PartType{}), nullptr);
        tree.appendChild(vt::createTree(vt::IndexedCollection(testTypes::PARTS)), nullptr);
    }
};

class PartReader : public vt::Reader<PartType>
{
public:
    using Reader::Reader;
    float getLevel() const { return getProperty<float>(testIds::level); }
};

class ItemReader : public vt::Reader<ItemType>
{
public:
    using Reader::Reader;

    juce::String getName() const { return getProperty<juce::String>(testIds::name); }
    void setName(const juce::String& name, juce::UndoManager* um) { setProperty(testIds::name, name, um); }
    float getGain() const { return getProperty<float>(testIds::gain_dB); }
    void setGain(float gain, juce::UndoManager* um) { setProperty(testIds::gain_dB, gain, um); }
    // A default item has no uuid property until setUuid or setFromDto writes one.
    juce::Uuid getUuid() const { return getProperty<juce::Uuid>(ids::_special::uuid); }
    // Without a PART child this gives a reader over an invalid tree, whose getLevel reads 0.
    PartReader getPart() const { return PartReader(getChild(testTypes::PART)); }

    // Writes without an undo manager, so filling an item from a DTO cannot be undone. Kind, colour
    // and the children keep what they had.
    void setFromDto(const ItemDto& dto)
    {
        setUuid(dto.uuid);
        setName(dto.name, nullptr);
        setGain(dto.gain_dB, nullptr);
    }
};

class IndexedItemsReader : public vt::IndexedCollectionReader<ItemReader>
{
public:
    using IndexedCollectionReader::IndexedCollectionReader;
};

// Passes itself as a template argument so that the base can work with the concrete reader type.
// The collection id is a template argument too, which is why UUID_ITEMS has to be a variable with
// static storage.
class UuidItemsReader : public vt::UuidCollectionReader<ItemReader>,
                        public vt::JsonableCollection<testTypes::UUID_ITEMS, UuidItemsReader>
{
public:
    using UuidCollectionReader::UuidCollectionReader;
};

/** A root tree without a type node, with one collection of each kind. */
inline juce::ValueTree createHolderTree()
{
    auto tree = vt::createVersionedTree(testTypes::HOLDER);
    tree.appendChild(vt::createTree(vt::IndexedCollection(testTypes::INDEXED_ITEMS)), nullptr);
    tree.appendChild(vt::createTree(vt::UuidCollection(testTypes::UUID_ITEMS)), nullptr);
    return tree;
}

inline ItemDto makeItem(const juce::String& name, float gain = 0.0f)
{
    // juce::Uuid() makes a random id, so two items with the same name and gain still differ.
    return ItemDto{juce::Uuid(), name, gain};
}

// Keeps the tree's own property order, so that tests can check order as well as presence.
inline std::vector<juce::String> propertyNames(const juce::ValueTree& tree)
{
    std::vector<juce::String> names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back(tree.getPropertyName(i).toString());
    return names;
}

} // namespace selvane::test
