#pragma once

// The snapshot document and the snapshot tree inside it:
//
//   <snapshotFile type="selvane-snapshot" version="1" name="input" [transitionTime_s="2.5"]>
//     <data>Base64 of the snapshot tree in ValueTree::writeToStream form, on one line</data>
//   </snapshotFile>
//
//   snapshot (name, [treeVersion])
//     entry (type, path, [treeVersion])   one per captured subtree
//       <the captured subtree>
//
// Snapshot files are outside input: readXmlFile refuses files that are too large, are not
// UTF-8, carry a document type declaration (JUCE would expand its entities) or nest deeper
// than JUCE's recursive parser can be trusted with.

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

namespace selvane::snapshots
{

namespace document
{
inline const juce::String rootTag{"snapshotFile"};
inline const juce::String dataTag{"data"};
inline const juce::Identifier type{"type"};
inline const juce::Identifier version{"version"};
inline const juce::Identifier name{"name"};
inline const juce::Identifier transitionTime_s{"transitionTime_s"};
inline const juce::String typeText{"selvane-snapshot"};
inline constexpr int versionNumber = 1;
} // namespace document

namespace snapshotTree
{
inline const juce::Identifier snapshot{"snapshot"};
inline const juce::Identifier entry{"entry"};
inline const juce::Identifier name{"name"};
inline const juce::Identifier type{"type"};
inline const juce::Identifier path{"path"};
} // namespace snapshotTree

/** The largest snapshot file that is read (a venue with its 3-D model is the largest kind). */
inline constexpr juce::int64 maxDocumentBytes = 256 * 1024 * 1024;
/** The deepest element nesting that is parsed; snapshot documents nest two levels. */
inline constexpr int maxXmlDepth = 64;

/** The document's "transitionTime_s" as single precision; 0 when it has none or it is no
    finite number a float can hold (such a value must never reach the lists, and from there the
    page's JSON). */
float storedTransitionTime(const juce::XmlElement& document);

/** Empty when the XML text nests its elements at most `maxDepth` deep and has no document type
    declaration; otherwise what is wrong. Texts that are no XML at all pass: the parser refuses
    them. */
std::optional<juce::String> findXmlTextFault(const juce::String& text, int maxDepth = maxXmlDepth);

/** The file's outermost element (with its children unless `outerElementOnly`), or null with
    `fault` set when the file cannot be read, is no regular file (a folder, a device or a pipe,
    also behind a link: reading those could block or never end), is refused (see above) or
    holds no XML. */
std::unique_ptr<juce::XmlElement> readXmlFile(const juce::File& file, bool outerElementOnly,
                                              juce::String& fault);

/** The same checks and parse for a document in memory (at most maxDocumentBytes, UTF-8, an
    optional byte-order mark). */
std::unique_ptr<juce::XmlElement> readXmlBytes(const void* data, std::size_t size, bool outerElementOnly,
                                               juce::String& fault);

/** Writes the document to a hidden temporary file beside `file` and then moves it over `file`,
    so that the file is either the old one or the whole new one, never half written. The
    temporary name is not "*.xml", so a folder scan never lists it. False, with the old file as
    it was, when anything fails (also when `file` is a folder). */
bool writeXmlFile(const juce::XmlElement& document, const juce::File& file,
                  const juce::XmlElement::TextFormat& format = {});

} // namespace selvane::snapshots
