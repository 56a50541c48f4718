#pragma once

// Collections: a child tree of type INDEXED_COLLECTION (items addressed by position) or
// UUID_COLLECTION (items addressed by their "uuid"), with an "id" naming it. The parent's
// reader finds a collection with findIndexedCollection / findUuidCollection and wraps it:
//
//   class InputChannelsReader : public IndexedCollectionReader<InputChannelReader>
//   {
//   public:
//       using IndexedCollectionReader::IndexedCollectionReader;
//   };
//   InputChannelsReader ChannelsReader::getInputChannels() const
//   {
//       return InputChannelsReader(findIndexedCollection(getValueTree(), collections::INPUT_CHANNELS));
//   }
//
// The item reader must have a tree constructor, name its type node as Type, and, for add and
// insert, offer setFromDto(const Type::Dto&); a uuid collection's Dto has a `uuid` field.
// Collection readers are usually made for one operation. A uuid collection reader keeps its
// own index from uuid to item as a cache; the tree is always the truth.

#include "common/contracts/Contracts.h"
#include "model/vt/Navigation.h"
#include "model/vt/Reader.h"

#include <concepts>
#include <cstddef>
#include <iterator>
#include <optional>
#include <unordered_map>

namespace selvane::vt
{

// clang-format off
template <typename ItemReader>
concept CollectionItemReader =
    std::constructible_from<ItemReader, juce::ValueTree>
    && requires { typename ItemReader::Type; }
    && TypeNodeClass<typename ItemReader::Type>
    && std::default_initializable<typename ItemReader::Type>;

template <typename ItemReader>
concept DtoItemReader =
    CollectionItemReader<ItemReader>
    && !std::same_as<typename ItemReader::Type::Dto, NoDtoSupport>
    && requires(ItemReader item, const typename ItemReader::Type::Dto& dto) { item.setFromDto(dto); };
// clang-format on

/** Walks the items of a collection by position. Its size is the collection's child count when
    it is made: items added later are not visited. */
template <typename ItemReader>
class CollectionIterator
{
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = ItemReader;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = ItemReader;

    CollectionIterator(juce::ValueTree collectionRoot, int startIndex)
        : mCollectionRoot(std::move(collectionRoot))
        , mCurrentIndex(startIndex)
        , mSize(mCollectionRoot.getNumChildren())
    {
        Expects(mCurrentIndex <= mSize);
    }

    ItemReader operator*() const { return ItemReader(mCollectionRoot.getChild(mCurrentIndex)); }

    CollectionIterator& operator++()
    {
        Expects(mCurrentIndex < mSize);
        ++mCurrentIndex;
        return *this;
    }

    CollectionIterator operator++(int)
    {
        auto before = *this;
        ++*this;
        return before;
    }

    /** Compares positions only. */
    bool operator==(const CollectionIterator& other) const { return mCurrentIndex == other.mCurrentIndex; }
    bool operator!=(const CollectionIterator& other) const { return mCurrentIndex != other.mCurrentIndex; }

private:
    juce::ValueTree mCollectionRoot;
    int mCurrentIndex;
    int mSize;
};

/** What both kinds of collection share: the items by position, their count and iteration.
    The base reader's tree is the collection tree. */
template <CollectionItemReader ItemReader>
class CollectionReaderBase : public Reader<typename ItemReader::Type>
{
public:
    using Item = ItemReader;
    using ItemType = typename ItemReader::Type;
    using Dto = typename ItemType::Dto;
    using Iterator = CollectionIterator<ItemReader>;

    int size() const { return mCollectionRoot.getNumChildren(); }

    /** The item at the index; an index out of range gives a reader over an invalid tree. */
    ItemReader operator[](int index) const { return ItemReader(mCollectionRoot.getChild(index)); }

    void removeAt(int index)
    {
        Expects(index >= 0 && index < mCollectionRoot.getNumChildren());
        mCollectionRoot.removeChild(index, nullptr);
    }

    Iterator begin() const { return Iterator(mCollectionRoot, 0); }
    Iterator end() const { return Iterator(mCollectionRoot, size()); }

protected:
    explicit CollectionReaderBase(const juce::ValueTree& collectionRoot)
        : Reader<ItemType>(collectionRoot)
        , mCollectionRoot(collectionRoot)
    {
    }

