// What the release list keeps of the service's answer, in which order, and how it is written.

#include "app/release/ReleaseList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace selvane;

namespace
{

/** Versions of the kept releases, in list order. */
std::vector<std::string> versionsOf(const juce::String& text)
{
    // A text that is no list gives the same empty result as a list without usable releases, so a
    // test that cares about the difference has to check parseReleases() as well.
    std::vector<std::string> versions;
    if (auto list = parseReleases(text))
        for (const auto& release : *list)
            versions.push_back(release.version.toString().toStdString());
    return versions;
}

// The version is inserted as it stands, so a caller supplies the quotes itself and can also pass a
// bare number. Extra text must begin with its own comma, as it follows the last value directly.
juce::String release(const juce::String& version, const juce::String& extra = {})
{
    return R"({"version": )" + version + R"(, "status": "stable", "date": "2026-01-01", "url": "u")" + extra +
           "}";
}

} // namespace

TEST(ReleaseVersion, ReadsThreeFieldsOfLeadingIntegers)
{
    struct Case
    {
        const char* text;
        std::optional<ReleaseVersion> expected;
    };
    const std::vector<Case> cases{
        {"1.2.3", ReleaseVersion{1, 2, 3}},
        {"1..3", ReleaseVersion{1, 0, 3}},
        {"1.2.3-rc1", ReleaseVersion{1, 2, 3}},
        {"v1.2.3", ReleaseVersion{0, 2, 3}},
        {"1.02.3", ReleaseVersion{1, 2, 3}},
        {" 4.-5.6", ReleaseVersion{4, -5, 6}},
        {"..", ReleaseVersion{0, 0, 0}},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReleaseVersion::fromString(c.text), c.expected) << c.text;

    // Writing uses the numbers and not the text they were read from, so a version does not always
    // come back as it was spelt: "1.02.3" turns into "1.2.3".
    EXPECT_EQ(ReleaseVersion({1, -2, 30}).toString(), "1.-2.30");
}

TEST(ReleaseVersion, ComparesFieldByFieldAsNumbers)
{
    // Compared as text, "1.2.10" would come before "1.2.9" and the newer release would be taken
    // for the older one.
    EXPECT_LT(ReleaseVersion({1, 2, 9}), ReleaseVersion({1, 2, 10}));
    EXPECT_LT(ReleaseVersion({1, 9, 7}), ReleaseVersion({1, 10, 0}));
    EXPECT_LT(ReleaseVersion({2, 0, 0}), ReleaseVersion({10, 0, 0}));
    // The first differing field decides: -1 against 0 settles it, whatever the two nines behind it
    // say.
    EXPECT_LT(ReleaseVersion({-1, 9, 9}), ReleaseVersion({0, 0, 0}));
    EXPECT_EQ(ReleaseVersion({1, 2, 3}), ReleaseVersion({1, 2, 3}));
}

TEST(ReleaseList, KeepsAndSortsTheReadableReleases)
{
    struct Case
    {
        const char* name;
        juce::String text;
        std::vector<std::string> expected;
    };
    // The expected versions are listed newest first. An unusable element is left out without
    // spoiling the rest, and a required key must be present but may hold null. The "v9.2.3" case
    // shows the effect of reading a leading letter as zero: it becomes 0.2.3 and sorts below
    // 0.5.0.
    const std::vector<Case> cases{
        {"patch compared as a number",
         "[" + release("\"1.2.9\"") + "," + release("\"1.2.10\"") + "]",
         {"1.2.10", "1.2.9"}},
        {"major compared as a number",
         "[" + release("\"2.0.0\"") + "," + release("\"10.0.0\"") + "]",
         {"10.0.0", "2.0.0"}},
        {"two and four fields skipped",
         "[" + release("\"1.2\"") + "," + release("\"1.2.3.4\"") + "," + release("\"3.0.0\"") + "]",
         {"3.0.0"}},
        {"a number as version has one field",
         "[" + release("2") + "," + release("\"0.0.1\"") + "]",
         {"0.0.1"}},
        {"leading v reads as zero",
         "[" + release("\"v9.2.3\"") + "," + release("\"0.5.0\"") + "]",
         {"0.5.0", "0.2.3"}},
        {"duplicates kept",
         "[" + release("\"1.0.0\"") + "," + release("\"1.0.0\"") + "]",
         {"1.0.0", "1.0.0"}},
        {"elements that are no objects skipped",
         "[1, \"x\", null, [], " + release("\"1.0.0\"") + "]",
         {"1.0.0"}},
        {"a missing required key skips",
         R"([{"version": "1.0.0", "status": "stable", "date": "d"},
             {"version": "2.0.0", "status": "stable", "url": "u"},
             {"version": "3.0.0", "date": "d", "url": "u"},
             {"status": "stable", "date": "d", "url": "u"}])",
         {}},
        {"null required values are present",
         R"([{"version": "1.0.0", "status": null, "date": null, "url": null}])",
         {"1.0.0"}},
        {"empty array is a list", "[]", {}},
    };
    for (const auto& c : cases)
    {
        // Needed beside the comparison below, because versionsOf() also returns an empty vector
        // for a text that was rejected. Where nothing is kept, this line shows that the text still
        // counted as a list.
        EXPECT_TRUE(parseReleases(c.text).has_value()) << c.name;
        EXPECT_EQ(versionsOf(c.text), c.expected) << c.name;
    }
}

