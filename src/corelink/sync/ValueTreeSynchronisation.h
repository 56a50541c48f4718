#pragma once

// The encoding of single tree changes between the program and the Core, and applying a received
// change to the local copy of a tree.
//
// A message is the tree id (1 byte), the change type (1 byte) and the type's fields in JUCE's
// stream forms (texts with a closing zero byte, compressed integers, var and ValueTree streams):
//   1 propertyChanged  path, property name, value
//   6 propertyRemoved  path, property name
//   3 childAdded       path of the parent, index (compressed), the child tree
//   4 childRemoved     path the child had
//   5 childMoved       path of the parent, old index, new index (both compressed)
//   2 fullSync         the whole tree (no path)
//   7 requestFullSync  nothing: asks the peer for a fullSync of the tree with that id
// A path names a sub-tree relative to the root by tree types ("EQ": the first child of that
// type), collections ("INDEXED_COLLECTION#EQ_BANDS") and collection items
// ("INDEXED_COLLECTION#INPUT_CHANNELS:2", "UUID_COLLECTION#SOURCES:<uuid>"), joined by "/";
// the empty path is the root.
//
// Received messages are outside input: they are read with the bounded reader, and a message that
// is malformed, ends early or carries a number that is not finite changes nothing. Message
// thread only.

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace selvane::ValueTreeSynchronisation
{

enum class ChangeType : std::uint8_t
{
    propertyChanged = 1,
    fullSync = 2,
    childAdded = 3,
    childRemoved = 4,
    childMoved = 5,
    propertyRemoved = 6,
    requestFullSync = 7,
};

/** The process-wide send switch every synchroniser checks before it encodes a change. It is off
    only while a full copy received from the peer is being applied. Message thread only. */
inline bool sendingEnabled = true;

/** Applies one received change (starting with the change type byte, without the tree id) to
    `root`. A fullSync switches `sendingEnabled` off while the copy is laid onto the root; the root
    stays the same tree. Returns the change applied, or nothing when the message is unknown,
    malformed, refused or addresses no sub-tree. */
std::optional<ChangeType> applyEncodedChange(const juce::MemoryBlock& change, juce::ValueTree& root,
                                             bool& sendingEnabled, juce::UndoManager* undoManager);
std::optional<ChangeType> applyEncodedChange(const void* change, std::size_t size, juce::ValueTree& root,
                                             bool& sendingEnabled, juce::UndoManager* undoManager);

namespace Helpers
{

/** The path of `tree` below `root` (empty for the root). When the walk up from `tree` never meets
    the root, or the root is itself a collection, logs CRITICAL and returns the empty text. */
juce::String getPath(const juce::ValueTree& root, const juce::ValueTree& tree);

/** As getPath, but says when there is no path instead of answering the root's. */
std::optional<juce::String> tryGetPath(const juce::ValueTree& root, const juce::ValueTree& tree);

/** The path `child` had before it was removed from `parent` at `formerIndex`. */
juce::String getRemovedChildPath(const juce::ValueTree& root, const juce::ValueTree& parent,
                                 const juce::ValueTree& child, int formerIndex);
std::optional<juce::String> tryGetRemovedChildPath(const juce::ValueTree& root, const juce::ValueTree& parent,
                                                   const juce::ValueTree& child, int formerIndex);

/** The sub-tree the path names below `root`, or an invalid tree (with a WARNING) when it names
    none. */
juce::ValueTree findSubTree(const juce::String& path, const juce::ValueTree& root);

} // namespace Helpers

/** Writers of the message forms: the tree id, the type byte and the fields. */
namespace Encoding
{
void writePropertyChanged(juce::OutputStream& out, std::uint8_t treeId, const juce::String& path,
                          const juce::Identifier& name, const juce::var& value);
void writePropertyRemoved(juce::OutputStream& out, std::uint8_t treeId, const juce::String& path,
                          const juce::Identifier& name);
void writeChildAdded(juce::OutputStream& out, std::uint8_t treeId, const juce::String& parentPath, int index,
                     const juce::ValueTree& child);
void writeChildRemoved(juce::OutputStream& out, std::uint8_t treeId, const juce::String& path);
void writeChildMoved(juce::OutputStream& out, std::uint8_t treeId, const juce::String& parentPath,
                     int oldIndex, int newIndex);
void writeFullSync(juce::OutputStream& out, std::uint8_t treeId, const juce::ValueTree& root);
void writeRequestFullSync(juce::OutputStream& out, std::uint8_t treeId);

/** A whole message as a block. */
juce::MemoryBlock fullSync(std::uint8_t treeId, const juce::ValueTree& root);
juce::MemoryBlock requestFullSync(std::uint8_t treeId);
} // namespace Encoding

} // namespace selvane::ValueTreeSynchronisation