    /** A new item of the type with its defaults, in no collection yet. */
    static juce::ValueTree createItem() { return createTree(ItemType{}); }

    juce::ValueTree mCollectionRoot;
};

/** A collection whose items are addressed by position. */
template <CollectionItemReader ItemReader>
class IndexedCollectionReader : public CollectionReaderBase<ItemReader>
{
    using Base = CollectionReaderBase<ItemReader>;
    using Base::mCollectionRoot;

public:
    using typename Base::Dto;

    explicit IndexedCollectionReader(juce::ValueTree collectionRoot)
        : Base(collectionRoot)
    {
        Expects(collectionRoot.getType() == vt::types::_special::INDEXED_COLLECTION);
    }

    /** Makes a default item, fills it from the Dto and inserts it at the index (the size
        appends). */
    ItemReader insert(const Dto& dto, int index) requires DtoItemReader<ItemReader>
    {
        Expects(index >= 0 && index <= mCollectionRoot.getNumChildren());
        auto tree = Base::createItem();
        ItemReader item(tree);
        item.setFromDto(dto);
        mCollectionRoot.addChild(tree, index, nullptr);
        return item;
    }

    /** Appends an item with the type's defaults. */
    ItemReader appendDefault()
    {
        auto tree = Base::createItem();
        mCollectionRoot.appendChild(tree, nullptr);
        return ItemReader(tree);
    }

    void clear() { mCollectionRoot.removeAllChildren(nullptr); }
};

/** A collection whose items are addressed by their "uuid". */
template <CollectionItemReader ItemReader>
class UuidCollectionReader : public CollectionReaderBase<ItemReader>
{
    using Base = CollectionReaderBase<ItemReader>;
    using Base::mCollectionRoot;

public:
    using typename Base::Dto;

    explicit UuidCollectionReader(juce::ValueTree collectionRoot)
        : Base(collectionRoot)
    {
        Expects(collectionRoot.getType() == vt::types::_special::UUID_COLLECTION);
    }

    /** Makes a default item, fills it from the Dto (whose uuid it then carries) and appends it. */
    ItemReader add(const Dto& dto) requires DtoItemReader<ItemReader>
    {
        auto tree = Base::createItem();
        ItemReader item(tree);
        item.setFromDto(dto);
        mIndex.insert_or_assign(dto.uuid, tree);
        mCollectionRoot.appendChild(tree, nullptr);
        return item;
    }

    void removeAt(int index)
    {
        mIndex.erase(toUuid(mCollectionRoot.getChild(index).getProperty(ids::_special::uuid)));
        Base::removeAt(index);
    }

    /** The item that carries the uuid, or empty. */
    std::optional<ItemReader> get(const juce::Uuid& uuid) const
    {
        if (const auto it = mIndex.find(uuid); it != mIndex.end())
        {
            const auto& cached = it->second;
            const bool stillHere = cached.isValid() && cached.getParent() == mCollectionRoot;
            if (stillHere && carries(cached, uuid))
                return ItemReader(cached);
            if (!stillHere)
                mIndex.erase(it);
        }

        for (const auto& child : mCollectionRoot)
        {
            if (carries(child, uuid))
            {
                mIndex.insert_or_assign(uuid, child);
                return ItemReader(child);
            }
        }
        return std::nullopt;
    }

    /** The first item, in child order, whose property equals the value, or empty. */
    std::optional<ItemReader> findFirst(const juce::Identifier& property, const juce::var& value) const
    {
        for (const auto& child : mCollectionRoot)
        {
            if (child.getProperty(property) == value)
            {
                mIndex.insert_or_assign(toUuid(child.getProperty(ids::_special::uuid)), child);
                return ItemReader(child);
            }
        }
        return std::nullopt;
    }

private:
    /** An item without a "uuid" carries none, not the null uuid. */
    static bool carries(const juce::ValueTree& item, const juce::Uuid& uuid)
    {
        return item.hasProperty(ids::_special::uuid) && toUuid(item.getProperty(ids::_special::uuid)) == uuid;
    }

    mutable std::unordered_map<juce::Uuid, juce::ValueTree> mIndex;
};

} // namespace selvane::vt
