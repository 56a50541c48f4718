/*
 * Builds a translation function by trying the factories in a fixed order, the first non-empty
 * result winning, and runs it on each message given to the handler, queueing the action it yields.
 */
#include "osc/translations/Translator.h"

#include "common/contracts/Contracts.h"
#include "osc/translations/ChannelTranslationFactory.h"
#include "osc/translations/ImmersiveTranslationFactory.h"

namespace selvane::osc
{

TranslationFunction createTranslation(const vt::TranslationReader& translation)
{
    if (auto function = ChannelTranslationFactory<ChannelType::Input>::createTranslation(translation))
        return function;
    if (auto function = ChannelTranslationFactory<ChannelType::Output>::createTranslation(translation))
        return function;
    return ImmersiveTranslationFactory::createTranslation(translation);
}

Translator::Translator(LockedQueue<Action>& actionQueueToUse, TranslationFunction translation)
    : actionQueue(actionQueueToUse)
    , mTranslation(std::move(translation))
{
    // Calling an empty std::function throws, so a translation no factory knows must be stopped
    // here, not at the first message.
    Expects(mTranslation != nullptr);
}

bool Translator::handle(std::string_view address, const juce::OSCMessage& message)
{
    if (auto action = mTranslation(address, message))
        actionQueue.push(std::move(*action));
    return false;
}

} // namespace selvane::osc
