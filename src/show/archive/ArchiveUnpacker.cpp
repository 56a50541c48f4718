/*
 * Unpacks a ZIP archive in two phases: planning and checking, then writing. planEntries turns the
 * entries into a list of PlannedEntry after comparing them with each other, and checkDisk compares
 * that list with what lies on disk; a failure in either leaves the disk untouched. Only then does
 * unpackArchive walk the plan, making folders with makeFolders and files with writeFile, which
 * both check again because the disk may have changed. The Base64 variant decodes into memory and
 * takes the same path. Failures travel up as a juce::Result, and the first one ends the work.
 */
#include "show/archive/ArchiveUnpacker.h"

#include "common/helpers/Helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

namespace selvane::archive
{

namespace
{

namespace fs = std::filesystem;

/** One entry as it will be written. */
struct PlannedEntry
{
    // The position in the archive, by which writeFile opens the entry's data.
    int index = 0;
    juce::String name;
    // The name split at "/", without a folder's trailing slash: "input/Intro.xml" gives "input"
    // and "Intro.xml". It holds at least one segment.
    std::vector<juce::String> segments;
    bool isFolder = false;
    juce::int64 size = 0;
};

// Keeps empty parts, so that findEntryNameFault can refuse them: "a//b" gives "a", "" and "b".
// Even an empty path gives one (empty) segment, so the result is never empty and size() - 1 cannot
// wrap round.
std::vector<juce::String> splitSegments(const juce::String& path)
{
    std::vector<juce::String> segments;
    int start = 0;
    for (;;)
    {
        const auto slash = path.indexOfChar(start, '/');
        if (slash < 0)
        {
            segments.push_back(path.substring(start));
            return segments;
        }
        segments.push_back(path.substring(start, slash));
        start = slash + 1;
    }
}

// Joins the first `count` segments, which must not exceed their number: "a", "b", "c" with a count
// of 2 gives "a/b".
juce::String joined(const std::vector<juce::String>& segments, std::size_t count)
{
    juce::String path;
    for (std::size_t i = 0; i < count; ++i)
        path << (i == 0 ? "" : "/") << segments[i];
    return path;
}

fs::path pathOf(const juce::File& file)
{
    return fs::path(file.getFullPathName().toStdString());
}

/** The path of a name inside `base`, made as every path from an outside name is made; empty
    when the name would lead elsewhere. */
std::optional<fs::path> childPath(const fs::path& base, const juce::String& segment)
{
    const auto child = Helpers::joinToFolder(juce::File(juce::String(base.string())), segment);
    if (!child.has_value())
        return std::nullopt;
    return pathOf(*child);
}

// Names come from the archive and may be very long, so a message shows at most 120 characters of
// one.
juce::String quoted(const juce::String& name)
{
    return "\"" + name.substring(0, 120) + "\"";
}

juce::Result refuse(const PlannedEntry& entry, const juce::String& why)
{
    return juce::Result::fail("Entry " + quoted(entry.name) + " " + why);
}

/** The archive's entries, checked among themselves: names, links, sizes, and paths that two
    entries would both claim. */
juce::Result planEntries(juce::ZipFile& archive, std::vector<PlannedEntry>& plan)
{
    const auto count = archive.getNumEntries();
    if (count > maxEntries)
        return juce::Result::fail("The archive holds " + juce::String(count) + " entries, more than " +
                                  juce::String(maxEntries));

    // `files` holds the paths of file entries; `folders` holds those of folder entries and also
    // every parent that an entry's path implies.
    std::set<juce::String> files;
    std::set<juce::String> folders;
    juce::int64 total = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto* zipEntry = archive.getEntry(i);
        if (zipEntry == nullptr)
            return juce::Result::fail("The archive's entry " + juce::String(i) + " cannot be read");

        PlannedEntry entry;
        entry.index = i;
        entry.name = zipEntry->filename;
        // This must come before the split: the code below relies on segments that are neither
        // empty nor "..".
        if (const auto fault = findEntryNameFault(entry.name))
            return refuse(entry, "refused: " + *fault);
        if (zipEntry->isSymbolicLink)
            return refuse(entry, "refused: it is a link");

        entry.isFolder = entry.name.endsWithChar('/');
        entry.segments = splitSegments(entry.isFolder ? entry.name.dropLastCharacters(1) : entry.name);
        entry.size = entry.isFolder ? 0 : zipEntry->uncompressedSize;
        // Compares with what is left, since total + entry.size could overflow on a huge declared
        // size. The total never passes the limit, so the difference is not negative: with 1000 MiB
        // of the 1024 planned, an entry of 25 MiB is refused and one of 24 passes.
        if (entry.size < 0 || entry.size > maxUnpackedBytes - total)
            return juce::Result::fail("The archive unpacks to more than " + juce::String(maxUnpackedBytes) +
                                      " bytes");
        total += entry.size;

        const auto path = joined(entry.segments, entry.segments.size());
        // A folder may be named twice, or after the files in it: "input/a.xml" followed by
        // "input/" passes. A file may share its path with nothing seen so far.
        if (files.count(path) > 0 || (!entry.isFolder && folders.count(path) > 0))
            return refuse(entry, "refused: another entry has its path");
        (entry.isFolder ? folders : files).insert(path);
        // "a/b/c.xml" adds "a" and "a/b"; the full path is left out, having been recorded above.
        for (std::size_t k = 1; k < entry.segments.size(); ++k)
            folders.insert(joined(entry.segments, k));
        plan.push_back(std::move(entry));
    }

