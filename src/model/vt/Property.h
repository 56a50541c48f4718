#pragma once

// Property tables: a tree type declares each of its properties once, as a Property constant
// with its identifier, value type and default (and, where a writer limits it or a document
// shows it, its range and document key). Everything else comes from these constants:
//
//   - the type node's defaults: addDefaults(tree, table), the table being the properties in
//     their tree order (a std::tie of the constants);
//   - the record's defaults: its fields start from the constants' defaults;
//   - the reader's getters and setters: one-liners on Reader::get and Reader::set;
//   - the record copy: setFromDto walks a list of copy steps (FieldCopy, PartCopy, SetterCopy)
//     in the order the type writes its record.
//
//   namespace props::eqBand
//   {
//   inline const Property<float> freq{ids::EQ_BAND::freq, 1000.0f};
//   inline const auto defaults = std::tie(..., freq, ...);
//   }
//   float getFrequency() const { return get(props::eqBand::freq); }
//   void setFrequency(float hz, juce::UndoManager* um) { set(props::eqBand::freq, hz, um); }

#include "model/vt/ParameterRange.h"
#include "model/vt/ValueForms.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <tuple>

namespace selvane::vt
{

template <StoredValue T>
struct Property
{
    using Value = T;

    /** A vocabulary constant: the property keeps a reference. */
    const juce::Identifier& id;
    T defaultValue;
    /** The property's key in the page's documents; null where no document shows it. */
    const char* jsonName = nullptr;
    /** The bounds writers hold the value to, where it has any. */
    std::optional<ParameterRange> range = std::nullopt;
};

/** Writes each property's default in its stored form, in table order, without an undo
    manager. */
template <typename... T>
void addDefaults(juce::ValueTree tree, const std::tuple<const Property<T>&...>& table)
{
    std::apply([&](const auto&... property)
               { (tree.setProperty(property.id, toVar(property.defaultValue), nullptr), ...); },
               table);
}

// The steps of a record copy (Reader::copyRecord). Each names a record member and where it goes.

/** The member goes to its property. */
template <typename Dto, typename T>
struct FieldCopy
{
    const Property<T>& property;
    T Dto::*member;
};

/** A part of the member (the x of a position) goes to its property. */
template <typename Dto, typename Member, typename T>
struct PartCopy
{
    const Property<T>& property;
    Member Dto::*member;
    T Member::*part;
};

/** The member goes through a setter that does more than store it. */
template <typename ReaderT, typename Dto, typename Arg, typename Member>
struct SetterCopy
{
    void (ReaderT::*setter)(Arg, juce::UndoManager*);
    Member Dto::*member;
};

} // namespace selvane::vt
