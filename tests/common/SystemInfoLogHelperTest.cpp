/*
 * Checks the layout of the system information block and how it appears in the log. The first test
 * splits the built text at its CRLFs and compares labels, widths and rules by line index, leaving
 * the machine's own values open. The second logs the block in a child process and looks at the
 * lines around its start.
 */
#include "support/ChildProcess.h"

#include "common/log/SystemInfoLogHelper.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
// Keeps empty pieces, including the one after a final CRLF: "\r\nA\r\n" gives "", "A" and "". Text
// without a CRLF comes back as one piece.
std::vector<std::string> splitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start))
    {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    lines.push_back(text.substr(start));
    return lines;
}
} // namespace

TEST(SystemInfoLogHelper, BlockHasItsLabelsWidthsAndRules)
{
    const auto text = SystemInfoLogHelper::buildSystemInfo();
    // Being an ASSERT, this also guarantees the two characters that the substr below relies on.
    ASSERT_EQ(text.rfind("\r\n", 0), 0u);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");

    const auto lines = splitCrLf(text);
    // "", header, 2 lines, "", 8 lines, "", 6 lines, rule, "" after the final CRLF
    ASSERT_EQ(lines.size(), 22u) << text;
    EXPECT_EQ(lines[0], "");
    // The header is 22 + 61 = 83 characters wide, the same as the closing rule with its 1 + 82.
    EXPECT_EQ(lines[1], " - System Information " + std::string(61, '-'));

    const std::vector<std::pair<std::size_t, std::string>> labels{
        {2, "    Time and date:    "},         {3, "    System up-time:   "},
        {5, "    Operating system: "},         {6, "    Host name:        "},
        {7, "    Device type:      "},         {8, "    Manufacturer:     "},
        {9, "    Device ID:        "},         {10, "    User region:      "},
        {11, "    User language:    "},        {12, "    Display language: "},
        {14, "    Number of logical CPUs:  "}, {15, "    Number of physical CPUs: "},
        {16, "    Memory size:             "}, {17, "    CPU vendor:              "},
        {18, "    CPU model:               "}, {19, "    CPU speed:               "},
    };
    for (const auto& [index, label] : labels)
        EXPECT_EQ(lines[index].rfind(label, 0), 0u) << "line " << index << ": " << lines[index];
    // Checks the table above rather than the text: values start at column 22 in the first two
    // groups and at column 29 in the hardware group.
    for (const auto& [index, label] : labels)
        EXPECT_EQ(label.size(), index < 14 ? 22u : 29u);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[13], "");
    EXPECT_TRUE(std::regex_match(lines[16], std::regex(R"(.* \d+ MB)")));
    // The pattern lets the speed be negative, while the memory size must be plain digits.
    EXPECT_TRUE(std::regex_match(lines[19], std::regex(R"(.* -?\d+ MHz)")));
    EXPECT_EQ(lines[20], " " + std::string(82, '-'));
    EXPECT_EQ(lines[21], "");
}

TEST(SystemInfoLogHelper, IsLoggedAtInfoAfterTheStartLine)
{
    const auto result = selvane::test::runInChildProcess([] { SystemInfoLogHelper::logSystemInfo(); });
    ASSERT_TRUE(result.exited);
    const auto lines = result.logLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Logger started with output file"), std::string::npos);
    // The block begins with a CRLF, so the log line with the level holds none of it, and the
    // header follows on a later line without a level of its own.
    EXPECT_EQ(lines[1].substr(0, 9), "INFO     ");
    EXPECT_NE(result.log.find(" - System Information ---"), std::string::npos);
}
