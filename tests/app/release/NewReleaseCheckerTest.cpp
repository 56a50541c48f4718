// The release check against a local service: when it asks, what it keeps in the settings file,
// what it tells its listeners, and that a bad or slow answer changes nothing.

#include "app/release/NewReleaseChecker.h"

#include "LocalReleaseService.h"

#include "support/LogSince.h"
#include "support/Pump.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace selvane;
using namespace selvane::test;

namespace
{

// Taken from the checker, so the timestamps built below stay on the right side of the limit if the
// interval changes.
constexpr juce::int64 day = NewReleaseChecker::checkIntervalMs;

// The newer release comes second, and "downloads" is a key the list does not keep, so a checker
// that merely stored the raw answer would not match the expected text below.
const std::string answerText = R"([
    {"version": "1.2.9", "status": "stable", "date": "2026-03-01", "url": "https://example.com/129",
     "changelog": [{"text": "Fixed a crash", "type": "fix"}], "downloads": 12},
    {"version": "1.2.10", "status": "beta", "date": "2026-04-01", "url": "", "description": "Preview"}])";

// Sorted newest first, with 1.2.10 ahead of 1.2.9 because the parts compare as numbers. An empty
// url is still written, while a missing description or changelog leaves no line.
const juce::String expectedJson = "[\r\n"
                                  "  {\r\n"
                                  "    \"version\": \"1.2.10\",\r\n"
                                  "    \"status\": \"beta\",\r\n"
                                  "    \"date\": \"2026-04-01\",\r\n"
                                  "    \"description\": \"Preview\",\r\n"
                                  "    \"url\": \"\"\r\n"
                                  "  },\r\n"
                                  "  {\r\n"
                                  "    \"version\": \"1.2.9\",\r\n"
                                  "    \"status\": \"stable\",\r\n"
                                  "    \"date\": \"2026-03-01\",\r\n"
                                  "    \"changelog\": [\r\n"
                                  "      {\r\n"
                                  "        \"text\": \"Fixed a crash\",\r\n"
                                  "        \"type\": \"fix\"\r\n"
                                  "      }\r\n"
                                  "    ],\r\n"
                                  "    \"url\": \"https://example.com/129\"\r\n"
                                  "  }\r\n"
                                  "]";

/** A settings file in a temporary folder, as the application's settings would hand it out. */
class TestSettings : public ReleaseCheckerSettings
{
public:
    TestSettings()
        : file(folder.getChildFile("settings.xml"), juce::PropertiesFile::Options())
    {
    }

    juce::PropertiesFile* getPropertiesFile() override { return &file; }

    // Must stay declared before the file: the file's path is taken from it during construction,
    // and the folder is then destroyed after the file.
    TempFolder folder;
    juce::PropertiesFile file;
};

// Change messages normally arrive through the message loop, so a test has to pump before it can
// expect the count to move.
class CountingListener : public juce::ChangeListener
{
public:
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

class NewReleaseCheckerTest : public ::testing::Test
{
protected:
    NewReleaseCheckerTest()
    {
        // The address has to be in the settings before a checker is made, because a due check
        // starts during construction and would otherwise not go to the local service.
        settings.file.setValue(NewReleaseChecker::serviceAddressKey, service.getAddress());
    }

    std::unique_ptr<NewReleaseChecker> makeChecker(NewReleaseChecker::Limits limits = {})
    {
        auto checker = std::make_unique<NewReleaseChecker>(settings, limits);
        // The check may already be running at this point. No notification is lost, since its
        // result is handed over through the message loop and the test is not pumping yet.
        checker->addChangeListener(&listener);
        return checker;
    }

    /** Until the check's thread has ended and anything it posted has run. */
    static bool finish(NewReleaseChecker& checker)
    {
        // The returned value speaks only for the thread having ended within 15 seconds. The extra
        // pumping afterwards gives messages posted by the thread their turn before the caller
        // looks at the results.
        const auto ended = pumpUntil([&] { return !checker.isThreadRunning(); }, 15000ms);
        pumpFor(100ms);
        return ended;
    }

