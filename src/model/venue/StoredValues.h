#pragma once

// Reading venue values that arrive from show files, snapshots and the Core: such a value may be
// outside what the program itself would store, and reading it must not end the program.

#include "model/vt/Reader.h"

namespace selvane::vt::venue
{

/** The enum of a property's table text. A text outside the table (or a missing property) reads
    as `fallback`, the type's default, with an ERROR line; a reader over no tree reads `fallback`
    quietly. */
template <TableEnum E>
E readEnum(const ReaderBase& reader, const juce::Identifier& property, E fallback)
{
    if (const auto value = reader.tryGetProperty<E>(property))
        return *value;
    if (reader.isValid())
        vt::detail::logUnknownText(reader.getValueTree(), property, enumTable<E>().toString(fallback));
    return fallback;
}

/** A stored speaker count read as an int; a value outside 0 to 256 reads as the nearer of the
    two, with a WARNING. */
Count<256> readSpeakerCount(const ReaderBase& reader, const juce::Identifier& property);

} // namespace selvane::vt::venue
