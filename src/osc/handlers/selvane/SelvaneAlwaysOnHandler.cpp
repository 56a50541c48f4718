/*
 * Queues pause and play switches as they are received and writes the outcome to the enabled
 * setting from a timer, which keeps the write off the receiving call.
 */
#include "osc/handlers/selvane/SelvaneAlwaysOnHandler.h"

#include "osc/OSCUtils.h"

namespace selvane::osc
{

SelvaneAlwaysOnHandler::SelvaneAlwaysOnHandler(Enabled& enabledToUse)
    : enabled(enabledToUse)
{
    startTimer(timerIntervalMs);
}

SelvaneAlwaysOnHandler::~SelvaneAlwaysOnHandler()
{
    // The callback uses the queue, which is destroyed before the Timer base.
    stopTimer();
}

bool SelvaneAlwaysOnHandler::handle(std::string_view address, const juce::OSCMessage& message)
{
    if (popFirstSegment(address) != "/selvane")
        return false;
    if (popFirstSegment(address) != "/mainosc")
        return false;
    if (message.size() != 1 || !message[0].isString())
        return false;

    const auto text = message[0].getString();
    if (text == "pause")
        switches.push(false);
    else if (text == "play")
        switches.push(true);
    return true;
}

void SelvaneAlwaysOnHandler::timerCallback()
{
    std::optional<bool> last;
    // Pause, play, pause within one interval leads to a single write of false.
    while (const auto next = switches.tryPop())
        last = *next;
    if (last)
        enabled.reader.setEnabled(*last, nullptr);
}

} // namespace selvane::osc
