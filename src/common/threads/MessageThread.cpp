/*
 * Answers whether the caller may act as the message thread, without creating a message manager by
 * asking.
 */
#include "common/threads/MessageThread.h"

#include <juce_events/juce_events.h>

namespace selvane
{

bool isMessageThreadOrNone()
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager();
}

} // namespace selvane
