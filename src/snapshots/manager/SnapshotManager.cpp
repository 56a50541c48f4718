/*
 * Captures registered subtrees into one snapshot tree and lays such a tree back, by way of an XML
 * document that holds the tree's binary stream as Base64 text. The entries drive both directions,
 * and their order matters: child i of a snapshot is matched with entry i. A recall decodes, then
 * checks, then applies, and only the last step writes to the live trees. While applying, a filter
 * handles SOURCE nodes itself and gives their changed position and size to the transition manager.
 */
#include "snapshots/manager/SnapshotManager.h"

#include "common/contracts/Contracts.h"
#include "common/helpers/Helpers.h"
#include "common/log/Log.h"
#include "model/io/BoundedTreeReader.h"
#include "model/io/RequiredCollections.h"
#include "model/upgrade/ApplyTree.h"
#include "model/vocabulary/Vocabulary.h"
#include "snapshots/file/SnapshotDocument.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace selvane
{

namespace
{

using namespace snapshots;

// A property listed here must hold a number: its values pass through the float conversions below,
// and a stored text would be refused and the live value kept.
bool isGlidingProperty(const juce::Identifier& property)
{
    return property == ids::SOURCE::x || property == ids::SOURCE::y || property == ids::SOURCE::z ||
           property == ids::SOURCE::size;
}

/** A stored number as a float; nothing for a value that is no number or does not fit. */
std::optional<float> storedNumberAsFloat(const juce::var& value)
{
    // Nothing is converted from text: a stored "1.5" is refused, as is a bool.
    if (!(value.isDouble() || value.isInt() || value.isInt64()))
        return std::nullopt;
    const auto number = static_cast<double>(value);
    // The range is tested before the cast because casting a double beyond the float range is
    // undefined. 1e39 is refused, as the largest float is about 3.4e38.
    if (!std::isfinite(number) || std::abs(number) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(number);
}

/** The live value a glide starts from: as a float, 0 when it is no number (as an absent
    property reads), brought within the float range. */
float liveValueAsFloat(const juce::var& value)
{
    if (!(value.isDouble() || value.isInt() || value.isInt64()))
        return 0.0f;
    const auto number = static_cast<double>(value);
    if (!std::isfinite(number))
        return 0.0f;
    // A glide needs some start, so a live value out of range is clamped where a stored one would
    // be refused: 1e39 starts at about 3.4e38.
    const auto most = static_cast<double>(std::numeric_limits<float>::max());
    return static_cast<float>(std::clamp(number, -most, most));
}

/** The tree in snapshot data, read within its bounds; an invalid tree, with `fault` set, for
    damaged data, data with bytes after the tree, or numbers that are not finite. */
juce::ValueTree readSnapshotData(const juce::MemoryOutputStream& data, juce::String& fault)
{
    // The second and third tests concern a tree that was read whole, yet it is still dropped: a
    // tree of 100 bytes in data of 104 gives "4 bytes follow the tree".
    vt::io::BoundedTreeReader reader(data.getData(), data.getDataSize());
    auto tree = reader.readTree();
    if (!tree.has_value())
        fault = reader.getError();
    else if (reader.getRemaining() > 0)
        fault = juce::String(static_cast<juce::int64>(reader.getRemaining())) + " bytes follow the tree";
    else if (reader.getDroppedNonFiniteNumbers() > 0)
        fault = juce::String(reader.getDroppedNonFiniteNumbers()) + " numbers that are not finite";
    else
        return *tree;
    return {};
}

// Gives the form used in path texts, such as "INDEXED_COLLECTION#INPUT_CHANNELS", so that both
// halves of a mismatch message can be compared by eye.
juce::String describeNode(const juce::ValueTree& node)
{
    auto text = node.getType().toString();
    if (node.hasProperty(ids::_special::id))
        text << "#" << node[ids::_special::id].toString();
    return text;
}

/** The message of the first fault of one stored entry against the manager's entry, if any. */
std::optional<std::string> findEntryFault(std::size_t i, const juce::ValueTree& stored,
                                          const SnapshotManager::Entry& entry)
{
    // Exactly one child is required because getChild(0) is used without a further test, both below
    // and in applySnapshot.
    if (!stored.hasProperty(snapshotTree::type) || stored.getNumChildren() != 1)
        return fmt::format("Snapshot entry {} is malformed: missing 'type' or has {} children", i,
                           stored.getNumChildren());

    // Paths are compared as text, and capture writes the same toString() form. Changing the path
    // or the order of registered entries therefore makes snapshots stored before be refused.
    const auto expectedPath = entry.path.toString();
    const auto storedPath = stored[snapshotTree::path].toString();
    if (storedPath != expectedPath)
        return fmt::format("Snapshot path mismatch at index {}: expected '{}', got '{}'", i, expectedPath,
                           storedPath);

    juce::ValueTree live;
    if (!entry.path.resolve(entry.root->getValueTree(), live))
        return fmt::format("Failed to resolve path '{}' for subtree index {}", expectedPath, i);

    const auto liveType = live.getType().toString();
    const auto storedType = stored[snapshotTree::type].toString();
    if (liveType != storedType)
        return fmt::format("Snapshot entry type mismatch at index {}: expected {}, got {}", i, liveType,
                           storedType);

    // The data's own type and id must be those of the place it is laid onto: applyTree copies
    // the data's properties onto the live node, its collection "id" included.
    const auto data = stored.getChild(0);
    // The data is the node named by the last element, so only that one is compared: for "/VENUE"
    // the data must be a VENUE node. A path without elements has nothing to compare.
    const auto& elements = entry.path.getElements();
    if (!elements.isEmpty() && !vt::treeMatchesPathElement(data, elements[elements.size() - 1]))
        return fmt::format("Snapshot data mismatch at index {}: expected {}, got {}", i,
                           elements[elements.size() - 1], describeNode(data));

    // The owner's check comes after the path and type tests and can rely on them. It sees the data
    // as stored, before any fit.
    if (entry.check)
        if (const auto why = entry.check(live, data))
            return fmt::format("Snapshot entry {} refused: {}", i, *why);

    // applyTree appends stored items whole: one without the collections its reader looks up
    // would end the program at the first read of it.
    if (const auto missing = vt::io::findMissingCollection(data))
        return fmt::format("Snapshot entry {} refused: {}", i, *missing);

    return std::nullopt;
}

} // namespace

SnapshotManager::SnapshotManager(const juce::String& nameToUse)
    : SnapshotManager(nameToUse, [] { return juce::Time::getCurrentTime(); })
{
}

// clang-format off
SnapshotManager::SnapshotManager(const juce::String& nameToUse, ValueTreeTransitionManager::Clock clock)
    : name(nameToUse)
    , transitions(std::move(clock))
{
    Expects (Helpers::isValidFileName (name));
}
// clang-format on

void SnapshotManager::addEntry(const vt::ReaderBase& root, const juce::String& path,
                               const juce::StringArray& excluded, EntryCheck check, EntryFit fit)
{
    // The entry gets a reader of its own over the same tree, so it does not depend on how long the
    // caller's reader lives.
    Entry entry{std::make_shared<vt::ReaderBase>(root.getValueTree()),
                vt::ValueTreePath(path),
                {},
                std::move(check),
                std::move(fit)};
    for (const auto& text : excluded)
        entry.excluded.emplace_back(text);
    entries.push_back(std::move(entry));
}

void SnapshotManager::addReaderEntry(const vt::ReaderBase& root, const juce::String& path,
                                     const juce::StringArray& excluded)
{
    // No check or fit is passed, so the data of such an entry is applied as stored.
    addEntry(root, path, excluded);
}

juce::ValueTree SnapshotManager::createSnapshotTree() const
{
    juce::ValueTree snapshot(snapshotTree::snapshot);
    snapshot.setProperty(snapshotTree::name, name, nullptr);

    for (const auto& entry : entries)
    {
        juce::ValueTree node;
        // A skipped entry makes the snapshot shorter than the entry list, and checkSnapshot
        // refuses it later: with two entries of which one did not resolve, the message is "1 vs
        // 2".
        if (!entry.path.resolve(entry.root->getValueTree(), node))
            continue;

        auto copy = vt::copyTreeExcluding(node, entry.excluded);
        juce::ValueTree stored(snapshotTree::entry);
        stored.setProperty(snapshotTree::type, node.getType().toString(), nullptr);
        stored.setProperty(snapshotTree::path, entry.path.toString(), nullptr);
        if (copy.hasProperty(ids::_special::treeVersion))
            stored.setProperty(ids::_special::treeVersion, copy[ids::_special::treeVersion], nullptr);
        stored.appendChild(copy, nullptr);
        snapshot.appendChild(stored, nullptr);
    }

    // The whole snapshot takes its version from the first stored entry alone; if that one has
    // none, the snapshot gets none, whatever later entries carry.
    if (snapshot.getNumChildren() > 0 && !snapshot.hasProperty(ids::_special::treeVersion) &&
        snapshot.getChild(0).hasProperty(ids::_special::treeVersion))
        snapshot.setProperty(ids::_special::treeVersion, snapshot.getChild(0)[ids::_special::treeVersion],
                             nullptr);
    return snapshot;
}

std::unique_ptr<juce::XmlElement> SnapshotManager::createXml() const
{
    juce::MemoryOutputStream binary;
    // The tree is written as bytes, which XML text cannot carry as they are, hence the Base64 step
    // below. decodeXml undoes the steps in reverse order.
    createSnapshotTree().writeToStream(binary);

    // No transition time is set here. A document recalled without one, by the caller or in the
    // attribute, takes 0 s.
    auto xml = std::make_unique<juce::XmlElement>(document::rootTag);
    xml->setAttribute(document::type, document::typeText);
    xml->setAttribute(document::version, document::versionNumber);
    xml->setAttribute(document::name, name);
    xml->createNewChildElement(document::dataTag)
        ->addTextElement(juce::Base64::toBase64(binary.getData(), binary.getDataSize()));
    return xml;
}

bool SnapshotManager::loadXml(const juce::XmlElement& document, std::optional<double> transitionTime)
{
    juce::StringArray faults;
    const auto snapshot = decodeXml(document, faults);
    for (const auto& fault : faults)
        LOG_ERROR("{}", fault);
    // A document that cannot be decoded ends here without a call to the listeners; they hear only
    // of snapshots that reach applySnapshot.
    if (!snapshot.isValid())
        return false;

    // A given time wins even when it is 0: with 5 s in the document, passing 0 recalls at 0 s, and
    // passing nothing takes the 5 s.
    auto seconds = transitionTime.has_value() ? *transitionTime
                                              : document.getDoubleAttribute(document::transitionTime_s, 0.0);
    if (!std::isfinite(seconds))
    {
        LOG_ERROR("Snapshot transition time {} is not a finite number; taken as 0 s", seconds);
        seconds = 0.0;
    }
    return applySnapshot(snapshot, seconds);
}

juce::ValueTree SnapshotManager::decodeXml(const juce::XmlElement& document, juce::StringArray& faults) const
{
    // Tag names are compared exactly: JUCE's own tag tests ignore case.
    if (document.getTagName() != document::rootTag)
    {
        faults.add("Invalid snapshot XML root.");
        return {};
    }

    // The first matching child is taken and later ones are ignored. The null left by the loop
    // marks that none was found.
    const juce::XmlElement* data = nullptr;
    for (const auto* child : document.getChildIterator())
        if (child->getTagName() == document::dataTag)
        {
            data = child;
            break;
        }
    if (data == nullptr)
    {
        faults.add("No <data> element in snapshot XML.");
        return {};
    }

    juce::MemoryOutputStream decoded;
    // The text is trimmed because the decoder fails on characters outside the Base64 alphabet,
    // such as line breaks around the text in a formatted document.
    if (!juce::Base64::convertFromBase64(decoded, data->getAllSubText().trim()))
    {
        faults.add("Failed to decode base64 snapshot data in XML.");
        return {};
    }

    juce::String fault;
    const auto snapshot = readSnapshotData(decoded, fault);
    if (fault.isNotEmpty())
        faults.add("Snapshot data refused: " + fault);
    // Refused data comes back as an invalid tree and fails here too, so it adds two lines to
    // `faults`: the reason and this general one.
    if (!snapshot.isValid() || snapshot.getType() != snapshotTree::snapshot)
    {
        faults.add("Invalid snapshot root element in XML.");
        return {};
    }
    return snapshot;
}

std::optional<juce::String> SnapshotManager::checkSnapshot(const juce::ValueTree& snapshot) const
{
    // Only the presence of the name is tested. Its text is passed to the listeners and is not
    // compared with the manager's own name.
    if (!snapshot.hasProperty(snapshotTree::name))
        return juce::String("Snapshot is missing 'name' property.");

    // Equal counts make getChild(i) valid for every entry, in the loop below and in applySnapshot.
    if (snapshot.getNumChildren() != static_cast<int>(entries.size()))
        return juce::String(fmt::format("Snapshot entry count mismatch: {} vs {}", snapshot.getNumChildren(),
                                        entries.size()));

    for (std::size_t i = 0; i < entries.size(); ++i)
        if (const auto fault = findEntryFault(i, snapshot.getChild(static_cast<int>(i)), entries[i]))
            return juce::String(*fault);
    return std::nullopt;
}

bool SnapshotManager::applySnapshotTree(juce::ValueTree snapshot, double transitionTime)
{
    // loadXml has already replaced such a time and logged it; callers that come in here get the
    // same 0 s without a message.
    if (!std::isfinite(transitionTime))
        transitionTime = 0.0;
    return applySnapshot(std::move(snapshot), transitionTime);
}

bool SnapshotManager::applySnapshot(juce::ValueTree snapshot, double transitionTime)
{
    // The name is read before the check because a refusal is announced under it; a snapshot
    // without one is announced with an empty text.
    const auto snapshotName = snapshot[snapshotTree::name].toString();
    if (const auto fault = checkSnapshot(snapshot))
        return refuse(*fault, snapshotName, snapshot);

    // The filter returns false for a SOURCE, whose properties it has dealt with itself, and true
    // for other nodes, which are left to applyTree.
    const vt::ApplyTreeFilter filter =
        [this, transitionTime](const juce::ValueTree& source, juce::ValueTree& target)
    { return applyRecalledSource(source, target, transitionTime); };

    bool ok = true;
    // A failed entry does not stop the loop: later entries are still applied, and `ok` stays false
    // once one has failed.
    for (std::size_t j = 0; j < entries.size(); ++j)
    {
        const auto& entry = entries[j];
        auto data = snapshot.getChild(static_cast<int>(j)).getChild(0);

        // An earlier entry may have changed the trees this one resolves in.
        juce::ValueTree target;
        bool entryOk = entry.path.resolve(entry.root->getValueTree(), target);
        if (!entryOk)
            LOG_ERROR("Failed to resolve path '{}' for subtree index {}", entry.path.toString(), j);
        else
            try
            {
                // The fit runs inside the try, so an exception from it counts as a failure of this
                // entry only. It replaces `data`, so entryApplied receives the fitted data, while
                // snapshotApplied receives the snapshot as it was passed in.
                if (entry.fit)
                    data = entry.fit(std::as_const(target), std::as_const(data));
                vt::applyTree(target, data, filter);
            }
            catch (...)
            {
                LOG_ERROR("Failed to apply snapshot data at index {}: Unknown error", j);
                entryOk = false;
            }

        ok = ok && entryOk;
        notifyEntryApplied(entry, data, entryOk);
    }

    notifySnapshotApplied(snapshotName, snapshot, ok);
    return ok;
}

bool SnapshotManager::applyRecalledSource(const juce::ValueTree& source, juce::ValueTree& target,
                                          double transitionTime)
{
    if (source.getType() != vt::types::SOURCE)
        return true;

    // With x 1 and y 2 live and x 4 and y 2 stored, the loop yields one glide, x from 1 to 4; y is
    // equal and is skipped.
    std::vector<ValueTreeTransitionManager::PropertyGlide> glides;
    // The loop runs over the stored properties, so a live property that the snapshot lacks is not
    // touched here.
    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto property = source.getPropertyName(i);
        const auto& value = source.getProperty(property);
        if (!isGlidingProperty(property))
        {
            target.setProperty(property, value, nullptr);
            continue;
        }

        const auto& current = target.getProperty(property);
        if (current == value)
            continue;
        const auto to = storedNumberAsFloat(value);
        // Only this property is given up. The source's other properties are still recalled, and
        // the entry still counts as applied.
        if (!to.has_value())
        {
            LOG_ERROR("Snapshot '{}': {} of source {} is no number within range; kept at {}", name,
                      property.toString(), source[ids::_special::uuid].toString(), current.toString());
            continue;
        }
        glides.push_back({property, liveValueAsFloat(current), *to});
    }

    const auto key = source[ids::_special::uuid].toString();
    if (key.isEmpty())
    {
        // Transitions are keyed by uuid, so sources without one would replace each other's
        // transition and lose their values: they take theirs at once.
        for (const auto& glide : glides)
            target.setProperty(glide.property, static_cast<double>(glide.to), nullptr);
        return false;
    }

    // Started even with no glides: transitions are keyed by uuid, so this replaces one still
    // running from an earlier recall, which would go on moving the source. The start time is read
    // from the transition manager's own clock, the one its progress runs on. At 0 s, too, the
    // values are left to that manager.
    transitions.startTransition(key, {target, transitions.now(), transitionTime, std::move(glides)});
    return false;
}

void SnapshotManager::addListener(Listener* listener)
{
    // Null and repeated registrations are ignored, so each listener is called once per event. The
    // pointers are not owned: a listener must be removed before it is destroyed.
    if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void SnapshotManager::removeListener(Listener* listener)
{
    std::erase(listeners, listener);
}

void SnapshotManager::notifyEntryApplied(const Entry& entry, juce::ValueTree data, bool ok)
{
    // A listener may remove itself or another one while it is called.
    const auto toCall = listeners;
    // The loop runs over the copy and asks the real list before each call, so a listener removed
    // meanwhile is skipped, and one added meanwhile is first called at the next event.
    for (auto* listener : toCall)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->entryApplied(*entry.root, entry.path.toString(), data, ok);
}

void SnapshotManager::notifySnapshotApplied(const juce::String& snapshotName, juce::ValueTree snapshot,
                                            bool ok)
{
    // The list is copied afresh, so a listener added during this recall's entryApplied calls is
    // already told of the result.
    const auto toCall = listeners;
    for (auto* listener : toCall)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->snapshotApplied(snapshotName, snapshot, ok);
}

// Returns false so that a caller can log, announce and fail in one statement. Listeners then get
// snapshotApplied with false and no entryApplied before it, as nothing was laid on.
bool SnapshotManager::refuse(const juce::String& message, const juce::String& snapshotName,
                             juce::ValueTree snapshot)
{
    LOG_ERROR("{}", message);
    notifySnapshotApplied(snapshotName, snapshot, false);
    return false;
}

} // namespace selvane
