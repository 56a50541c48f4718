/*
 * Encodes changes to a tree as bytes, and decodes such bytes and applies them to a live tree.
 * Changes to a part of the tree name it by a path: tryGetPath climbs from a tree to the root to
 * build one and findSubTree walks it down again, so both must agree on the form of each element.
 * applyEncodedChange reads the fields in the order in which the Encoding writers put them,
 * starting after the tree id. It reads and checks a change completely before it touches the live
 * tree, so a refused change leaves that tree as it was.
 */
#include "corelink/sync/ValueTreeSynchronisation.h"

#include "common/log/Log.h"
#include "model/io/BoundedTreeReader.h"
#include "model/io/RequiredCollections.h"
#include "model/upgrade/ApplyTree.h"
#include "model/vocabulary/Vocabulary.h"

#include <limits>
#include <utility>

namespace selvane::ValueTreeSynchronisation
{

namespace
{

bool isIndexedCollection(const juce::ValueTree& tree)
{
    return tree.hasType(vt::types::_special::INDEXED_COLLECTION);
}

bool isUuidCollection(const juce::ValueTree& tree)
{
    return tree.hasType(vt::types::_special::UUID_COLLECTION);
}

bool isCollection(const juce::ValueTree& tree)
{
    return isIndexedCollection(tree) || isUuidCollection(tree);
}

/** "INDEXED_COLLECTION#INPUT_CHANNELS" */
juce::String collectionElement(const juce::ValueTree& collection)
{
    return collection.getType().toString() + "#" + collection.getProperty(ids::_special::id).toString();
}

/** "INDEXED_COLLECTION#INPUT_CHANNELS:2", "UUID_COLLECTION#SOURCES:<uuid>" */
juce::String itemElement(const juce::ValueTree& collection, const juce::String& key)
{
    return collectionElement(collection) + ":" + key;
}

// The elements come leaf first, so they are joined from the last to the first: {"C", "B", "A"}
// gives "A/B/C". No elements give the empty path, which names the root.
juce::String joinReversed(const juce::StringArray& elements)
{
    juce::String path;
    for (int i = elements.size(); --i >= 0;)
    {
        path += elements[i];
        if (i > 0)
            path += "/";
    }
    return path;
}

/** The key of an indexed item: its leading decimal digits (none read as 0, as the peer writes
    them); an index too large for an int names no item. */
int parseIndexKey(const juce::String& key)
{
    auto p = key.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    while (juce::CharacterFunctions::isDigit(*p))
    {
        value = value * 10 + (*p - '0');
        // Tested after each digit, so value is never more than ten times the largest int plus 9
        // and cannot overflow, however long the key is.
        if (value > std::numeric_limits<int>::max())
            return -1;
        ++p;
    }
    // "12abc" gives 12 and "abc" gives 0. "-3" gives -3, for which getChild returns an invalid
    // tree, as it does for the -1 above.
    return static_cast<int>(negative ? -value : value);
}

// An indexed item is found by its position, any other by its uuid property; when two items share a
// uuid, the first one is taken.
juce::ValueTree findCollectionItem(const juce::ValueTree& collection, const juce::String& key)
{
    if (collection.hasType(vt::types::_special::INDEXED_COLLECTION))
        return collection.getChild(parseIndexKey(key)); // invalid when out of range
    for (int i = 0; i < collection.getNumChildren(); ++i)
    {
        auto child = collection.getChild(i);
        if (child.getProperty(ids::_special::uuid).toString() == key)
            return child;
    }
    return {};
}

/** A collection element of a path below `current`. Nothing when the collection is not there
    (the walk ends); an invalid tree when the collection has no item with the key (the walk goes
    on and reports the path). */
std::optional<juce::ValueTree> resolveCollectionElement(const juce::ValueTree& current,
                                                        const juce::String& piece)
{
    // findSubTree passes only pieces that contain a '#', so hash is 0 or more here, while colon is
    // -1 for a piece that names the collection itself.
    const int hash = piece.indexOfChar('#');
    const int colon = piece.indexOfChar(':');
    if (colon >= 0 && colon < hash)
    {
        LOG_WARNING("Couldn't find collection element {}: its key comes before its id", piece);
        return std::nullopt;
    }

    const auto type = piece.substring(0, hash);
    const auto rest = piece.substring(hash + 1);
    // "INDEXED_COLLECTION#INPUT_CHANNELS:2" leaves "INPUT_CHANNELS:2" as the rest; keyStart is 14,
    // the id is "INPUT_CHANNELS" and the key is "2". Only the first colon splits, so a key may
    // contain more of them.
    const int keyStart = rest.indexOfChar(':');
    const auto id = keyStart < 0 ? rest : rest.substring(0, keyStart);

    for (int i = 0; i < current.getNumChildren(); ++i)
    {
        auto child = current.getChild(i);
        // Type and id must both match, because collections of the same type can lie side by side
        // under one parent.
        if (child.getType().toString() == type && child.getProperty(ids::_special::id).toString() == id)
            return keyStart < 0 ? child : findCollectionItem(child, rest.substring(keyStart + 1));
    }
    LOG_WARNING("Couldn't find collection {} with id {}", type, id);
    return std::nullopt;
}

/** Lays a received full copy onto the live root with the send switch off, and puts the switch
    back however the apply ends. */
class SendingSuspended
{
public:
    explicit SendingSuspended(bool& flag_)
        : flag(flag_)
        , previous(std::exchange(flag_, false))
    {
    }
    // Puts back the former state rather than true, so a switch that was off before stays off.
    ~SendingSuspended() { flag = previous; }
    SendingSuspended(const SendingSuspended&) = delete;
    SendingSuspended& operator=(const SendingSuspended&) = delete;

private:
    // The caller's own switch, which has to outlive this object.
    bool& flag;
    const bool previous;
};

void logRefused(std::uint8_t type, const vt::io::BoundedTreeReader& reader)
{
    LOG_ERROR("ValueTreeSynchronisation: Refused a malformed change of type {}: {}", type, reader.getError());
}

// Dropped properties do not refuse the tree: the rest of it is still used, and this only reports
// the loss.
void logDroppedNumbers(const vt::io::BoundedTreeReader& reader)
{
    if (reader.getDroppedNonFiniteNumbers() > 0)
        LOG_WARNING(
            "ValueTreeSynchronisation: Dropped {} properties of a received tree whose numbers are not finite",
            reader.getDroppedNonFiniteNumbers());
}

/** A received tree that lacks a collection the readers require would end the program when it
    is read: such a change is refused whole. */
bool lacksRequiredCollection(const char* what, const juce::ValueTree& received)
{
    const auto missing = vt::io::findMissingCollection(received);
    if (missing)
        LOG_ERROR("ValueTreeSynchronisation: Refused {}: {}", what, *missing);
    return missing.has_value();
}

/** Removing a required collection (or its holder), or renaming one, would leave its item
    without it. */
bool takesARequiredPartAway(const char* what, const juce::ValueTree& target)
{
    if (!vt::io::isRequiredPart(target))
        return false;
    LOG_ERROR("ValueTreeSynchronisation: Refused {} of the {} that a {} requires", what,
              target.getType().toString(), target.getParent().getType().toString());
    return true;
}

// Logs a failed lookup itself, so the callers just return when the result is invalid.
juce::ValueTree resolveTarget(const juce::String& path, const juce::ValueTree& root)
{
    auto target = Helpers::findSubTree(path, root);
    if (!target.isValid())
        LOG_WARNING("ValueTreeSynchronisation: Received invalid ValueTree location");
    return target;
}

} // namespace

//==============================================================================
namespace Helpers
{

// Climbs from the tree to the root and collects one element for each step. An item and its
// collection share an element: for the third child of the indexed collection INPUT_CHANNELS,
// directly under the root, the element is "INDEXED_COLLECTION#INPUT_CHANNELS:2" and the climb goes
// on from the collection's parent, which is the root and ends it.
std::optional<juce::String> tryGetPath(const juce::ValueTree& root, const juce::ValueTree& tree)
{
    juce::StringArray elements; // leaf first
    auto current = tree;
    // A collection that is itself the target is named by type and id without a key. The loop would
    // name it by its type alone, which does not tell it from another collection of that type.
    if (isCollection(current))
    {
        elements.add(collectionElement(current));
        current = current.getParent();
    }

    for (;;)
    {
        // ValueTree's == asks whether both refer to the same node, not whether their contents are
        // equal. For the root itself no element has been added and the path is empty.
        if (current == root)
            return joinReversed(elements);

        auto parent = current.getParent();
        // The tree does not lie below the root. The result is nothing rather than an empty path,
        // since an empty path would name the root and a change would land there.
        if (!parent.isValid())
        {
            LOG_CRITICAL(
                "ValueTreeSynchronisation: Couldn't determine path to ValueTree - reached invalid parent");
            return std::nullopt;
        }

        if (isIndexedCollection(parent))
        {
            // The index is the present one, so the path holds only as long as the order of the
            // items does not change.
            elements.add(itemElement(parent, juce::String(parent.indexOf(current))));
            current = parent.getParent();
        }
        else if (isUuidCollection(parent))
        {
            elements.add(itemElement(parent, current.getProperty(ids::_special::uuid).toString()));
            current = parent.getParent();
        }
        else
        {
            elements.add(current.getType().toString());
            current = parent;
        }
    }
}

// The root and a failed climb both give an empty string here; tryGetPath keeps the two apart.
juce::String getPath(const juce::ValueTree& root, const juce::ValueTree& tree)
{
    return tryGetPath(root, tree).value_or(juce::String());
}

// A child that has been removed has no parent to climb from. Its path is therefore put together
// from the former parent's path and an element for the child, which in an indexed collection needs
// the index it had before the removal.
std::optional<juce::String> tryGetRemovedChildPath(const juce::ValueTree& root, const juce::ValueTree& parent,
                                                   const juce::ValueTree& child, int formerIndex)
{
    juce::String element;
    std::optional<juce::String> base;
    if (isIndexedCollection(parent))
    {
        element = itemElement(parent, juce::String(formerIndex));
        // The element already names the collection, so the base is the path of the collection's
        // parent.
        base = tryGetPath(root, parent.getParent());
    }
    else if (isUuidCollection(parent))
    {
        element = itemElement(parent, child.getProperty(ids::_special::uuid).toString());
        base = tryGetPath(root, parent.getParent());
    }
    else
    {
        // A removed collection is named by its id, as every path names a collection; its type
        // alone would name the first collection of that type, which may be another.
        element = isCollection(child) ? collectionElement(child) : child.getType().toString();
        base = tryGetPath(root, parent);
    }

    if (!base)
        return std::nullopt;
    // A child directly under the root gets no slash in front: "/A" would split into an empty piece
    // and "A", and the empty piece names no child.
    return base->isEmpty() ? element : *base + "/" + element;
}

juce::String getRemovedChildPath(const juce::ValueTree& root, const juce::ValueTree& parent,
                                 const juce::ValueTree& child, int formerIndex)
{
    return tryGetRemovedChildPath(root, parent, child, formerIndex).value_or(juce::String());
}

// Walks the path down from the root, one piece at a time, and gives an invalid tree when a piece
// leads nowhere. The empty path has no pieces and gives the root itself.
juce::ValueTree findSubTree(const juce::String& path, const juce::ValueTree& root)
{
    auto current = root;
    // Empty pieces stay (they name no child); the empty path has none.
    for (const auto& piece : juce::StringArray::fromTokens(path, "/", ""))
    {
        if (piece.containsChar('#'))
        {
            auto element = resolveCollectionElement(current, piece);
            if (!element)
                return {};
            // This may be an invalid tree, when the collection has no item with the key. It has no
            // children, so a later piece fails on it, and after the last piece the check below the
            // loop reports the path.
            current = *element;
            continue;
        }

        // A plain piece holds only a type, so the first child of that type is taken.
        juce::ValueTree next;
        for (int i = 0; i < current.getNumChildren(); ++i)
            if (current.getChild(i).getType().toString() == piece)
            {
                next = current.getChild(i);
                break;
            }
        if (!next.isValid())
        {
            LOG_WARNING("Couldn't find child {} in {}", piece, current.getType().toString());
            return {};
        }
        current = next;
    }

    if (!current.isValid())
        LOG_WARNING("ValueTreeSynchronisation: Couldn't find ValueTree for path {}", path);
    return current;
}

} // namespace Helpers

//==============================================================================
std::optional<ChangeType> applyEncodedChange(const juce::MemoryBlock& change, juce::ValueTree& root,
                                             bool& sendingEnabled_, juce::UndoManager* undoManager)
{
    return applyEncodedChange(change.getData(), change.getSize(), root, sendingEnabled_, undoManager);
}

// When nothing is returned, the root has not been changed. The undo manager takes part only in the
// changes to single properties and children, and the send switch only in a full copy, which is
// applied without undo.
std::optional<ChangeType> applyEncodedChange(const void* change, std::size_t size, juce::ValueTree& root,
                                             bool& sendingEnabled_, juce::UndoManager* undoManager)
{
    vt::io::BoundedTreeReader reader(change, size);
    const auto type = reader.readByte();
    if (!type)
        return std::nullopt; // an empty change: nothing to do

    switch (static_cast<ChangeType>(*type))
    {
    case ChangeType::fullSync:
    {
        auto copy = reader.readTree();
        if (!copy)
        {
            logRefused(*type, reader);
            return std::nullopt;
        }
        // The copy must have the root's own type, so that a message for one kind of tree cannot be
        // laid over another.
        if (copy->getType() != root.getType())
        {
            LOG_ERROR("ValueTreeSynchronisation: Refused a full copy of a {} tree for the {} tree",
                      copy->getType().toString(), root.getType().toString());
            return std::nullopt;
        }
        if (lacksRequiredCollection("a full copy", *copy))
            return std::nullopt;
        logDroppedNumbers(reader);
        // Comes after all the checks: a refused copy leaves the switch alone, and the switch is
        // off only while the copy is applied.
        SendingSuspended suspended(sendingEnabled_);
        vt::applyTree(root, *copy, [](const juce::ValueTree&, juce::ValueTree&) { return true; });
        return ChangeType::fullSync;
    }

    case ChangeType::propertyChanged:
    {
        const auto path = reader.readString();
        const auto name = reader.readIdentifier("a property name");
        const auto value = reader.readVar();
        // Only the last field is tested, although path and name are dereferenced below. This
        // relies on the reader failing each read that follows a failed one; the other cases test
        // their last field in the same way.
        if (!value)
        {
            logRefused(*type, reader);
            return std::nullopt;
        }
        // Values read singly are tested here, whereas the non-finite numbers inside a received
        // tree are dropped by the reader and only counted.
        if (!vt::io::isFiniteValue(*value))
        {
            LOG_WARNING("ValueTreeSynchronisation: Dropped a value for {} at {} that is not a finite number",
                        *name, *path);
            return std::nullopt;
        }
        auto target = resolveTarget(*path, root);
        if (!target.isValid())
            return std::nullopt;
        // A new id would rename a collection that its parent requires. Setting the id it already
        // has changes nothing and is let through.
        if (juce::Identifier(*name) == ids::_special::id && target[ids::_special::id] != *value &&
            takesARequiredPartAway("a new id", target))
            return std::nullopt;
        target.setProperty(juce::Identifier(*name), *value, undoManager);
        return ChangeType::propertyChanged;
    }

    case ChangeType::propertyRemoved:
    {
        const auto path = reader.readString();
        const auto name = reader.readIdentifier("a property name");
        if (!name)
        {
            logRefused(*type, reader);
            return std::nullopt;
        }
        auto target = resolveTarget(*path, root);
        if (!target.isValid())
            return std::nullopt;
        // Without its id a required collection could no longer be found by it, so this removal is
        // refused like a renaming.
        if (juce::Identifier(*name) == ids::_special::id &&
            takesARequiredPartAway("the removal of the id", target))
            return std::nullopt;
        target.removeProperty(juce::Identifier(*name), undoManager);
        return ChangeType::propertyRemoved;
    }

    case ChangeType::childAdded:
    {
        const auto path = reader.readString();
        const auto index = reader.readCompressedInt();
        auto child = reader.readTree();
        if (!child)
        {
            logRefused(*type, reader);
            return std::nullopt;
        }
        // The child is checked before its parent is looked up, so one that is incomplete in itself
        // is refused wherever it was meant to go.
        if (lacksRequiredCollection("an added child", *child))
            return std::nullopt;
        logDroppedNumbers(reader);
        auto target = resolveTarget(*path, root);
        if (!target.isValid())
            return std::nullopt;
        // The index needs no check: JUCE adds the child at the end when the index is negative or
        // beyond the last child.
        target.addChild(*child, *index, undoManager);
        return ChangeType::childAdded;
    }

    case ChangeType::childRemoved:
    {
        const auto path = reader.readString();
        if (!path)
        {
            logRefused(*type, reader);
            return std::nullopt;
        }
        // The path names the child itself here, while for an added or moved child it names the
        // parent.
        auto target = resolveTarget(*path, root);
        if (!target.isValid())
            return std::nullopt;
        if (takesARequiredPartAway("the removal", target))
            return std::nullopt;
        // A root that stands alone has no parent, so an empty path removes nothing.
        if (auto parent = target.getParent(); parent.isValid())
            parent.removeChild(target, undoManager);
        return ChangeType::childRemoved;
    }

    case ChangeType::childMoved:
    {
        const auto path = reader.readString();
        const auto oldIndex = reader.readCompressedInt();
        const auto newIndex = reader.readCompressedInt();
        if (!newIndex)
        {
            logRefused(*type, reader);
            return std::nullopt;
        }
        auto target = resolveTarget(*path, root);
        if (!target.isValid())
            return std::nullopt;
        const int count = target.getNumChildren();
        // Both positions must be those of existing children: with three children 0 to 2 pass, and
        // a move from or to 3 is dropped without a log line.
        if (*oldIndex < 0 || *oldIndex >= count || *newIndex < 0 || *newIndex >= count)
            return std::nullopt;
        target.moveChild(*oldIndex, *newIndex, undoManager);
        return ChangeType::childMoved;
    }

    // A request for a full copy changes nothing here; MultiValueTreeSynchronisationClient answers
    // it before it applies anything. A type byte that is not known ends here as well and is
    // ignored without a log line.
    case ChangeType::requestFullSync:
    default:
        return std::nullopt;
    }
}

//==============================================================================
namespace Encoding
{

namespace
{
// Two bytes start each message: the tree id, then the type. The receiver uses the id for routing
// and takes it off, so applyEncodedChange begins at the type byte.
void writeHeader(juce::OutputStream& out, std::uint8_t treeId, ChangeType type)
{
    out.writeByte(static_cast<char>(treeId));
    out.writeByte(static_cast<char>(type));
}
} // namespace

void writePropertyChanged(juce::OutputStream& out, std::uint8_t treeId, const juce::String& path,
                          const juce::Identifier& name, const juce::var& value)
{
    writeHeader(out, treeId, ChangeType::propertyChanged);
    out.writeString(path);
    out.writeString(name.toString());
    // The value comes last and carries its own type, so the reader can restore a number as a
    // number and a text as a text.
    value.writeToStream(out);
}

void writePropertyRemoved(juce::OutputStream& out, std::uint8_t treeId, const juce::String& path,
                          const juce::Identifier& name)
{
    writeHeader(out, treeId, ChangeType::propertyRemoved);
    out.writeString(path);
    out.writeString(name.toString());
}

void writeChildAdded(juce::OutputStream& out, std::uint8_t treeId, const juce::String& parentPath, int index,
                     const juce::ValueTree& child)
{
    writeHeader(out, treeId, ChangeType::childAdded);
    out.writeString(parentPath);
    // A compressed int is a length byte followed by just the bytes the number needs: 0 takes one
    // byte and 2 takes two.
    out.writeCompressedInt(index);
    child.writeToStream(out);
}

// The path must be the one the child had before it was removed, which tryGetRemovedChildPath puts
// together afterwards.
void writeChildRemoved(juce::OutputStream& out, std::uint8_t treeId, const juce::String& path)
{
    writeHeader(out, treeId, ChangeType::childRemoved);
    out.writeString(path);
}

// Both indices count the children of the tree at parentPath. The receiver compares them with its
// own number of children, so the two copies must agree up to this change.
void writeChildMoved(juce::OutputStream& out, std::uint8_t treeId, const juce::String& parentPath,
                     int oldIndex, int newIndex)
{
    writeHeader(out, treeId, ChangeType::childMoved);
    out.writeString(parentPath);
    out.writeCompressedInt(oldIndex);
    out.writeCompressedInt(newIndex);
}

// No path is written, since a full copy is always laid onto the root.
void writeFullSync(juce::OutputStream& out, std::uint8_t treeId, const juce::ValueTree& root)
{
    writeHeader(out, treeId, ChangeType::fullSync);
    root.writeToStream(out);
}

void writeRequestFullSync(juce::OutputStream& out, std::uint8_t treeId)
{
    writeHeader(out, treeId, ChangeType::requestFullSync);
}

juce::MemoryBlock fullSync(std::uint8_t treeId, const juce::ValueTree& root)
{
    juce::MemoryOutputStream out(256);
    writeFullSync(out, treeId, root);
    return out.getMemoryBlock();
}

juce::MemoryBlock requestFullSync(std::uint8_t treeId)
{
    // The two header bytes are the whole message, so the stream need not grow.
    juce::MemoryOutputStream out(2);
    writeRequestFullSync(out, treeId);
    return out.getMemoryBlock();
}

} // namespace Encoding

} // namespace selvane::ValueTreeSynchronisation