TEST(ReleaseList, AnythingButAnArrayIsNoList)
{
    // The quoted brackets are a JSON string that merely looks like an array, and the two texts
    // with an unclosed bracket must not be accepted as a shorter list. No value at all is what
    // lets a caller tell these from a valid empty array.
    for (const auto* text :
         {"", "   ", "{}", R"({"version": "1.0.0"})", "2", "\"[]\"", "[", "[1,", "null", "nonsense"})
        EXPECT_FALSE(parseReleases(text).has_value()) << text;

    // Deep nesting would recurse once per level in the parser.
    EXPECT_FALSE(parseReleases(juce::String::repeatedString("[", 100000)).has_value());
    // One bracket plus 40 more are closed by 41, so the text is well-formed JSON and is refused
    // for its depth of 41 levels alone.
    EXPECT_FALSE(
        parseReleases("[" + juce::String::repeatedString("[", 40) + juce::String::repeatedString("]", 41))
            .has_value());
    // Brackets inside strings do not count as nesting.
    EXPECT_EQ(versionsOf("[" +
                         release("\"1.0.0\"", ", \"x\": \"" + juce::String::repeatedString("[", 100) + "\"") +
                         "]"),
              std::vector<std::string>{"1.0.0"});
}

// The status has no influence on the order: the beta 1.1.0 stands above the stable 1.0.0, and the
// deprecated 0.9.0 comes last only because of its number.
TEST(ReleaseList, UnstableReleasesSortByVersionOnly)
{
    const auto list = parseReleases(R"([
        {"version": "1.0.0", "status": "stable", "date": "a", "url": "u"},
        {"version": "1.1.0", "status": "beta", "date": "b", "url": "u"},
        {"version": "0.9.0", "status": "deprecated", "date": "c", "url": "u"},
        {"version": "1.1.0", "status": "stable", "date": "d", "url": "u"}])");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 4u);
    // Two releases share version 1.1.0. Only their versions are checked, so the test does not fix
    // which of the two comes first.
    EXPECT_EQ((*list)[0].version, ReleaseVersion({1, 1, 0}));
    EXPECT_EQ((*list)[1].version, ReleaseVersion({1, 1, 0}));
    EXPECT_EQ((*list)[2].status, "stable");
    EXPECT_EQ((*list)[2].version, ReleaseVersion({1, 0, 0}));
    EXPECT_EQ((*list)[3].status, "deprecated");
}

