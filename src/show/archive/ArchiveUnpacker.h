#pragma once

// Unpacks the ZIP archive of a show folder (an example show carried by the program, a show
// downloaded from a Core) into a folder on disk. An archive is outside input: its entry names
// decide where files go, so every name is checked before anything is written, nothing is ever
// written outside the folder, and nothing already on disk is replaced or followed.

#include <juce_core/juce_core.h>

#include <optional>

namespace selvane::archive
{

/** The most entries an archive may hold. */
inline constexpr int maxEntries = 65536;
/** The most bytes all entries together may unpack to (a compression bomb is refused). */
inline constexpr juce::int64 maxUnpackedBytes = juce::int64{1} << 30;

/** Empty when `name` is a relative path of plain names ("input/Intro.xml", or "input/" for a
    folder), else why not: an empty name or segment, a leading "/", "." or "..", a segment
    beginning with "~" (JUCE reads it as a home folder), a backslash, a colon or another
    character no file name may hold (Helpers::isValidFileName), or a control character. */
std::optional<juce::String> findEntryNameFault(const juce::String& name);

/** Writes every entry below `folder` (made when missing) at its relative path, in archive
    order. The whole archive is checked first and refused, with nothing written, when an entry
    name is refused, an entry is a link, two entries lead to one path, a file or link already
    lies at an entry's path or a link or file lies on its way, or the archive exceeds
    maxEntries or maxUnpackedBytes. Files are created exclusively and links are never followed,
    so a file that appears meanwhile is not replaced either. An entry whose data is damaged or
    cannot be written stops the work: the files written before it stay, the failed one is
    removed. The result's error message says what went wrong. */
juce::Result unpackArchive(juce::ZipFile& archive, const juce::File& folder);

/** The same for an archive sent as standard Base64 text (a show downloaded from a Core): text
    with a character outside the alphabet, and an archive without entries, are refused. */
juce::Result unpackBase64Archive(const juce::String& base64, const juce::File& folder);

} // namespace selvane::archive