    // The loop above misses a file listed before the entries below it: for "a" and then "a/b", the
    // path "a" becomes a folder only after its file was accepted. The opposite order is caught in
    // the loop.
    for (const auto& path : files)
        if (folders.count(path) > 0)
            return juce::Result::fail("Entry " + quoted(path) +
                                      " refused: other entries take it for a folder");
    return juce::Result::ok();
}

/** Nothing on disk stands in an entry's way: every folder on its path that exists is a real
    folder (no link, no file), and nothing at all (not even a dangling link) lies where a file
    is to be written. */
juce::Result checkDisk(const std::vector<PlannedEntry>& plan, const fs::path& root)
{
    for (const auto& entry : plan)
    {
        auto path = root;
        for (std::size_t k = 0; k < entry.segments.size(); ++k)
        {
            const auto child = childPath(path, entry.segments[k]);
            if (!child.has_value())
                return refuse(entry, "refused: it would lead outside " + juce::String(root.string()));
            path = *child;
            std::error_code error;
            // Looks at a link itself and not at its target. A lookup that fails for another reason
            // than absence gives a type that is neither not_found nor directory, so the entry is
            // refused.
            const auto status = fs::symlink_status(path, error);
            // Below a missing folder nothing can exist, so the remaining segments need no look.
            if (status.type() == fs::file_type::not_found)
                break;
            const auto isLast = k + 1 == entry.segments.size();
            if (isLast && !entry.isFolder)
                return refuse(entry, "refused: " + juce::String(path.string()) +
                                         " exists already and is not replaced");
            if (status.type() != fs::file_type::directory)
                return refuse(entry, "refused: " + juce::String(path.string()) + " is no folder");
        }
    }
    return juce::Result::ok();
}

/** Makes the folders of `segments` below root, one by one, each a real folder. */
juce::Result makeFolders(const PlannedEntry& entry, const fs::path& root, std::size_t count)
{
    auto path = root;
    for (std::size_t k = 0; k < count; ++k)
    {
        const auto child = childPath(path, entry.segments[k]);
        if (!child.has_value())
            return refuse(entry, "not written: it would lead outside " + juce::String(root.string()));
        path = *child;
        std::error_code error;
        // The outcome is not read here, because a folder that exists already is no error. The
        // status check that follows decides, and it also catches a link or file put there since
        // checkDisk ran.
        fs::create_directory(path, error);
        if (fs::symlink_status(path, error).type() != fs::file_type::directory)
            return refuse(entry, "not written: " + juce::String(path.string()) + " cannot be made a folder");
    }
    return juce::Result::ok();
}

// write may take fewer bytes than it was given, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated. On false, errno still tells the caller the reason.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto written = ::write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

/** Creates the entry's file (never an existing one, never through a link) and copies exactly
    the entry's declared number of bytes into it. */
juce::Result writeFile(juce::ZipFile& archive, const PlannedEntry& entry, const fs::path& path)
{
    // The result of checkDisk may be out of date by now, so the call itself has to enforce the
    // rule: O_CREAT with O_EXCL fails when anything, even a link, has the name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return refuse(entry, "not written: " + juce::String(path.string()) + ": " +
                                 juce::String(std::strerror(errno)));

    // Every failure between open and the final close leaves through here, so no descriptor leaks
    // and no partial file stays. `why` is built before close and unlink run, so they cannot change
    // the errno it was made from.
    auto fail = [&](const juce::String& why)
    {
        ::close(fd);
        ::unlink(path.c_str());
        return refuse(entry, "not written: " + why);
    };

    std::unique_ptr<juce::InputStream> stream(archive.createStreamForEntry(entry.index));
    if (stream == nullptr)
        return fail("its data cannot be read");

