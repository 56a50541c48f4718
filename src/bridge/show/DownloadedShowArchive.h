#pragma once

// The archive of a show downloaded from a Core: Base64 text the Core wrote, so outside input.
// It is decoded and every entry checked before the user is asked where to put it, so a broken
// or hostile download asks nothing and writes nothing; unpacking then writes only below the
// chosen folder, replaces nothing already there and, when it fails part-way, takes away what it
// had written.

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace selvane
{

class DownloadedShowArchive
{
public:
    /** Nothing (with a WARNING line saying why) for text outside the Base64 alphabet, data that
        is no ZIP archive or holds no entries, an entry name that would lead outside the folder
        or is no plain relative path, a link, or an archive above the unpacking caps. */
    static std::optional<DownloadedShowArchive> fromBase64(const juce::String& base64);

    /** Writes every entry below `folder` (made when missing) at its relative path. False when an
        entry's path is taken already (nothing is written then) or an entry cannot be written;
        whatever this call wrote, and folders it made, are removed again. */
    bool unpackInto(const juce::File& folder) const;

private:
    explicit DownloadedShowArchive(std::shared_ptr<const juce::MemoryBlock> bytes);

    std::shared_ptr<const juce::MemoryBlock> data;
};

/** Both steps in one: true when every entry was written. */
bool unzipDownloadedShow(const juce::String& base64, const juce::File& folder);

} // namespace selvane
