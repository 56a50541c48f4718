#pragma once

#include "osc/translations/Translator.h"

namespace selvane::osc
{

/** Makes functions for the targets "immersive/source/position", "immersive/source/rotation",
    "immersive/source/size", "immersive/source/gain" and "immersive/source/width" (group
    "Immersive"). The source comes from the option "source" or the first argument; the mode is
    normalised when the argument right after the values is the text "prop". */
struct ImmersiveTranslationFactory
{
    /** Empty, after the WARNING "Unhandled immersive translation id: {}", for any other target. */
    static TranslationFunction createTranslation(const vt::TranslationReader& translation);
};

} // namespace selvane::osc