    // The fallback text tells a key that was never written from one that holds an empty value.
    juce::String cached() { return settings.file.getValue(NewReleaseChecker::cacheKey, "<absent>"); }
    juce::String stamp() { return settings.file.getValue(NewReleaseChecker::timestampKey, "<absent>"); }

    LocalReleaseService service;
    TestSettings settings;
    CountingListener listener;
};

} // namespace

// The limit is strict: a check exactly one day old is not due, one a millisecond older is. A
// timestamp of 0 counts as long ago, and one in the future does not trigger a check, however far
// ahead the clock had been.
TEST(NewReleaseCheckerDue, OnlyMoreThanOneDayAfterTheLastCheck)
{
    const juce::int64 now = 1'800'000'000'000;
    struct Case
    {
        juce::int64 lastCheck;
        bool due;
    };
    for (const auto& c :
         {Case{0, true}, Case{now - day, false}, Case{now - day - 1, true}, Case{now - 1000, false},
          Case{now, false}, Case{now + 3 * day, false}, Case{now - 30 * day, true}})
        EXPECT_EQ(NewReleaseChecker::isCheckDue(now, c.lastCheck), c.due) << now - c.lastCheck;
}

TEST_F(NewReleaseCheckerTest, FirstStartFetchesCachesAndTellsListeners)
{
    service.respond(LocalReleaseService::Behaviour::answer, answerText);
    // Taken before the checker exists, so that together with the time read later it encloses the
    // moment the timestamp was written. This also pins the unit to milliseconds.
    const auto before = juce::Time::currentTimeMillis();
    LogSince log;

    auto checker = makeChecker();
    EXPECT_TRUE(checker->wasCheckStarted());
    // Holds even if the service has already answered, because the result is taken over only once
    // the message loop runs.
    EXPECT_EQ(checker->getReleasesAsJson(), "[]");
    ASSERT_TRUE(pumpUntil([&] { return listener.changes == 1; }));

    EXPECT_EQ(service.getLastRequestLine(), "GET /v1/releases/lumeno HTTP/1.1");
    EXPECT_EQ(checker->getReleasesAsJson(), expectedJson);
    EXPECT_EQ(cached(), expectedJson);
    const auto stamped = stamp().getLargeIntValue();
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, juce::Time::currentTimeMillis());
    EXPECT_TRUE(log.contains("Fetching releases from server..."));
    // The answer starts with a bracket, a line break and four spaces. The break is logged as a
    // space, which gives the five spaces expected here.
    EXPECT_TRUE(
        log.contains("Finished fetching releases from server. Response [     {\"version\": \"1.2.9\""));

    // The next start within a day serves the cache, the release without an address included.
    checker.reset();
    auto next = makeChecker();
    EXPECT_FALSE(next->wasCheckStarted());
    EXPECT_EQ(next->getReleasesAsJson(), expectedJson);
    // Leaves time for an unwanted second request to reach the service; the count must still be 1
    // afterwards.
    pumpFor(200ms);
    EXPECT_EQ(service.getRequestCount(), 1);
}

