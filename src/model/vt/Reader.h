#pragma once

// Readers: typed views of one tree. A reader is a value holding a shared handle to its tree, so
// copies edit the same data and passing readers by value is cheap. Readers belong to the
// message thread, like the trees.
//
// A concrete reader derives from Reader over its type node and names one getter and setter per
// property, each setter taking the undo manager last:
//
//   class EqBandReader : public Reader<EqBandType>
//   {
//   public:
//       using Reader::Reader; // from a tree; the implicit default constructor makes a new tree
//       float getFrequency() const { return getProperty<float>(ids::EQ_BAND::freq); }
//       void setFrequency(float hz, juce::UndoManager* um) { setProperty(ids::EQ_BAND::freq, hz, um); }
//       void setFromDto(const dtos::EqBandDto& dto); // items of collections only
//   };
//
// A reader never tests its tree's type and may hold an invalid tree: its getters then read
// defaults and its setters write nothing. Setters never compare old and new values; the tree
// ignores an unchanged value (no listener call, nothing for the undo manager).

#include "model/vt/TypeNode.h"
#include "model/vt/ValueForms.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <utility>

namespace selvane::vt
{

namespace detail
{
/** Logs a value that a setter refused to store. */
void logRefusedValue(const juce::ValueTree& tree, const juce::Identifier& property);
} // namespace detail

class ReaderBase
{
public:
    explicit ReaderBase(juce::ValueTree tree)
        : mTree(std::move(tree))
    {
    }
    virtual ~ReaderBase() = default;

    ReaderBase(const ReaderBase&) = default;
    ReaderBase& operator=(const ReaderBase&) = default;

    /** A share of the reader's tree. */
    juce::ValueTree getValueTree() const { return mTree; }
    bool isValid() const { return mTree.isValid(); }

    /** Registers a listener on this reader's handle. It hears every change of the shared tree,
        whichever handle made it, for as long as this reader object lives (JUCE keeps listeners
        on the handle, so copies of the reader do not carry it). */
    void addListener(juce::ValueTree::Listener* listener) { mTree.addListener(listener); }
    void removeListener(juce::ValueTree::Listener* listener) { mTree.removeListener(listener); }

    /** The first child of the type, or an invalid tree when there is none. */
    juce::ValueTree getChild(const juce::Identifier& type) const { return mTree.getChildWithName(type); }

    /** The property in its stored form read back; a missing property reads as the form's
        default (0, false, empty, (0, 0, 0) ...). Enums throw std::out_of_range for an unknown
        text: read outside data with tryGetProperty. */
    template <StoredValue T>
    T getProperty(const juce::Identifier& property) const
    {
        return ValueForm<T>::fromVar(mTree.getProperty(property));
    }

    /** The property, or the default when it is missing or cannot be read. */
    template <StoredValue T>
    T getProperty(const juce::Identifier& property, T defaultValue) const
    {
        return getPropertyAs<T>(mTree, property, std::move(defaultValue));
    }

    /** The property, or empty when its stored value cannot be read (an unknown enum text, a
        count out of range, a text that is no colour or position ...). Never throws. */
    template <CheckedStoredValue T>
    std::optional<T> tryGetProperty(const juce::Identifier& property) const
    {
        return ValueForm<T>::tryFromVar(mTree.getProperty(property));
    }

    bool hasProperty(const juce::Identifier& property) const { return mTree.hasProperty(property); }

    /** Writes the value in its stored form. Does nothing on an invalid tree; refuses (with an
        ERROR line) a number that is not finite. */
    template <StoredValue T>
    void setProperty(const juce::Identifier& property, const T& value,
                     juce::UndoManager* undoManager = nullptr)
    {
        if (!mTree.isValid())
            return;
        if (!canStore(value))
        {
            detail::logRefusedValue(mTree, property);
            return;
        }
        mTree.setProperty(property, ValueForm<T>::toVar(value), undoManager);
    }

    void setProperty(const juce::Identifier& property, const char* text,
                     juce::UndoManager* undoManager = nullptr)
    {
        setProperty(property, juce::String::fromUTF8(text), undoManager);
    }

    /** Writes "uuid" as its text; item readers call it first in setFromDto. */
    void setUuid(const juce::Uuid& uuid, juce::UndoManager* undoManager = nullptr)
    {
        setProperty(ids::_special::uuid, uuid, undoManager);
    }

private:
    juce::ValueTree mTree;
};

/** The reader of trees of one type node (or, for root trees without a type node, of a plain
    tag type that names them). Its default constructor wraps a new default tree. */
template <typename TypeNodeT>
class Reader : public ReaderBase
{
public:
    using Type = TypeNodeT;

    // clang-format off
    Reader() requires TypeNodeClass<TypeNodeT> && std::default_initializable<TypeNodeT>
        : ReaderBase(createTree(TypeNodeT{}))
    {
    }
    // clang-format on

    explicit Reader(juce::ValueTree tree)
        : ReaderBase(std::move(tree))
    {
    }
};

/** Marks readers whose properties the page's bridges serialise; carries nothing. */
template <typename ReaderT>
struct JsonableProperties
{
};

/** Marks collection readers that the page's bridges serialise as a JSON array named Name. */
template <const auto& Name, typename CollectionReaderT>
struct JsonableCollection
{
    static const auto& getJsonName() { return Name; }
};

} // namespace selvane::vt
