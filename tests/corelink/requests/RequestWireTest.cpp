// The request and answer forms on the wire, the catalogue's payloads and the answer rules.

#include "../connection/ConnectionTestSupport.h"

#include "corelink/requests/Request.h"
#include "corelink/requests/RequestCatalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace selvane::v2::CoreConnection;
namespace catalogue = selvane::v2::CoreConnection::RequestCatalogue;
using selvane::test::LogSince;

namespace
{

// The size goes along with the pointer, so NULs inside the block stay in the string; built from
// the pointer alone it would end at the first one.
std::string text(const juce::MemoryBlock& block)
{
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// Passes address and length, so NULs and bytes above 0x7F go through as they are. A temporary
// string given here lives to the end of the full expression, which covers the decodeResponse call
// around it.
Payload view(const std::string& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

} // namespace

TEST(RequestWire, EveryRequestHasItsOwnIdOf32LowerCaseHexDigits)
{
    // Equal ids collapse into one entry, so the set reaches 100 only if no id came twice.
    std::set<juce::String> ids;
    for (int i = 0; i < 100; ++i)
    {
        const Request request("manageShows", "{}", juce::RelativeTime::seconds(5), {}, {});
        // The length needs its own check, since containsOnly is also true for an empty string.
        EXPECT_EQ(request.id.length(), 32);
        EXPECT_TRUE(request.id.containsOnly("0123456789abcdef")) << request.id;
        ids.insert(request.id);
    }
    EXPECT_EQ(ids.size(), 100u);
}

TEST(RequestWire, ARequestIsItsIdNameAndPayloadEachEndedByANul)
{
    const auto request = catalogue::makeRequest(catalogue::closeShow());
    // The id differs from request to request, so the expected text takes it from the request
    // itself. Each NUL is added as a char, because inside a plain literal it would end the text.
    // Here that makes 32 + 1 + 11 + 1 + 18 + 1 = 64 bytes.
    EXPECT_EQ(text(encodeRequest(request)),
              request.id.toStdString() + '\0' + "manageShows" + '\0' + "{\"action\":\"close\"}" + '\0');

    // Non-ASCII text travels as UTF-8.
    const Request named("osc/subscribe", juce::String(juce::CharPointer_UTF8("/caf\xC3\xA9")),
                        juce::RelativeTime(), {}, {});
    EXPECT_EQ(text(encodeRequest(named)),
              named.id.toStdString() + '\0' + "osc/subscribe" + '\0' + "/caf\xC3\xA9" + '\0');

    // This message has neither id nor payload: one string and its NUL.
    EXPECT_EQ(text(catalogue::oscForwardingStopAllPayload()), std::string("osc/forwarding/stopall") + '\0');
}

TEST(RequestWire, AnswersAreReadUpToEachNulOrTheEnd)
{
    struct Case
    {
        std::string payload;
        juce::String id;
        juce::String json;
    };
    // Texts with a NUL inside give their length, or the string would end at the first NUL. In the
    // first row that is 3 for the id, 1, 20 for the JSON text and 1, so 25. Missing parts come out
    // as empty strings and are no reason to refuse the answer.
    const Case cases[] = {
        {std::string("abc\0{\"status\":\"success\"}\0", 25), "abc", "{\"status\":\"success\"}"},
        {std::string("abc\0{}", 6), "abc", "{}"},       // no NUL at the end
        {std::string("abc\0", 4), "abc", ""},           // no JSON text
        {"abc", "abc", ""},                             // nothing after the id
        {"", "", ""},                                   // nothing at all
        {std::string("\0{}\0", 4), "", "{}"},           // an empty id
        {std::string("a\0{}\0extra\0", 11), "a", "{}"}, // further strings are ignored
        {std::string("a\0{}\0\xFF", 6), "a", "{}"},     // and not even read
    };
    for (const auto& c : cases)
    {
        const auto response = decodeResponse(view(c.payload));
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->id, c.id);
        EXPECT_EQ(response->json, c.json);
    }

    const auto encoded = encodeResponse({"id1", "{\"a\":1}"});
    EXPECT_EQ(decodeResponse(payloadOf(encoded)), (Response{"id1", "{\"a\":1}"}));
}

TEST(RequestWire, AnAnswerThatIsNotUtf8IsRefused)
{
    LogSince log;
    // 0xC3 opens a two-byte sequence, but a quote follows where a continuation byte has to be.
    EXPECT_FALSE(decodeResponse(view(std::string("abc\0{\"x\":\"\xC3\"}\0", 14))).has_value());
    EXPECT_FALSE(decodeResponse(view("ab\xE2\x82")).has_value()); // a sequence cut off by the end
    EXPECT_EQ(log.count("Refused a response of"), 2);
}

TEST(RequestWire, TheCatalogueWritesCompactPayloadsWithTheirTimeOuts)
{
    struct Case
    {
        catalogue::Entry entry;
        const char* name;
        const char* payload;
        double seconds;
        bool expectsAnswer;
    };
    const auto quote = juce::String("say \"hi\"");
    // Without an override the key is absent rather than null, and quotes inside a name are
    // escaped. The OSC rows carry the bare address, or nothing, in place of JSON and expect no
    // answer.
    const Case cases[] = {
        {catalogue::saveShow(), "manageShows", R"({"action":"save"})", 15, true},
        {catalogue::closeShow(), "manageShows", R"({"action":"close"})", 5, true},
        {catalogue::openShow("show-2"), "manageShows", R"({"action":"open","id":"show-2"})", 5, true},
        {catalogue::downloadShow("x"), "manageShows", R"({"action":"download","id":"x"})", 8, true},
        {catalogue::uploadShow("QUJD"), "manageShows", R"({"action":"upload","data":"QUJD"})", 15, true},
        {catalogue::loadSnapshot("input", "Intro", std::nullopt), "manageSnapshots",
         R"({"action":"load","type":"input","name":"Intro"})", 5, true},
        {catalogue::loadSnapshot("immersive", "Intro", 2.5), "manageSnapshots",
         R"({"action":"load","type":"immersive","name":"Intro","transitionTimeOverride":2.5})", 5, true},
        {catalogue::loadSnapshot("venue", "A", 0.1), "manageSnapshots",
         R"({"action":"load","type":"venue","name":"A","transitionTimeOverride":0.1})", 5, true},
        {catalogue::createAndStoreSnapshot("output", quote), "manageSnapshots",
         R"({"action":"createAndStore","type":"output","name":"say \"hi\""})", 5, true},
        {catalogue::deleteSnapshot("venue", "Old"), "manageSnapshots",
         R"({"action":"delete","type":"venue","name":"Old"})", 5, true},
        {catalogue::oscSubscribe("/selvane/*"), "osc/subscribe", "/selvane/*", 5, false},
        {catalogue::oscUnsubscribe("/selvane/*"), "osc/unsubscribe", "/selvane/*", 5, false},
        {catalogue::oscUnsubscribeAll(), "osc/unsubscribeall", "", 5, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.entry.name, c.name);
        // Compared as text, not as parsed JSON, so the order of the keys and the absence of blanks
        // count too.
        EXPECT_EQ(c.entry.payload, c.payload);
        EXPECT_EQ(c.entry.timeout.inSeconds(), c.seconds) << c.payload;
        EXPECT_EQ(c.entry.expectsAnswer, c.expectsAnswer) << c.payload;
    }
}

