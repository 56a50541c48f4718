#pragma once

// Readers: typed views of one tree. A reader is a value holding a shared handle to its tree, so
// copies edit the same data and passing readers by value is cheap. Readers belong to the
// message thread, like the trees.
//
// A concrete reader derives from Reader over its type node and names one getter and setter per
// property of its table (vt/Property.h), each setter taking the undo manager last:
//
//   class EqBandReader : public Reader<EqBandType>
//   {
//   public:
//       using Reader::Reader; // from a tree; the implicit default constructor makes a new tree
//       float getFrequency() const { return get(props::eqBand::freq); }
//       void setFrequency(float hz, juce::UndoManager* um) { set(props::eqBand::freq, hz, um); }
//       void setFromDto(const dtos::EqBandDto& dto); // items of collections only: copyRecord
//   };
//
// A reader never tests its tree's type and may hold an invalid tree: its getters then read
// defaults and its setters write nothing. Setters never compare old and new values; the tree
// ignores an unchanged value (no listener call, nothing for the undo manager).

#include "common/threads/MessageThread.h"
#include "model/vt/Property.h"
#include "model/vt/TypeNode.h"
#include "model/vt/ValueForms.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace selvane::vt
{

namespace detail
{
/** Logs a value that a setter refused to store. */
void logRefusedValue(const juce::ValueTree& tree, const juce::Identifier& property);

/** Logs (ERROR) a stored text that is none of its enum's values, and the value read instead. */
void logUnknownText(const juce::ValueTree& tree, const juce::Identifier& property,
                    const juce::String& fallback);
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
        ERROR line) a number that is not finite. Message thread only: it owns every tree. */
    template <StoredValue T>
    void setProperty(const juce::Identifier& property, const T& value,
                     juce::UndoManager* undoManager = nullptr)
    {
        SELVANE_ASSERT_MESSAGE_THREAD();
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

    /** The property read as its table says. Reading never fails: an enum text outside its
        table, or a colour text that is no colour, reads as the table's default (an enum with a
        logged line: the type node's reportUnknownText where it has one, else an ERROR); any
        other value reads as its form does (a missing number reads 0, see getProperty). */
    template <StoredValue T>
    T get(const Property<T>& property) const
    {
        if constexpr (TableEnum<T>)
        {
            if (const auto value = tryGetProperty<T>(property.id))
                return *value;
            if (isValid())
                reportUnknownText(property.id, enumTable<T>().toString(property.defaultValue));
            return property.defaultValue;
        }
        else if constexpr (std::same_as<T, juce::Colour>)
            return getProperty<T>(property.id, property.defaultValue);
        else
            return getProperty<T>(property.id);
    }

    /** The property, or empty when its stored value cannot be read. */
    template <CheckedStoredValue T>
    std::optional<T> tryGet(const Property<T>& property) const
    {
        return tryGetProperty<T>(property.id);
    }

    /** Writes the value in its stored form (see setProperty). */
    template <StoredValue T>
    void set(const Property<T>& property, const std::type_identity_t<T>& value,
             juce::UndoManager* undoManager)
    {
        setProperty(property.id, value, undoManager);
    }

private:
    void reportUnknownText(const juce::Identifier& property, const juce::String& fallback) const
    {
        if constexpr (requires { TypeNodeT::reportUnknownText(getValueTree(), property, fallback); })
            TypeNodeT::reportUnknownText(getValueTree(), property, fallback);
        else
            detail::logUnknownText(getValueTree(), property, fallback);
    }
};

namespace detail
{
template <typename ReaderT, typename Dto, typename T>
void copyStep(ReaderT& reader, const Dto& dto, const FieldCopy<Dto, T>& step, juce::UndoManager* undoManager)
{
    reader.set(step.property, dto.*step.member, undoManager);
}

template <typename ReaderT, typename Dto, typename Member, typename T>
void copyStep(ReaderT& reader, const Dto& dto, const PartCopy<Dto, Member, T>& step,
              juce::UndoManager* undoManager)
{
    reader.set(step.property, dto.*step.member.*step.part, undoManager);
}

template <typename ReaderT, typename SetterReader, typename Dto, typename Arg, typename Member>
void copyStep(ReaderT& reader, const Dto& dto, const SetterCopy<SetterReader, Dto, Arg, Member>& step,
              juce::UndoManager* undoManager)
{
    (reader.*step.setter)(dto.*step.member, undoManager);
}
} // namespace detail

/** Copies a record into the reader's tree, one step after another. */
template <typename ReaderT, typename Dto, typename... Steps>
void copyRecord(ReaderT& reader, const Dto& dto, const std::tuple<Steps...>& steps,
                juce::UndoManager* undoManager)
{
    std::apply([&](const auto&... step) { (detail::copyStep(reader, dto, step, undoManager), ...); }, steps);
}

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
