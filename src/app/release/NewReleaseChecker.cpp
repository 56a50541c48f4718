/*
 * Keeps a list of releases that starts from the settings cache and, when the last check is old
 * enough, is replaced by a fetch on this object's own thread. run() fetches and parses without a
 * lock, swaps the list in under releasesMutex, then posts to the message thread, which writes the
 * cache and tells the listeners. A failed or refused fetch changes neither list nor timestamp, so
 * a later start can try again. streamMutex guards activeStream, through which the destructor
 * cancels a running request.
 */
#include "app/release/NewReleaseChecker.h"

#include "common/log/Log.h"

namespace selvane
{

namespace
{

/** A bounded, single-line view of the answer for the log: it comes from outside. */
juce::String describeAnswer(const juce::String& text)
{
    constexpr int shown = 200;
    juce::String head;
    // Control characters become spaces so that the answer cannot begin a new log line. An ASCII
    // answer of 300 characters is shown as its first 200 and "... (300 bytes)".
    for (auto p = text.getCharPointer(); !p.isEmpty() && head.length() < shown; ++p)
        head += *p < 0x20 || *p == 0x7f ? juce::juce_wchar(' ') : *p;
    if (text.length() <= shown)
        return head;
    return head + "... (" + juce::String(text.getNumBytesAsUTF8()) + " bytes)";
}

} // namespace

NewReleaseChecker::NewReleaseChecker(ReleaseCheckerSettings& settingsToUse)
    : NewReleaseChecker(settingsToUse, Limits{})
{
}

NewReleaseChecker::NewReleaseChecker(ReleaseCheckerSettings& settingsToUse, Limits limitsToUse)
    : juce::Thread("NewReleaseChecker")
    , settings(settingsToUse)
    , limits(limitsToUse)
{
    // Made here, on the message thread, so that the thread's copy only shares it.
    [[maybe_unused]] juce::WeakReference<NewReleaseChecker> anchor(this);

    // Must come before startThread(): it also sets serviceAddress, which the thread reads without
    // a lock.
    const auto lastCheck = loadCache();
    if (isCheckDue(juce::Time::getCurrentTime().toMilliseconds(), lastCheck.toMilliseconds()))
    {
        LOG_INFO("Fetching releases from server...");
        checkStarted = true;
        startThread();
    }
}

NewReleaseChecker::~NewReleaseChecker()
{
    // The flag is set before the stream is looked up. fetchAnswer tests it under the same mutex
    // before it publishes its stream, so either it gives up there or the stream is visible here
    // and gets cancelled.
    signalThreadShouldExit();
    {
        const std::lock_guard lock(streamMutex);
        if (activeStream != nullptr)
            activeStream->cancel();
    }
    // Waits outside the lock, because fetchAnswer needs streamMutex to withdraw its stream before
    // the thread can end.
    stopThread(5000);
}

bool NewReleaseChecker::isCheckDue(juce::int64 nowMs, juce::int64 lastCheckMs)
{
    // The comparison is strict: a difference of 86,400,000 ms is exactly 1.0 day and not due, one
    // millisecond more is due.
    return juce::RelativeTime::milliseconds(nowMs - lastCheckMs).inDays() > 1.0;
}

juce::Time NewReleaseChecker::loadCache()
{
    auto* file = settings.getPropertiesFile();
    if (file == nullptr)
    {
        LOG_WARNING("No settings file: releases are not cached");
        // The empty time returned below is the epoch, so without a settings file the check counts
        // as due.
        serviceAddress = defaultServiceAddress;
        return {};
    }

    serviceAddress = file->getValue(serviceAddressKey, defaultServiceAddress).trim();
    if (!serviceAddress.startsWithIgnoreCase("https://") && !serviceAddress.startsWithIgnoreCase("http://"))
    {
        LOG_WARNING("Release service address \"{}\" is not a web address; using {}", serviceAddress,
                    defaultServiceAddress);
        serviceAddress = defaultServiceAddress;
    }

    // A missing key reads as "[]" and gives an empty list without the warning.
    if (auto cached = parseReleases(file->getValue(cacheKey, "[]")))
    {
        const std::lock_guard lock(releasesMutex);
        releases = std::move(*cached);
    }
    else
    {
        LOG_WARNING("The cached release list is not a JSON array; it is ignored");
    }

    return juce::Time(file->getValue(timestampKey, "0").getLargeIntValue());
}

void NewReleaseChecker::saveCache()
{
    auto* file = settings.getPropertiesFile();
    if (file == nullptr)
        return;
    // getReleasesAsJson takes releasesMutex itself, so this must not be called with that mutex
    // held.
    file->setValue(cacheKey, getReleasesAsJson());
    file->setValue(timestampKey, juce::String(juce::Time::getCurrentTime().toMilliseconds()));
}

juce::String NewReleaseChecker::getReleasesAsJson() const
{
    juce::Array<juce::var> elements;
    {
        const std::lock_guard lock(releasesMutex);
        for (const auto& release : releases)
            elements.add(release.toVar());
    }
    return juce::JSON::toString(juce::var(elements), false, 15);
}

std::optional<juce::String> NewReleaseChecker::fetchAnswer()
{
    const juce::URL url(serviceAddress.trimCharactersAtEnd("/") + releasesPath);
    juce::WebInputStream stream(url, false);
    stream.withConnectionTimeout(limits.connectTimeoutMs).withNumRedirectsToFollow(5);

    {
        const std::lock_guard lock(streamMutex);
        if (threadShouldExit())
            return std::nullopt;
        activeStream = &stream;
    }
    // Declared after the stream and so destroyed before it: on every return activeStream is
    // cleared while the stream still exists.
    const struct Release
    {
        NewReleaseChecker& checker;
        ~Release()
        {
            const std::lock_guard lock(checker.streamMutex);
            checker.activeStream = nullptr;
        }
    } release{*this};

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // A failed connection gives an empty text, not nullopt; run() then logs it and refuses it as a
    // list.
    if (!stream.connect(nullptr))
        return juce::String();

    // An unknown length is reported as -1 and passes here; the count inside the loop then enforces
    // the limit.
    if (stream.getTotalLength() > limits.maxAnswerBytes)
    {
        LOG_WARNING("Release list refused: the answer announces {} bytes, more than {}",
                    stream.getTotalLength(), limits.maxAnswerBytes);
        return std::nullopt;
    }

    // Small reads: a read returns only when its buffer is full, and the service may trickle.
    juce::MemoryOutputStream body;
    char buffer[256];
    while (!threadShouldExit())
    {
        // An error ends the loop just as the end of the body does; an array cut short then fails
        // in parseReleases.
        const auto got = stream.read(buffer, sizeof(buffer));
        if (got <= 0)
            break;
        body.write(buffer, static_cast<size_t>(got));
        if (body.getDataSize() > static_cast<size_t>(limits.maxAnswerBytes))
        {
            LOG_WARNING("Release list refused: the answer is larger than {} bytes", limits.maxAnswerBytes);
            return std::nullopt;
        }
        // The clock started before connect(), so connecting uses up part of this time too.
        if (juce::Time::getMillisecondCounterHiRes() - started > limits.totalTimeoutMs)
        {
            LOG_WARNING("Release list refused: no complete answer within {} ms", limits.totalTimeoutMs);
            return std::nullopt;
        }
    }
    return body.toUTF8();
}

void NewReleaseChecker::run()
{
    const auto answer = fetchAnswer();
    if (threadShouldExit() || !answer)
        return;

    LOG_INFO("Finished fetching releases from server. Response {}", describeAnswer(*answer));

    auto parsed = parseReleases(*answer);
    if (!parsed)
    {
        LOG_WARNING("Release list refused: the answer is not a JSON array of releases");
        return;
    }

    const std::lock_guard lock(releasesMutex);
    releases = std::move(*parsed);
    // The message may run after the checker is gone; the weak reference is null by then and the
    // callback does nothing.
    juce::MessageManager::callAsync(
        [checker = juce::WeakReference<NewReleaseChecker>(this)]
        {
            if (checker == nullptr)
                return;
            checker->saveCache();
            checker->sendChangeMessage();
        });
}

} // namespace selvane
