/*
 * Mirrors the snapshot files of four section folders in four lists, and carries transition times
 * both ways. setDirectory drops the old state, makes the folders and starts a timer; each tick
 * runs scanNow, which scans section by section. Between scans the tree listener only collects
 * entries whose transition time changed, and the next scan uses that collection to decide whether
 * list or file wins before clearing it. File times go through a cache keyed by path and checked by
 * a file stamp, which the scan also refreshes after its own writes.
 */
#include "snapshots/folder/SnapshotDirectoryWatcher.h"

#include "common/helpers/Helpers.h"
#include "common/log/Log.h"
#include "snapshots/file/SnapshotDocument.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sys/stat.h>

namespace selvane
{

namespace
{

// The constructor pairs the same four names with their lists. A section paired there but absent
// here would get no folder, and its list would be emptied at each scan.
const juce::StringArray& sectionNames()
{
    static const juce::StringArray names{vt::sections::input, vt::sections::output, vt::sections::venue,
                                         vt::sections::immersive};
    return names;
}

// A folder that already exists counts as success. Failure is logged here, so callers may ignore
// the result.
bool createFolder(const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    if (const auto result = folder.createDirectory(); result.failed())
    {
        LOG_ERROR("Failed to create snapshot folder {}: {}", folder.getFullPathName(),
                  result.getErrorMessage());
        return false;
    }
    return true;
}

/** Equal within float rounding: JUCE 7's approximatelyEqual mishandles negative values. */
bool sameTime(float a, float b)
{
    // Infinities need the plain comparison: their difference is NaN, which would fail both tests
    // below even for equal values.
    if (!std::isfinite(a) || !std::isfinite(b))
        return a == b;
    const auto difference = std::abs(a - b);
    // The first test covers values near zero, where the relative tolerance shrinks to almost
    // nothing. Around 2.5 the tolerance is about 0.0000003, so the neighbouring float, about
    // 0.00000024 away, still counts as equal.
    return difference < std::numeric_limits<float>::min() ||
           difference <= std::numeric_limits<float>::epsilon() * std::max(std::abs(a), std::abs(b));
}

} // namespace

SnapshotDirectoryWatcher::SnapshotDirectoryWatcher(vt::SnapshotsListReader snapshotLists)
    : lists(std::move(snapshotLists))
{
    sections.emplace_back(vt::sections::input, lists.getInputSnapshots());
    sections.emplace_back(vt::sections::output, lists.getOutputSnapshots());
    sections.emplace_back(vt::sections::venue, lists.getVenueSnapshots());
    sections.emplace_back(vt::sections::immersive, lists.getImmersiveSnapshots());
    lists.addListener(this);
}

SnapshotDirectoryWatcher::~SnapshotDirectoryWatcher()
{
    resetDirectory();
    lists.removeListener(this);
}

// The folder is deleted while `directory` and `temporary` still describe it, so both are reset
// last. Clearing refusedFiles lets a refused name be warned about again after the next
// setDirectory.
void SnapshotDirectoryWatcher::resetDirectory()
{
    stopTimer();
    for (auto& [name, list] : sections)
        emptyList(list);
    pendingListChanges.clear();
    knownFiles.clear();
    refusedFiles.clear();

    // Only a folder the watcher made itself is deleted. The argument false keeps the deletion from
    // following symbolic links into other folders.
    if (temporary && directory != juce::File() && directory.isDirectory())
        if (!directory.deleteRecursively(false))
            LOG_WARNING("Failed to delete temporary snapshot folder {}", directory.getFullPathName());

    temporary = false;
    directory = juce::File();
}

void SnapshotDirectoryWatcher::setDirectory(const juce::File& folder)
{
    resetDirectory();

    if (folder == juce::File())
    {
        // An unguessable name: nobody can place a folder or a link there before it is made.
        directory = juce::File::getSpecialLocation(juce::File::tempDirectory)
                        .getChildFile("temp_" + juce::Uuid().toString());
        temporary = true;
    }
    else
    {
        directory = folder;
    }

    if (createFolder(directory))
        for (const auto& section : sectionNames())
            createFolder(directory.getChildFile(section));

    // Started even when a folder could not be made: a section folder that appears later is then
    // picked up by a following scan.
    startTimer(scanIntervalMs);
}

juce::File SnapshotDirectoryWatcher::getSectionDirectory(const juce::String& section) const
{
    if (!sectionNames().contains(section))
        return {};
    return Helpers::joinToFolder(directory, section).value_or(juce::File());
}

void SnapshotDirectoryWatcher::timerCallback()
{
    scanNow();
}

void SnapshotDirectoryWatcher::scanNow()
{
    if (directory == juce::File())
        return;
    for (auto& [name, list] : sections)
        scanDirectory(name, list);
    // Cleared only after all four sections have consulted it. A change that could not be written
    // is dropped here too; its entry has by then taken the file's time back.
    pendingListChanges.clear();
}

// Only notes the entry; the file is written at the next scan. Several changes to one entry between
// two scans therefore cost one write, with the last value.
void SnapshotDirectoryWatcher::valueTreePropertyChanged(juce::ValueTree& tree,
                                                        const juce::Identifier& property)
{
    if (property == ids::SNAPSHOT::transitionTime_s && !hasPendingListChange(tree))
        pendingListChanges.push_back(tree);
}

bool SnapshotDirectoryWatcher::hasPendingListChange(const juce::ValueTree& entry) const
{
    // ValueTree equality means the same underlying node, not equal content, so two entries with
    // identical properties stay distinct.
    return std::find(pendingListChanges.begin(), pendingListChanges.end(), entry) != pendingListChanges.end();
}

void SnapshotDirectoryWatcher::emptyList(vt::SnapshotsReader& list)
{
    while (list.size() > 0)
        list.removeAt(list.size() - 1);
}

// Runs in a fixed order: choose the usable files, remove entries without one, add or update
// entries from the rest, then prune the cache.
void SnapshotDirectoryWatcher::scanDirectory(const juce::String& section, vt::SnapshotsReader list)
{
    const auto folder = getSectionDirectory(section);
    if (!folder.isDirectory())
    {
        emptyList(list);
        return;
    }

    // JUCE matches wildcards without regard to letter case; the hub reads and writes "<name>.xml"
    // exactly, so "A.XML" is no snapshot file. Sorted, so that new snapshots are listed in the
    // same order on every file system.
    auto files = folder.findChildFiles(juce::File::findFiles, false, "*.xml");
    files.removeIf([](const juce::File& file) { return !file.getFileName().endsWith(".xml"); });
    // Every path the watcher reads or writes is made from the name found on disk; a name that
    // would lead elsewhere ("~x.xml" is a home folder's to JUCE) is no snapshot.
    files.removeIf(
        [&](const juce::File& file)
        {
            if (Helpers::joinToFolder(folder, file.getFileName()).has_value())
                return false;
            if (refusedFiles.insert(file.getFullPathName()).second)
                LOG_WARNING("Snapshot file {} is not listed: its name \"{}\" would lead outside its folder",
                            file.getFullPathName(), file.getFileName());
            return true;
        });
    // Dereferencing relies on the pass above having removed each file whose join gives no value.
    for (auto& file : files)
        file = *Helpers::joinToFolder(folder, file.getFileName());
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    std::set<juce::String> names;
    for (const auto& file : files)
        names.insert(file.getFileNameWithoutExtension());

    // The folder decides which snapshots exist; a name is listed once.
    std::set<juce::String> seen;
    // Positions are collected in rising order and removed from the highest down, so the remaining
    // ones stay valid. With files A and C and the list A, B, A, C, positions 1 and 2 are
    // collected; removing 2, then 1, leaves A, C. The first of two equal names survives.
    std::vector<int> toRemove;
    for (int i = 0; i < list.size(); ++i)
    {
        const auto name = list[i].getName();
        if (!names.contains(name) || !seen.insert(name).second)
            toRemove.push_back(i);
    }
    for (auto it = toRemove.rbegin(); it != toRemove.rend(); ++it)
        list.removeAt(*it);

    for (const auto& file : files)
    {
        const auto fileTime = readTransitionTime(file);
        // A file without a readable time gets no new entry, but an existing entry of that name
        // stays unchanged, since its name is still among those found.
        if (!fileTime.has_value())
            continue;

        const auto name = file.getFileNameWithoutExtension();
        auto entry = list.findFirst(ids::SNAPSHOT::name, name);
        if (!entry.has_value())
        {
            list.add({juce::Uuid(), name, *fileTime});
            continue;
        }

        const auto listTime = entry->getTransitionTime();
        if (sameTime(listTime, *fileTime))
            continue;

        // A time changed in the list since the last scan is carried into the file; anything
        // else in the list gives way to the file.
        if (hasPendingListChange(entry->getValueTree()) && writeTransitionTime(file, listTime))
            continue;
        // Also reached when the write failed. With 2.5 in the file and 4 in the list, a pending
        // change puts 4 into the file; otherwise the list returns to 2.5. Passing `this` keeps the
        // update from being noted as a list change.
        entry->setTransitionTimeExcludingListener(*fileTime, this);
    }

    // Forget files that are gone, so that the record does not grow without end.
    const auto prefix = folder.getFullPathName() + juce::File::getSeparatorString();
    // The map is ordered by path, so one folder's files lie together from lower_bound on. The
    // separator ending the prefix keeps out a sibling folder whose name merely starts the same.
    for (auto it = knownFiles.lower_bound(prefix); it != knownFiles.end() && it->first.startsWith(prefix);)
    {
        if (!names.contains(juce::File(it->first).getFileNameWithoutExtension()))
            it = knownFiles.erase(it);
        else
            ++it;
    }
}

// Combines identity, size and both times: a file replaced by a rename shows another inode, and a
// rewrite of equal size still moves the change time. Seconds and nanoseconds are joined into one
// number, so 2 s and 5 ns give 2000000005.
std::optional<SnapshotDirectoryWatcher::FileStamp> SnapshotDirectoryWatcher::stampOf(const juce::File& file)
{
    struct stat info
    {
    };
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    constexpr long long nsPerSecond = 1'000'000'000LL;
    return FileStamp{static_cast<unsigned long long>(info.st_dev),
                     static_cast<unsigned long long>(info.st_ino), static_cast<long long>(info.st_size),
                     static_cast<long long>(info.st_mtim.tv_sec) * nsPerSecond + info.st_mtim.tv_nsec,
                     static_cast<long long>(info.st_ctim.tv_sec) * nsPerSecond + info.st_ctim.tv_nsec};
}

std::optional<float> SnapshotDirectoryWatcher::readTransitionTime(const juce::File& file)
{
    // Taken before the read: if the file changes meanwhile, the record holds the older stamp and
    // the next scan reads again.
    const auto stamp = stampOf(file);
    if (!stamp.has_value())
        return std::nullopt;

    const auto path = file.getFullPathName();
    if (const auto known = knownFiles.find(path); known != knownFiles.end() && known->second.stamp == *stamp)
        return known->second.transitionTime;

    juce::String fault;
    const auto outer = snapshots::readXmlFile(file, true, fault);
    std::optional<float> time;
    if (outer != nullptr)
        time = snapshots::storedTransitionTime(*outer);
    // A failed parse is recorded too, as an empty time, so a broken file is not parsed again at
    // every scan until it changes.
    knownFiles.insert_or_assign(path, KnownFile{*stamp, time});
    return time;
}

bool SnapshotDirectoryWatcher::writeTransitionTime(const juce::File& file, float seconds)
{
    juce::String fault;
    // Read with its children, because the whole document is written back; the outer element alone
    // would lose the snapshot data.
    const auto document = snapshots::readXmlFile(file, false, fault);
    if (document == nullptr)
    {
        LOG_WARNING("Snapshot file {} cannot be read ({}); its transition time is taken from it",
                    file.getFullPathName(), fault);
        return false;
    }

    document->setAttribute(snapshots::document::transitionTime_s, static_cast<double>(seconds));
    if (!snapshots::writeXmlFile(*document, file))
    {
        LOG_ERROR("Failed to write the transition time into snapshot file {}", file.getFullPathName());
        return false;
    }

    // The write gave the file a new stamp. Recording it with the written time spares the next scan
    // a read; if no stamp can be had, the old record no longer matches and the file is read again.
    if (const auto stamp = stampOf(file))
        knownFiles.insert_or_assign(file.getFullPathName(), KnownFile{*stamp, seconds});
    return true;
}

} // namespace selvane
