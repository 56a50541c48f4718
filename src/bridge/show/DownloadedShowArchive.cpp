/*
 * Decodes a Base64 show archive into memory, vets it and unpacks it below a folder. The
 * constructor is private, so an object starts in fromBase64, which runs findArchiveFault over the
 * entry list first; unpackInto therefore works on bytes that have already passed. Both steps open
 * their own ZipFile over the one shared memory block, and nothing touches the disk before
 * unpackInto.
 */
#include "bridge/show/DownloadedShowArchive.h"

#include "common/log/Log.h"
#include "show/archive/ArchiveUnpacker.h"

#include <algorithm>
#include <set>
#include <vector>

namespace selvane
{
namespace
{

// The ZipFile owns the stream, but the stream only points at `bytes`, so the block must outlive
// the returned object.
std::unique_ptr<juce::ZipFile> openArchive(const juce::MemoryBlock& bytes)
{
    // Read in place: the stream does not copy the bytes again.
    return std::make_unique<juce::ZipFile>(new juce::MemoryInputStream(bytes, false), true);
}

/** Why the archive may not be unpacked anywhere, or nothing. */
std::optional<juce::String> findArchiveFault(juce::ZipFile& zip)
{
    const auto numEntries = zip.getNumEntries();
    // JUCE reports zero entries for data in which it finds no ZIP directory, so this also refuses
    // bytes that are no archive.
    if (numEntries == 0)
        return juce::String("it holds no entries");
    if (numEntries > archive::maxEntries)
        return "it holds " + juce::String(numEntries) + " entries";
    juce::int64 total = 0;
    for (int i = 0; i < numEntries; ++i)
    {
        const auto* entry = zip.getEntry(i);
        if (const auto fault = archive::findEntryNameFault(entry->filename))
            return "entry \"" + entry->filename + "\": " + *fault;
        if (entry->isSymbolicLink)
            return "entry \"" + entry->filename + "\" is a link";
        // `total` never exceeds the limit here, so the subtraction cannot go negative and no sum
        // is formed that could overflow. With a limit of 100 and 70 already counted, an entry of
        // 30 passes and one of 31 is refused.
        if (entry->uncompressedSize < 0 || entry->uncompressedSize > archive::maxUnpackedBytes - total)
            return juce::String("it unpacks to more than the limit");
        total += entry->uncompressedSize;
    }
    return std::nullopt;
}

} // namespace

DownloadedShowArchive::DownloadedShowArchive(std::shared_ptr<const juce::MemoryBlock> bytes)
    : data(std::move(bytes))
{
}

std::optional<DownloadedShowArchive> DownloadedShowArchive::fromBase64(const juce::String& base64)
{
    juce::MemoryOutputStream decoded;
    if (!juce::Base64::convertFromBase64(decoded, base64))
    {
        LOG_WARNING("Refused a downloaded show: the archive is no Base64 text");
        return std::nullopt;
    }
    auto bytes = std::make_shared<const juce::MemoryBlock>(decoded.getMemoryBlock());
    const auto zip = openArchive(*bytes);
    if (const auto fault = findArchiveFault(*zip))
    {
        LOG_WARNING("Refused a downloaded show: {}", fault->toStdString());
        return std::nullopt;
    }
    return DownloadedShowArchive(std::move(bytes));
}

bool DownloadedShowArchive::unpackInto(const juce::File& folder) const
{
    const auto zip = openArchive(*data);

    // What is there before, so that a failure takes away exactly what this call made.
    std::vector<juce::File> newFiles;
    // A set, because many entries can share one parent folder.
    std::set<juce::File> newFolders;
    if (!folder.exists())
        newFolders.insert(folder);
    for (int i = 0; i < zip->getNumEntries(); ++i)
    {
        const auto& name = zip->getEntry(i)->filename;
        const auto target = folder.getChildFile(name);
        if (!target.exists())
        {
            if (name.endsWithChar('/'))
                newFolders.insert(target);
            else
                newFiles.push_back(target);
        }
        for (auto parent = target.getParentDirectory(); parent.isAChildOf(folder);
             parent = parent.getParentDirectory())
            if (!parent.exists())
                newFolders.insert(parent);
    }

    folder.createDirectory();
    const auto result = archive::unpackArchive(*zip, folder);
    if (result.wasOk())
        return true;

    LOG_WARNING("Could not unpack a downloaded show into {}: {}", folder.getFullPathName().toStdString(),
                result.getErrorMessage().toStdString());
    // Unpacking may have stopped before it reached some of these, hence the check.
    for (const auto& file : newFiles)
        if (file.existsAsFile())
            file.deleteFile();
    // Deepest first, so that a folder is empty by the time its turn comes.
    std::vector<juce::File> folders(newFolders.begin(), newFolders.end());
    std::sort(folders.begin(), folders.end(),
              [](const juce::File& a, const juce::File& b)
              { return a.getFullPathName().length() > b.getFullPathName().length(); });
    // A folder that still holds something else stays.
    for (const auto& made : folders)
        if (made.isDirectory() && made.getNumberOfChildFiles(juce::File::findFilesAndDirectories) == 0)
            made.deleteFile();
    return false;
}

bool unzipDownloadedShow(const juce::String& base64, const juce::File& folder)
{
    const auto archive = DownloadedShowArchive::fromBase64(base64);
    return archive.has_value() && archive->unpackInto(folder);
}

} // namespace selvane