TEST_F(NewReleaseCheckerTest, TheStoredTimestampDecidesWhetherToAsk)
{
    const auto now = juce::Time::currentTimeMillis();
    struct Case
    {
        juce::String stamp;
        bool asks;
    };
    // In turn: an hour ago, five days ahead, two days ago and a text that is no number. The last
    // one is treated as if no check had ever been made, so a damaged setting cannot switch the
    // check off.
    for (const auto& c : {Case{juce::String(now - 3600'000), false}, Case{juce::String(now + 5 * day), false},
                          Case{juce::String(now - 2 * day), true}, Case{"not a time", true}})
    {
        // Overwrites whatever timestamp a check in the previous round left behind, which keeps the
        // cases independent.
        settings.file.setValue(NewReleaseChecker::timestampKey, c.stamp);
        auto checker = makeChecker();
        EXPECT_EQ(checker->wasCheckStarted(), c.asks) << c.stamp;
        // Lets a started check finish before the next round changes the settings and before the
        // requests are counted.
        EXPECT_TRUE(finish(*checker));
    }
    // Two of the four cases ask, with one request each.
    EXPECT_EQ(service.getRequestCount(), 2);
}

TEST_F(NewReleaseCheckerTest, TheCacheIsSortedAgainAndAMalformedCacheIsIgnored)
{
    // A current timestamp keeps the checker from asking, so what it returns can only come from the
    // cache.
    settings.file.setValue(NewReleaseChecker::timestampKey, juce::String(juce::Time::currentTimeMillis()));
    settings.file.setValue(NewReleaseChecker::cacheKey,
                           R"([{"version": "1.0.0", "status": "stable", "date": "d", "url": "u"},
                               {"version": "3.0.0", "status": "stable", "date": "d", "url": "u"}])");
    // The cache is stored oldest first on purpose. Each call builds a new checker, which reads and
    // sorts the same stored text again.
    EXPECT_TRUE(makeChecker()->getReleasesAsJson().indexOf("3.0.0") <
                makeChecker()->getReleasesAsJson().indexOf("1.0.0"));

    settings.file.setValue(NewReleaseChecker::cacheKey, "{not json");
    EXPECT_EQ(makeChecker()->getReleasesAsJson(), "[]");
}

// An empty array is a successful answer and not a failure: it replaces the cached release and the
// listeners are told.
TEST_F(NewReleaseCheckerTest, AnEmptyListIsAValidAnswer)
{
    settings.file.setValue(NewReleaseChecker::cacheKey,
                           R"([{"version": "1.0.0", "status": "stable", "date": "d", "url": "u"}])");
    service.respond(LocalReleaseService::Behaviour::answer, "[]");
    auto checker = makeChecker();
    ASSERT_TRUE(pumpUntil([&] { return listener.changes == 1; }));
    EXPECT_EQ(cached(), "[]");
    EXPECT_NE(stamp(), "0");
}

TEST_F(NewReleaseCheckerTest, ABadSlowOrHugeAnswerChangesNothing)
{
    using B = LocalReleaseService::Behaviour;
    // Every case starts from this cached list, whose version appears in none of the answers, so
    // finding it afterwards proves that nothing replaced it.
    const auto oldList =
        juce::String(R"([{"version": "0.9.0", "status": "stable", "date": "d", "url": "u"}])");
    const std::string validList = R"([{"version": "2.0.0", "status": "stable", "date": "d", "url": "u"}])";
    // Valid JSON apart from its size: 200,002 bytes against a limit of 65,536. Only the size limit
    // can turn it down.
    const auto huge = "[" + std::string(200'000, ' ') + "]";
    // Also a valid list, and far below the size limit, so only the time limit can reject it: at 30
    // bytes every 100 ms it needs about ten seconds, against the 1.5 seconds allowed.
    const auto slow = validList + std::string(3000, ' ');
    struct Case
    {
        const char* name;
        B behaviour;
        std::string body;
        int status;
    };
    // The cut-off array ends right after the key "status", 30 characters in. The 50,000 brackets
    // stay below the 65,536-byte limit, so that case gets past the size check and tests the
    // handling of deep nesting. The huge body is sent both with and without a length, since the
    // limit has to hold for bytes received as well as for bytes announced.
    const std::vector<Case> cases{
        {"empty body", B::answer, "", 200},
        {"no answer at all", B::close, "", 200},
        {"not JSON", B::answer, "<html>oops</html>", 200},
        {"an object", B::answer, R"({"releases": []})", 200},
        {"a cut-off array", B::answer, validList.substr(0, 30), 200},
        {"error status with a page", B::answer, "Service unavailable", 503},
        {"deeply nested", B::answer, std::string(50'000, '['), 200},
        {"announced too large", B::answer, huge, 200},
        {"too large without length", B::unannounced, huge, 200},
        {"slower than the time-out", B::trickle, slow, 200},
    };

    NewReleaseChecker::Limits limits;
    limits.connectTimeoutMs = 2000;
    limits.totalTimeoutMs = 1500;
    limits.maxAnswerBytes = 64 * 1024;

    int asked = 0;
    for (const auto& c : cases)
    {
        // Both values are set again for each case. The timestamp 0 makes a check due and is the
        // value that must still be there afterwards, so a failed check does not delay the next
        // attempt by a day.
        settings.file.setValue(NewReleaseChecker::cacheKey, oldList);
        settings.file.setValue(NewReleaseChecker::timestampKey, "0");
        service.respond(c.behaviour, c.body, c.status);
        LogSince log;

        auto checker = makeChecker(limits);
        ASSERT_TRUE(checker->wasCheckStarted()) << c.name;
        EXPECT_TRUE(finish(*checker)) << c.name;
        // Exactly one request per case shows that the service was really reached and that a
        // failure is not retried straight away.
        EXPECT_EQ(service.getRequestCount(), ++asked) << c.name;

        EXPECT_EQ(listener.changes, 0) << c.name;
        EXPECT_EQ(cached(), oldList) << c.name;
        EXPECT_EQ(stamp(), "0") << c.name;
        EXPECT_TRUE(checker->getReleasesAsJson().contains("0.9.0")) << c.name;
        // The answer is never logged whole.
        EXPECT_LT(log.text().size(), 2000u) << c.name;
    }
}

TEST_F(NewReleaseCheckerTest, ALongAnswerIsLoggedShortened)
{
    juce::String list = "[";
    // Builds 100 releases, numbered 1.0.0 to 1.0.99, each separated by a comma, CR, LF and a tab.
    // The three control characters should appear as three spaces in the log.
    for (int i = 0; i < 100; ++i)
        list << (i > 0 ? ",\r\n\t" : "") << R"({"version": "1.0.)" << i
             << R"(", "status": "stable", "date": "d", "url": "u"})";
    list << "]";
    service.respond(LocalReleaseService::Behaviour::answer, list.toStdString());
    LogSince log;

    auto checker = makeChecker();
    ASSERT_TRUE(pumpUntil([&] { return listener.changes == 1; }));
    // The log gives the full length although it shows only the beginning. The text is plain ASCII,
    // so its characters and bytes are equal in number.
    EXPECT_TRUE(log.contains("(" + std::to_string(list.length()) + " bytes)"));
    EXPECT_FALSE(log.contains("1.0.99"));
    // Line breaks in the answer do not break the log line.
    EXPECT_TRUE(log.contains(R"("url": "u"},   {"version": "1.0.1")"));
    // Shortening concerns the log alone: the last release is missing there but present in the
    // cache.
    EXPECT_TRUE(cached().contains("1.0.99"));
}

TEST_F(NewReleaseCheckerTest, EndsPromptlyWhileTheServiceHangs)
{
    service.respond(LocalReleaseService::Behaviour::hang, "");
    // With both limits at a minute, a quick end can only come from the destructor interrupting the
    // wait, not from a time-out.
    NewReleaseChecker::Limits patient;
    patient.connectTimeoutMs = 60000;
    patient.totalTimeoutMs = 60000;
    auto checker = makeChecker(patient);
    // Waits until the service has read the request, so the checker is destroyed while it is truly
    // waiting for an answer.
    ASSERT_TRUE(pumpUntil([&] { return service.getRequestCount() == 1; }));

    const auto started = std::chrono::steady_clock::now();
    checker.reset();
    // Well inside the 5 s after which the thread would be killed.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

    pumpFor(100ms);
    EXPECT_EQ(listener.changes, 0);
    // An interrupted check leaves no timestamp, so the next start asks again.
    EXPECT_EQ(settings.file.getValue(NewReleaseChecker::timestampKey, "<absent>"), "<absent>");
}

TEST_F(NewReleaseCheckerTest, AResultPostedAfterTheCheckerWentIsDropped)
{
    service.respond(LocalReleaseService::Behaviour::answer, answerText);
    auto checker = makeChecker();
    // Waits without running the message loop: the hand-over is posted but has not run when the
    // checker goes.
    ASSERT_TRUE(checker->waitForThreadToExit(10000));
    checker.reset();
    // Now the posted hand-over gets its turn with the checker already gone. It must notice that
    // and neither store the answer nor notify anyone.
    pumpFor(100ms);
    EXPECT_EQ(listener.changes, 0);
    EXPECT_EQ(cached(), "<absent>");
}
