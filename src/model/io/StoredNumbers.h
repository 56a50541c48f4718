#pragma once

// Numbers that arrive as text. A stored tree (a show file, a snapshot, a copy from the Core) may
// hold a text where the model keeps a number; the readers read such a text as JUCE does, so a
// text like "1e309", "nan" or "inf" reads as a number that is not finite. Such texts are judged
// by the rule that binary numbers follow (io::isFiniteValue): they are of no use and are left
// out. Which properties hold numbers is known from the type nodes: a property whose default is
// an int or a double.

#include <juce_data_structures/juce_data_structures.h>

namespace selvane::vt::io
{

/** Whether the program's own trees of `type` keep a number (int or double) in `property`. */
bool isNumberProperty(const juce::Identifier& type, const juce::Identifier& property);

/** Whether the text, without surrounding white space, is a whole decimal number that is
    finite ("-6.5", "1e-3", "1e-400"); "1e309", "nan", "inf", "", "12abc" and "abc" are not. */
bool isFiniteNumberText(const juce::String& text);

/** True unless `value` is a text standing in a number property of `type` (by the type nodes,
    or because `live`, the value it would replace, is a number) that is no finite number. */
bool isUsableStoredValue(const juce::Identifier& type, const juce::Identifier& property,
                         const juce::var& value, const juce::var& live = {});

} // namespace selvane::vt::io
