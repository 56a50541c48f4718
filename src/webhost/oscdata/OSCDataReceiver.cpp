/*
 * Feeds OSC texts from two sources, a remote show's connection and events handed in through the
 * sink interface, into one rate limiter. Both paths meet in emitOscData, which sends a text at
 * once while the interval's budget lasts and otherwise queues it. The timer renews the budget and
 * drains the queue in order of arrival. Show callbacks attach to and detach from the connection.
 * Drops and refusals are counted, and logged at a limited rate.
 */
#include "webhost/oscdata/OSCDataReceiver.h"

#include "bridge/kit/ShowManagerAccess.h"
#include "common/log/Log.h"
#include "common/text/Utf8.h"
#include "corelink/remote/RemoteShow.h"
#include "corelink/requests/RequestCatalogue.h"
#include "webhost/events/PageEvents.h"

#include <string_view>

namespace selvane
{

using namespace v2::CoreConnection;

namespace
{

constexpr std::uint32_t reportEveryMs = 1000;

/** True for the first report and then at most once a second; notes the time when true. */
bool dueForReport(bool& reportedBefore, std::uint32_t& lastReportMs)
{
    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction stays right when the millisecond counter wraps: a last report at
    // 4294967200 and a now of 704 are 800 ms apart, so the report is held back. The flag is needed
    // because no time value can stand for "not yet reported".
    if (reportedBefore && now - lastReportMs < reportEveryMs)
        return false;
    reportedBefore = true;
    lastReportMs = now;
    return true;
}

} // namespace

OSCDataReceiver::OSCDataReceiver(web::EventSink& browserToUse)
    : OSCDataReceiver(browserToUse, applicationShowManager())
{
}

OSCDataReceiver::OSCDataReceiver(web::EventSink& browserToUse, ShowManager& manager)
    : showManager(manager)
    , browser(browserToUse)
{
    showManager.addListener(this);
    if (showManager.hasShow())
        showOpened(showManager.getShow());
}

OSCDataReceiver::~OSCDataReceiver()
{
    showManager.removeListener(this);
    if (auto* show = showManager.getCurrentShow())
        showAboutToClose(*show);
    stopTimer();
    // Forced, since no later report could log the drops that the once-a-second rule has held back.
    reportDrops(true);
}

void OSCDataReceiver::showOpened(Show& show)
{
    if (auto* remote = dynamic_cast<RemoteShow*>(&show))
        remote->getConnection().addListener(this);
}

void OSCDataReceiver::showAboutToClose(Show& show)
{
    auto* remote = dynamic_cast<RemoteShow*>(&show);
    if (remote == nullptr)
        return;
    // No answer is awaited: the Core simply stops forwarding to a client that is going away.
    auto& connection = remote->getConnection();
    connection.sendMessage(toUint(MessageGroup::request), RequestCatalogue::oscForwardingStopAllPayload());
    connection.removeListener(this);
}

void OSCDataReceiver::messageReceived(Connection& connection, std::uint32_t group, Payload payload)
{
    juce::ignoreUnused(connection);
    if (group != toUint(MessageGroup::oscData))
        return;

    // A Core may end its text with a zero byte; the text is what comes before it.
    std::string_view bytes(reinterpret_cast<const char*>(payload.data()), payload.size());
    bytes = bytes.substr(0, bytes.find('\0'));
    if (bytes.size() > maxTextBytes)
    {
        refuse(payload.size(), "it is too long for an OSC text");
        return;
    }
    auto text = stringFromUtf8(bytes.data(), bytes.size());
    if (!text)
    {
        refuse(payload.size(), "it is not UTF-8 text");
        return;
    }
    emitOscData(*text);
}

void OSCDataReceiver::emitEventIfBrowserIsVisible(const juce::Identifier& eventId, const juce::var& payload)
{
    if (eventId == web::events::oscData && payload.isString())
        emitOscData(payload.toString());
    else
        browser.emitEventIfBrowserIsVisible(eventId, payload);
}

void OSCDataReceiver::emitOscData(const juce::String& text)
{
    // Checked here too, because texts from the settings bridge have not been through
    // messageReceived.
    if (const auto size = text.getNumBytesAsUTF8(); size > maxTextBytes)
    {
        refuse(size, "it is too long for an OSC text");
        return;
    }
    if (!isTimerRunning())
        startTimer(intervalMs);
    // A waiting text bars the direct way even if budget is left, so that a new text cannot
    // overtake older ones. Of 300 distinct texts in a fresh interval with nothing waiting, 20 go
    // out, 256 wait and 24 are dropped.
    if (waiting.empty() && sentInInterval < maxEventsPerInterval)
    {
        send(text);
        return;
    }
    hold(text);
}

void OSCDataReceiver::send(const juce::String& text)
{
    ++sentInInterval;
    browser.emitEventIfBrowserIsVisible(web::events::oscData, juce::var(text));
}

void OSCDataReceiver::hold(const juce::String& text)
{
    if (waitingSet.count(text) != 0)
        return; // the page shows each distinct text once: a second copy adds nothing
    if (waiting.size() >= maxWaitingTexts)
    {
        ++numDropped;
        ++droppedUnreported;
        reportDrops(false);
        return;
    }
    waiting.push_back(text);
    waitingSet.insert(text);
}

void OSCDataReceiver::timerCallback()
{
    // Read before the count is reset. A tick right after traffic is not idle: only an interval
    // with nothing sent and nothing waiting stops the timer, and the next text restarts it.
    const bool idle = sentInInterval == 0 && waiting.empty();
    sentInInterval = 0;
    if (idle)
    {
        stopTimer();
        reportDrops(true);
        return;
    }
    while (!waiting.empty() && sentInInterval < maxEventsPerInterval)
    {
        const auto text = std::move(waiting.front());
        waiting.pop_front();
        // Queue and set must hold the same texts: one left behind in the set would be turned away
        // by hold from then on.
        waitingSet.erase(text);
        send(text);
    }
}

void OSCDataReceiver::refuse(std::size_t payloadSize, const char* reason)
{
    ++numRefused;
    if (dueForReport(refusalReported, lastRefusalReportMs))
        LOG_ERROR("Refused OSC data of {} bytes: {} ({} refused so far)", payloadSize, reason, numRefused);
}

void OSCDataReceiver::reportDrops(bool force)
{
    if (droppedUnreported == 0)
        return;
    if (!force && !dueForReport(dropReported, lastDropReportMs))
        return;
    LOG_WARNING("OSC data came faster than the page takes it: dropped {} texts ({} so far)",
                droppedUnreported, numDropped);
    droppedUnreported = 0;
}

} // namespace selvane
