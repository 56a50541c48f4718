// The page's archive as the program embeds it: built from webui/ by the build itself.

#include "app/webui/PageArchive.h"

#include <gtest/gtest.h>

#include <string>

using namespace selvane;

namespace
{

// The length is passed explicitly, so the data needs no terminator and a zero byte does not cut
// the text.
std::string textOf(const web::Resource& resource)
{
    return {reinterpret_cast<const char*>(resource.data.data()), resource.data.size()};
}

} // namespace

TEST(PageArchive, IndexIsHtmlThatLoadsThePage)
{
    const auto index = readPageEntry("index.html");
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->mimeType, "text/html");
    const auto text = textOf(*index);
    // Either tag is enough, so the page's markup can change without breaking the test.
    EXPECT_TRUE(text.find("<div") != std::string::npos || text.find("<script") != std::string::npos);
}

TEST(PageArchive, NamesAreExactAndCaseSensitive)
{
    EXPECT_FALSE(readPageEntry("INDEX.HTML").has_value());
    EXPECT_FALSE(readPageEntry("missing.js").has_value());
    // Entry names have no leading slash, so a request path cannot be used as a name unchanged.
    EXPECT_FALSE(readPageEntry("/index.html").has_value());
}

TEST(PageArchive, EveryEntryNameIsRelative)
{
    const auto names = getPageEntryNames();
    // The loop would pass on an empty list without checking anything.
    ASSERT_FALSE(names.isEmpty());
    for (const auto& name : names)
    {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(name.startsWith("/"));
        EXPECT_FALSE(name.startsWith("./"));
        // Wider than a ".." path segment: a name such as "a..b.js" fails too.
        EXPECT_FALSE(name.contains(".."));
    }
}

TEST(PageArchive, ScriptsAndStylesAreServedWithTheirTypes)
{
    auto scripts = 0;
    for (const auto& name : getPageEntryNames())
    {
        if (!name.endsWith(".js") && !name.endsWith(".css"))
            continue;
        SCOPED_TRACE(name.toStdString());
        const auto entry = readPageEntry(name);
        ASSERT_TRUE(entry.has_value());
        EXPECT_FALSE(entry->data.empty());
        if (name.endsWith(".js"))
        {
            ++scripts;
            EXPECT_EQ(entry->mimeType, "text/javascript");
        }
        else
            EXPECT_EQ(entry->mimeType, "text/css");
    }
    // Without this count an archive with no scripts would pass. Style sheets are checked if
    // present but not demanded.
    EXPECT_GT(scripts, 0);
}