TEST(RequestWire, ATransitionTimeThatIsNotANumberIsLeftOut)
{
    LogSince log;
    // JSON has no number for NaN or infinity, so the payload must be the one made without an
    // override; the snapshot is still loaded, and each of the two values leaves a line in the log.
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(catalogue::loadSnapshot("input", "Intro", bad).payload,
                  R"({"action":"load","type":"input","name":"Intro"})");
    EXPECT_EQ(log.count("is loaded without its transition time"), 2);
}

TEST(RequestWire, OnlyAnObjectWithStatusSuccessIsASuccess)
{
    struct Case
    {
        juce::String answer;
        bool success;
    };
    // The status has to be the string "success" in an object at the top level. An array around
    // such an object, a boolean status, another key and a text cut off before its closing brace
    // all fail.
    const Case cases[] = {
        {R"({"status":"success"})", true},
        {"{\n  \"status\": \"success\",\n  \"id\": \"show-1\"\n}", true},
        {R"({"status":"error","message":"no"})", false},
        {R"([{"status":"success"}])", false},
        {"", false},
        {"not json", false},
        {R"({"status":true})", false},
        {R"({"state":"success"})", false},
        {R"({"status":"success")", false},
        {juce::String::repeatedString("[", 200000), false}, // deep nesting, no stack exhaustion
    };
    // The shortened text keeps a failure readable when the answer is the one of 200000 brackets.
    for (const auto& c : cases)
        EXPECT_EQ(catalogue::isSuccessAnswer(c.answer), c.success) << c.answer.substring(0, 60);
}

TEST(RequestWire, ErrorJsonEscapesTheMessage)
{
    const auto json = createErrorJson("Failed to \"create\" upload archive.");
    // JUCE's multi-line layout, with its CR LF line ends.
    EXPECT_EQ(json, "{\r\n  \"status\": \"error\",\r\n  \"message\": \"Failed to \\\"create\\\" upload "
                    "archive.\"\r\n}");
    const auto parsed = juce::JSON::parse(json);
    EXPECT_EQ(parsed["message"].toString(), "Failed to \"create\" upload archive.");
    EXPECT_EQ(catalogue::timeoutAnswer, "{\"status\" : \"timeout\"}");
}
