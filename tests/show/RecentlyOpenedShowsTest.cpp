// The list of recently opened shows: how it is stored under "recentlyOpenedShows", read back
// with missing and unreadable files, kept newest first without duplicates within ten entries,
// and which life-cycle steps of the show manager change it.

#include "show/recent/RecentlyOpenedShows.h"
#include "show/support/ManagerTestSupport.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace
{

using Entry = RecentlyOpenedShows::Entry;

// Gives each test its own folder and settings. The list itself is not a member, because its
// constructor reads the settings and tests have to call store() before creating it.
class RecentShows : public ::testing::Test
{
protected:
    /** A show file whose root carries `name` (no "name" attribute when null). */
    juce::File showFile(const juce::String& relativePath, const char* name)
    {
        const auto file = temp.getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        juce::XmlElement root("SelvaneOrvikShow");
        // No attribute and an empty one are different cases: a show named "" is listed, while a
        // root without "name" makes the file unreadable for the list.
        if (name != nullptr)
            root.setAttribute("name", name);
        root.writeTo(file);
        return file;
    }

    // The fallback text keeps a key that was never written apart from one holding an empty list.
    juce::String stored() const { return settings->getValue("recentlyOpenedShows", "(none)"); }
    void store(const juce::StringArray& lines)
    {
        // Writes the text directly, one path per line, so a test can store duplicates, blank lines
        // or too many entries that add() would not leave behind.
        settings->setValue("recentlyOpenedShows", lines.joinIntoString("\n"));
    }

    static juce::String path(const juce::File& file) { return file.getFullPathName(); }

    // Must stay declared before settings, whose initialiser uses the folder; members are
    // initialised in the order of declaration.
    TempFolder temp;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings(temp.getFile());
};

// Counts its calls and then runs an optional action, which lets a test change the listener list in
// the middle of a notification.
struct CountingListener : RecentlyOpenedShows::Listener
{
    void recentlyOpenedShowsChanged() override
    {
        ++calls;
        // Calling an empty std::function throws, and not every test sets the action.
        if (onChange)
            onChange();
    }
    int calls = 0;
    std::function<void()> onChange;
};

} // namespace

TEST_F(RecentShows, NothingStoredGivesAnEmptyListAndWritesNothing)
{
    const RecentlyOpenedShows recent(*settings);
    EXPECT_TRUE(recent.getEntries().empty());
    // Reading an absent key must not create it.
    EXPECT_FALSE(settings->containsKey("recentlyOpenedShows"));
}

TEST_F(RecentShows, MissingFilesAreDroppedAndTheStoredTextRewritten)
{
    const auto a = showFile("a/A.orvikshow", "Alpha");
    const auto c = showFile("c/C.orvikshow", "");
    // Five lines: a show, a missing file, a blank line, a folder and a show with an empty name.
    // Only the first and the last name an existing file, so just these two remain.
    store({path(a), path(temp.getChildFile("gone/B.orvikshow")), "", path(temp.getFile()), path(c)});

    const RecentlyOpenedShows recent(*settings);
    EXPECT_EQ(recent.getEntries(), (std::vector<Entry>{{path(a), "Alpha"}, {path(c), ""}}));
    // The constructor alone has already rewritten the text; no add() was needed.
    EXPECT_EQ(stored(), path(a) + "\n" + path(c));
}

TEST_F(RecentShows, UnreadableFilesAreLeftOutButStayStoredUntilTheNextAdd)
{
    const auto a = showFile("a/A.orvikshow", "Alpha");
    // Three kinds of unreadable file: a show root without a name, a text that is no XML, and a
    // foreign root. The last one does have a "name", so the tag must be checked as well.
    const auto noName = showFile("n/N.orvikshow", nullptr);
    const auto notes = temp.getChildFile("notes.txt");
    notes.replaceWithText("not a show");
    const auto otherRoot = temp.getChildFile("other.xml");
    otherRoot.replaceWithText("<Other name=\"x\"/>");
    store({path(noName), path(a), path(notes), path(otherRoot)});
    const auto before = stored();

    RecentlyOpenedShows recent(*settings);
    EXPECT_EQ(recent.getEntries(), (std::vector<Entry>{{path(a), "Alpha"}}));
    // Unlike missing files, these still exist, so their paths stay in the settings although
    // getEntries() leaves them out.
    EXPECT_EQ(stored(), before);

    const auto b = showFile("b/B.orvikshow", "Beta");
    recent.add(b);
    // add() writes the list in memory, which holds only Beta and Alpha, so the three unreadable
    // paths disappear from the settings here.
    EXPECT_EQ(stored(), path(b) + "\n" + path(a));
}

