#pragma once

// Custom translations: one CUSTOM_OSC_MODULE_TRANSLATION tree made into a function from an
// incoming message to at most one action, and the handler that runs such a function on every
// message of its custom module.

#include "common/queues/LockedQueue.h"
#include "model/osc/OscReaders.h"
#include "osc/Handler.h"

#include <functional>
#include <optional>
#include <string_view>

namespace selvane::osc
{

/** Yields the action for a message to the translation's address, or nothing when the address
    differs or the arguments do not fit. It holds copies of everything it uses (address, action,
    options) and may run on any thread. */
using TranslationFunction =
    std::function<std::optional<Action>(std::string_view address, const juce::OSCMessage&)>;

/** The function of a translation: asks the input-channel, the output-channel and the immersive
    factory in turn; empty when none knows the target (the immersive factory then logs a
    WARNING). Message thread. */
TranslationFunction createTranslation(const vt::TranslationReader& translation);

/** Runs its translation on every message its module dispatches and pushes what it yields onto
    the OSC manager's action queue. It never consumes a message, so later handlers see it too. */
class Translator : public Handler
{
public:
    /** The function must not be empty (a contract check). */
    Translator(LockedQueue<Action>& actionQueue, TranslationFunction translation);

    /** Receiver thread; always false. */
    bool handle(std::string_view address, const juce::OSCMessage& message) override;

private:
    LockedQueue<Action>& actionQueue;
    TranslationFunction mTranslation;
};

} // namespace selvane::osc