TEST(ReleaseList, DescriptionAndChangelogForms)
{
    // The releases are already in descending order, so the indices below match the order written
    // here. Of the first changelog's five entries, those with a numeric type, without a type or
    // that are no object are dropped, while an additional key does no harm. That leaves two.
    const auto list = parseReleases(R"([
        {"version": "6.0.0", "status": "stable", "date": "d", "url": "u", "description": "New things",
         "changelog": [{"text": "Faster", "type": "improvement"}, {"text": "x", "type": 3}, "y", {"text": "z"},
                       {"text": "Fixed", "type": "fix", "extra": 1}]},
        {"version": "5.0.0", "status": "stable", "date": "d", "url": "u", "description": null, "changelog": []},
        {"version": "4.0.0", "status": "stable", "date": "d", "url": "u", "changelog": {"text": "a", "type": "b"}},
        {"version": "3.0.0", "status": "stable", "date": "d", "url": "u", "changelog": "text"},
        {"version": "2.0.0", "status": "stable", "date": 20260101, "url": "u", "description": 7}])");
    ASSERT_TRUE(list);
    // Odd optional fields never cost a release its place: all five are kept.
    ASSERT_EQ(list->size(), 5u);
    const auto& full = (*list)[0];
    EXPECT_EQ(full.description, juce::String("New things"));
    ASSERT_TRUE(full.changelog);
    EXPECT_EQ(*full.changelog, (std::vector<ChangelogEntry>{{"Faster", "improvement"}, {"Fixed", "fix"}}));
    // A description of null is present but empty, whereas a missing key leaves no value at all, as
    // the release two lines further down shows. The distinction matters when writing, where only
    // the former produces a line.
    EXPECT_EQ((*list)[1].description, juce::String());
    // An empty array is an empty changelog; an object or a text in its place counts as no
    // changelog.
    EXPECT_EQ((*list)[1].changelog, std::vector<ChangelogEntry>{});
    EXPECT_FALSE((*list)[2].changelog.has_value());
    EXPECT_FALSE((*list)[2].description.has_value());
    EXPECT_FALSE((*list)[3].changelog.has_value());
    // Numbers are turned into text instead of being rejected, for required and optional fields
    // alike.
    EXPECT_EQ((*list)[4].date, "20260101");
    EXPECT_EQ((*list)[4].description, juce::String("7"));
}

TEST(ReleaseList, WritesTheKeptFieldsInOrderAndAlwaysTheUrl)
{
    // The keys are deliberately out of order, and both the release and its changelog entry carry
    // unknown ones, so the output can only match if it is built from the kept fields and not
    // copied from the input.
    const auto list = parseReleases(R"([
        {"url": "https://example.com/1", "changelog": [{"type": "fix", "text": "Fixed", "more": 1}],
         "description": null, "date": "2026-02-01", "status": "beta", "version": "1.02.3-rc1", "extra": [1, 2]},
        {"version": "0.1.0", "status": "stable", "date": "2025-01-01", "url": ""}])");
    ASSERT_TRUE(list);

    // The framework's multi-line layout ends its lines with CR LF.
    const auto text = releasesToJson(*list);
    // Line ends are reduced to LF to keep the expected text readable; the CR LF form is checked
    // separately below. The null description is written as an empty string, while the second
    // release, which has neither description nor changelog, gets no line for them.
    EXPECT_EQ(text.replace("\r\n", "\n"), juce::String("[\n"
                                                       "  {\n"
                                                       "    \"version\": \"1.2.3\",\n"
                                                       "    \"status\": \"beta\",\n"
                                                       "    \"date\": \"2026-02-01\",\n"
                                                       "    \"description\": \"\",\n"
                                                       "    \"changelog\": [\n"
                                                       "      {\n"
                                                       "        \"text\": \"Fixed\",\n"
                                                       "        \"type\": \"fix\"\n"
                                                       "      }\n"
                                                       "    ],\n"
                                                       "    \"url\": \"https://example.com/1\"\n"
                                                       "  },\n"
                                                       "  {\n"
                                                       "    \"version\": \"0.1.0\",\n"
                                                       "    \"status\": \"stable\",\n"
                                                       "    \"date\": \"2025-01-01\",\n"
                                                       "    \"url\": \"\"\n"
                                                       "  }\n"
                                                       "]"))
        << text;
    EXPECT_TRUE(text.contains("[\r\n  {\r\n"));
    // Unknown keys vanish at both levels, on the release and inside a changelog entry.
    EXPECT_FALSE(text.contains("extra"));
    EXPECT_FALSE(text.contains("more"));

    // What is written reads back whole, also the release without an address.
    EXPECT_EQ(versionsOf(text), (std::vector<std::string>{"1.2.3", "0.1.0"}));
    // An empty list is written without line breaks, in the same form that reads back as a valid
    // list.
    EXPECT_EQ(releasesToJson({}), "[]");
}