TEST_F(RecentShows, AddingPutsTheShowFirstOnceAndKeepsTenEntries)
{
    RecentlyOpenedShows recent(*settings);
    std::vector<juce::File> files;
    // Eleven files, of which the first ten fill the list and the last is kept back to overflow it.
    for (int i = 0; i < 11; ++i)
        files.push_back(
            showFile("s" + juce::String(i) + "/S.orvikshow", ("Show " + std::to_string(i)).c_str()));

    for (int i = 0; i < 10; ++i)
        recent.add(files[static_cast<std::size_t>(i)]);
    ASSERT_EQ(recent.getEntries().size(), 10u);
    EXPECT_EQ(recent.getEntries().front().path, path(files[9]));

    // Opening one that is listed moves it to the front with its name read again.
    showFile("s3/S.orvikshow", "Renamed");
    recent.add(files[3]);
    ASSERT_EQ(recent.getEntries().size(), 10u);
    EXPECT_EQ(recent.getEntries().front(), (Entry{path(files[3]), "Renamed"}));

    // An eleventh distinct show drops the oldest.
    recent.add(files[10]);
    ASSERT_EQ(recent.getEntries().size(), 10u);
    EXPECT_EQ(recent.getEntries().front().path, path(files[10]));
    for (const auto& entry : recent.getEntries())
        EXPECT_NE(entry.path, path(files[0]));

    juce::StringArray expected;
    for (const auto& entry : recent.getEntries())
        expected.add(entry.path);
    // The stored text has the same order as the entries, which is how a list created later gets
    // them back newest first.
    EXPECT_EQ(stored(), expected.joinIntoString("\n"));

    // A new list reads the same entries back.
    const RecentlyOpenedShows reread(*settings);
    EXPECT_EQ(reread.getEntries(), recent.getEntries());
}

TEST_F(RecentShows, HandWrittenDuplicatesAndLongListsAreKeptUntilTheNextAdd)
{
    const auto a = showFile("a/A.orvikshow", "Alpha");
    juce::StringArray lines;
    for (int i = 0; i < 12; ++i)
        lines.add(path(showFile("s" + juce::String(i) + "/S.orvikshow", "S")));
    // Two more lines with the same path make 14. Loading neither removes duplicates nor applies
    // the limit of ten.
    lines.insert(3, path(a));
    lines.insert(8, path(a));
    store(lines);

    RecentlyOpenedShows recent(*settings);
    EXPECT_EQ(recent.getEntries().size(), 14u);

    // Both old entries of this file go and one new one comes to the front, which makes 13; the cut
    // to ten then leaves Alpha and nine others.
    recent.add(a);
    ASSERT_EQ(recent.getEntries().size(), 10u);
    EXPECT_EQ(recent.getEntries().front().path, path(a));
    auto count = 0;
    for (const auto& entry : recent.getEntries())
        count += entry.path == path(a) ? 1 : 0;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(juce::StringArray::fromLines(stored()).size(), 10);
}

TEST_F(RecentShows, AFileWithoutAShowNameOnlyLeavesTheListInMemory)
{
    const auto a = showFile("a/A.orvikshow", "Alpha");
    RecentlyOpenedShows recent(*settings);
    CountingListener listener;
    recent.addListener(&listener);
    recent.add(a);
    ASSERT_EQ(listener.calls, 1);
    const auto before = stored();

    // The file still exists but can no longer be read as a show, which is the case that add()
    // treats differently from a normal one.
    a.replaceWithText("no longer a show");
    recent.add(a);
    // The entry is gone from memory, but neither the settings nor the listeners hear of it: the
    // text is unchanged and the count stays at 1.
    EXPECT_TRUE(recent.getEntries().empty());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(listener.calls, 1);
    recent.removeListener(&listener);
}

TEST_F(RecentShows, ListenersAreToldInOrderAndMayLeaveDuringTheCall)
{
    RecentlyOpenedShows recent(*settings);
    std::vector<int> order;
    CountingListener first;
    CountingListener second;
    // The first listener removes the second while both are due to be told. The second must then be
    // skipped in this same round.
    first.onChange = [&]
    {
        order.push_back(1);
        recent.removeListener(&second);
    };
    second.onChange = [&] { order.push_back(2); };
    recent.addListener(&first);
    recent.addListener(&second);
    // Adding a listener twice registers it once, and a null pointer is ignored; otherwise the
    // orders checked below would hold more entries.
    recent.addListener(&first);
    recent.addListener(nullptr);

    recent.add(showFile("a/A.orvikshow", "Alpha"));
    EXPECT_EQ(order, (std::vector<int>{1}));

    recent.addListener(&second);
    first.onChange = [&] { order.push_back(1); };
    recent.add(showFile("b/B.orvikshow", "Beta"));
    // The first 1 is left from the earlier round; the new round adds 1 and 2, in the order of
    // registration.
    EXPECT_EQ(order, (std::vector<int>{1, 1, 2}));
}

TEST(RecentShowsOfTheManager, OnlyOpenedAndSavedFilesEnterTheList)
{
    ManagerRig rig;
    auto& m = *rig.manager;
    // A reference, so each later check sees the manager's current list without fetching it again.
    const auto& entries = m.getRecentlyOpenedShows().getEntries();

    m.openNewShow();
    m.loadExampleShow("SelvaneOffice");
    // A new show and an example are not files the user opened or saved, so neither is listed.
    EXPECT_TRUE(entries.empty());

    const auto gala = rig.writeShow("shows/Gala.orvikshow", "Gala");
    m.openLocalShow(gala);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front(), (Entry{gala.getFullPathName(), "Gala"}));

    m.openNewShow();
    // With no file given, the manager asks for one. Nothing is saved until the dialog is answered
    // by choose() below.
    m.saveShowAs({});
    const auto saved = rig.temp.getChildFile("empty/Saved.orvikshow");
    saved.getParentDirectory().createDirectory();
    rig.dialogs.choose(saved);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.front().path, saved.getFullPathName());
    // The saved show stands before the opened one, and the change is already in the settings.
    EXPECT_EQ(rig.settings->getValue("recentlyOpenedShows"),
              saved.getFullPathName() + "\n" + gala.getFullPathName());

    // Open again: to the front, not twice.
    m.openLocalShow(gala);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.front().path, gala.getFullPathName());
}
