#pragma once

// Type nodes: the schema of one tree type. A type node names the type and fills a new tree
// with its default properties and default children; createTree stamps the tree version first.
//
// Adding a tree type (see also vt/Reader.h):
//   1. Add its type and property identifiers to model/vocabulary.
//   2. Write its type node, named after the type with the suffix Type, over its Dto struct
//      (namespace vt::dtos) or NoDtoSupport:
//
//        class EqBandType : public TypeNode<dtos::EqBandDto>
//        {
//        public:
//            EqBandType() : TypeNode(types::EQ_BAND) {}
//            void addDefaultProperties(juce::ValueTree tree) const override
//            {
//                TypeNode::addDefaultProperties(tree);
//                tree.setProperty(ids::EQ_BAND::enabled, false, nullptr);
//                tree.setProperty(ids::EQ_BAND::freq, toVar(1000.0f), nullptr);
//            }
//        };
//
//      Properties go in addDefaultProperties and children in addDefaultChildren, each in the
//      order the stored format lists them; a child with a type node of its own is made with
//      createTree, so it carries the tree version too. Write values with vt::toVar so that
//      defaults have the same stored form as the setters write (floats as doubles, enums as
//      their table texts, colours as "#RRGGBB").
//   3. Write its reader (vt/Reader.h) and, for items of a collection, its collection reader
//      (vt/CollectionReaders.h).
// Root trees without a type node are built by a plain function: createVersionedTree, then the
// children appended in order.

#include "model/vocabulary/Vocabulary.h"

#include <juce_data_structures/juce_data_structures.h>

#include <concepts>
#include <cstdint>

namespace selvane::vt
{

/** The version stamped on every tree the framework makes; older trees are upgraded to it. */
inline constexpr std::uint16_t currentTreeVersion = 3;

/** The Dto parameter of types whose items are not made from a data struct. */
struct NoDtoSupport
{
};

class TypeNodeBase
{
public:
    explicit TypeNodeBase(const juce::Identifier& type)
        : mType(type)
    {
    }
    // The node keeps a reference: pass a vocabulary constant, never a temporary.
    explicit TypeNodeBase(juce::Identifier&&) = delete;

    const juce::Identifier& getType() const { return mType; }

private:
    const juce::Identifier& mType;
};

/** A type node over the plain data struct that its reader's setFromDto and its collection's add
    or insert take. Both operations do nothing here; an override calls the base first. */
template <typename DtoT>
class TypeNode : public TypeNodeBase
{
public:
    using Dto = DtoT;

    using TypeNodeBase::TypeNodeBase;
    virtual ~TypeNode() = default;

    /** Sets the type's default properties on a new tree (a handle sharing the caller's tree). */
    virtual void addDefaultProperties(juce::ValueTree tree) const { juce::ignoreUnused(tree); }

    /** Appends the type's default children to a new tree. */
    virtual void addDefaultChildren(juce::ValueTree tree) const { juce::ignoreUnused(tree); }
};

// clang-format off
template <typename T>
concept TypeNodeClass =
    requires { typename T::Dto; }
    && std::derived_from<T, TypeNode<typename T::Dto>>;
// clang-format on

/** A new empty tree of the type with "treeVersion" = currentTreeVersion as its first property. */
juce::ValueTree createVersionedTree(const juce::Identifier& type);

/** A new tree of the node's type: versioned, then its default properties, then its children. */
template <typename Dto>
juce::ValueTree createTree(const TypeNode<Dto>& node)
{
    auto tree = createVersionedTree(node.getType());
    node.addDefaultProperties(tree);
    node.addDefaultChildren(tree);
    return tree;
}

/** The type node of a collection: its "id" property names the collection; new collections are
    empty. */
class CollectionTypeNode : public TypeNode<NoDtoSupport>
{
public:
    void addDefaultProperties(juce::ValueTree tree) const override;

protected:
    CollectionTypeNode(const juce::Identifier& type, const juce::String& id)
        : TypeNode(type)
        , mId(id)
    {
    }

private:
    const juce::String& mId;
};

/** The type node of a uuid collection. */
class UuidCollection : public CollectionTypeNode
{
public:
    explicit UuidCollection(const juce::String& id)
        : CollectionTypeNode(types::_special::UUID_COLLECTION, id)
    {
    }
    // The node keeps a reference: pass a collection id constant, never a temporary.
    explicit UuidCollection(juce::String&&) = delete;
};

/** The type node of an indexed collection. */
class IndexedCollection : public CollectionTypeNode
{
public:
    explicit IndexedCollection(const juce::String& id)
        : CollectionTypeNode(types::_special::INDEXED_COLLECTION, id)
    {
    }
    explicit IndexedCollection(juce::String&&) = delete;
};

} // namespace selvane::vt