    std::vector<char> buffer(64 * 1024);
    juce::int64 copied = 0;
    for (;;)
    {
        // One byte more than is left, so data beyond the declared size shows.
        const auto wanted =
            std::min<juce::int64>(static_cast<juce::int64>(buffer.size()), entry.size - copied + 1);
        // Asks for at least 1 and at most 65536 bytes, so the cast to int loses nothing. For a
        // size of 10 the first read asks for 11: getting 10 is right, getting 11 is too much.
        const auto got = stream->read(buffer.data(), static_cast<int>(wanted));
        if (got <= 0)
            break;
        copied += got;
        // Tested before writing, so surplus bytes never reach the disk.
        if (copied > entry.size)
            return fail("it holds more data than its size");
        if (!writeAll(fd, buffer.data(), static_cast<std::size_t>(got)))
            return fail(juce::String(std::strerror(errno)));
    }
    // A read error and an early end both leave the loop with too few bytes, and this comparison
    // catches either.
    if (copied != entry.size)
        return fail("its data is damaged");
    // Some write errors are reported only on close. `fail` is not used here, as it would close the
    // descriptor a second time.
    if (::close(fd) != 0)
    {
        ::unlink(path.c_str());
        return refuse(entry, "not written: " + juce::String(std::strerror(errno)));
    }
    return juce::Result::ok();
}

} // namespace

std::optional<juce::String> findEntryNameFault(const juce::String& name)
{
    if (name.isEmpty())
        return juce::String("the name is empty");
    if (name.startsWithChar('/'))
        return juce::String("the path is absolute");
    for (const auto character : name)
        if (character < 0x20 || character == 0x7f)
            return juce::String("the name holds a control character");

    // Takes off one slash only: "a//" becomes "a/", whose last segment is empty and is refused.
    const auto body = name.endsWithChar('/') ? name.dropLastCharacters(1) : name;
    for (const auto& segment : splitSegments(body))
    {
        if (segment.isEmpty())
            return juce::String("the path has an empty part");
        if (segment == "." || segment == "..")
            return juce::String("the path has a part \"") + segment + "\"";
        if (segment.startsWithChar('~'))
            return juce::String("a part begins with \"~\"");
        if (!Helpers::isValidFileName(segment))
            return "the part " + quoted(segment) + " is no file name";
    }
    return std::nullopt;
}

juce::Result unpackArchive(juce::ZipFile& archive, const juce::File& folder)
{
    std::vector<PlannedEntry> plan;
    if (const auto planned = planEntries(archive, plan); planned.failed())
        return planned;

    // A default juce::File has an empty path, which names no place to write to.
    if (folder == juce::File())
        return juce::Result::fail("No folder to unpack into");
    if (folder.exists() && !folder.isDirectory())
        return juce::Result::fail(folder.getFullPathName() + " is no folder");
    const auto root = pathOf(folder);
    if (const auto checked = checkDisk(plan, root); checked.failed())
        return checked;

    if (const auto made = folder.createDirectory(); made.failed())
        return juce::Result::fail("Cannot make " + folder.getFullPathName() + ": " + made.getErrorMessage());

    // A folder entry may follow files that lie in it; makeFolders accepts folders that exist
    // already.
    for (const auto& entry : plan)
    {
        if (entry.isFolder)
        {
            if (const auto made = makeFolders(entry, root, entry.segments.size()); made.failed())
                return made;
            continue;
        }
        // Makes the parents only, as the last segment is the file. For a file directly in the root
        // the count is 0 and nothing is made.
        if (const auto made = makeFolders(entry, root, entry.segments.size() - 1); made.failed())
            return made;
        // Built segment by segment, as in checkDisk and makeFolders, so all three reach the same
        // path. Once empty, it stays empty.
        std::optional<fs::path> path = root;
        for (const auto& segment : entry.segments)
            if (path.has_value())
                path = childPath(*path, segment);
        if (!path.has_value())
            return refuse(entry, "not written: it would lead outside " + folder.getFullPathName());
        if (const auto written = writeFile(archive, entry, *path); written.failed())
            return written;
    }
    return juce::Result::ok();
}

juce::Result unpackBase64Archive(const juce::String& base64, const juce::File& folder)
{
    // Must be declared before `zip`, which reads these bytes without a copy and so has to be
    // destroyed first.
    juce::MemoryOutputStream decoded;
    if (!juce::Base64::convertFromBase64(decoded, base64))
        return juce::Result::fail("The archive is no Base64 text");
    decoded.flush();

    // Read in place: the stream does not copy the decoded bytes again.
    juce::ZipFile zip(new juce::MemoryInputStream(decoded.getData(), decoded.getDataSize(), false), true);
    // juce::ZipFile reports no error for data that is no ZIP archive but shows no entries, so this
    // test catches that case too. unpackArchive alone would accept it and just make the folder.
    if (zip.getNumEntries() == 0)
        return juce::Result::fail("The archive holds no entries");
    return unpackArchive(zip, folder);
}

} // namespace selvane::archive
