#include "corelink/remote/UploadArchive.h"

#include "common/log/Log.h"

namespace selvane
{

namespace
{

constexpr int compressionLevel = 9;
constexpr std::size_t initialArchiveSize = 256;
// More links in a chain than this is a loop.
constexpr int maxLinkDepth = 40;

/** The file a chain of symbolic links ends at. JUCE's builder would store a link as a link entry
    holding the target's path, which is no show data. */
juce::File resolveLinks(juce::File file)
{
    for (int depth = 0; depth < maxLinkDepth && file.isSymbolicLink(); ++depth)
        file = file.getLinkedTarget();
    return file;
}

} // namespace

std::optional<juce::MemoryBlock> createUploadArchive(const juce::File& showFile)
{
    if (!showFile.existsAsFile())
    {
        LOG_ERROR("Failed to create upload archive: the show file \"{}\" does not exist",
                  showFile.getFullPathName());
        return std::nullopt;
    }

    juce::ZipFile::Builder builder;
    // The builder opens each file only when it writes the archive.
    builder.addFile(resolveLinks(showFile), compressionLevel, showFile.getFileName());

    const auto snapshots = showFile.getParentDirectory().getChildFile("snapshots");
    if (snapshots.isDirectory())
    {
        for (const auto& section : snapshots.findChildFiles(juce::File::findDirectories, false, "*",
                                                            juce::File::FollowSymlinks::yes))
        {
            for (const auto& file : section.findChildFiles(juce::File::findFiles, false, "*.xml",
                                                           juce::File::FollowSymlinks::yes))
            {
                builder.addFile(resolveLinks(file), compressionLevel,
                                "snapshots/" + section.getFileName() + "/" + file.getFileName());
            }
        }
    }

    juce::MemoryOutputStream archive(initialArchiveSize);
    if (!builder.writeToStream(archive, nullptr))
    {
        LOG_ERROR("Failed to create upload archive of \"{}\": a file could not be read",
                  showFile.getFullPathName());
        return std::nullopt;
    }
    return archive.getMemoryBlock();
}

} // namespace selvane
