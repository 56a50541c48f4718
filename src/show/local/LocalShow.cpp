#include "show/local/LocalShow.h"

#include "common/contracts/GslAssertLogger.h"
#include "common/helpers/Helpers.h"
#include "common/log/Log.h"
#include "model/Counting.h"
#include "model/show/ChannelCount.h"
#include "model/vocabulary/Vocabulary.h"
#include "snapshots/file/SnapshotDocument.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace selvane
{

const juce::String LocalShow::fileExtension{".orvikshow"};
const juce::String LocalShow::snapshotFolderName{"snapshots"};
const juce::String LocalShow::sessionSnapshotName{"session_snapshot"};
const juce::String LocalShow::successReply{R"({"status" : "success"})"};
const juce::String LocalShow::errorReply{R"({"status" : "error"})"};

namespace
{

/** The names under which the show's trees are dumped when a contract fails. */
const std::array<const char*, 5> registeredTreeNames{"Show", "Channels", "Venue", "Immersive", "OSC"};

const juce::String sessionTag{"snapshotFile"};
const juce::String sessionFailure{"Failed to load session snapshot from provided XML element"};

/** The stored channel collection of the id, or an invalid tree. */
juce::ValueTree findStoredChannels(const juce::ValueTree& channels, const juce::String& id)
{
    for (const auto& child : channels)
        if (child.getType() == vt::types::_special::INDEXED_COLLECTION &&
            child[ids::_special::id].toString() == id)
            return child;
    return {};
}

/** A stored /CHANNELS must hold as many channels, each of the right type, as the show counts:
    laid on, it sets the length of the live channel lists, and the SHOW counts are the ones the
    rest of the program follows. */
std::optional<juce::String> findChannelCountFault(const juce::ValueTree& stored, int inputs, int outputs)
{
    struct Expected
    {
        const juce::String* id;
        const juce::Identifier* itemType;
        int count;
        const char* what;
    };
    for (const auto& expected :
         {Expected{&vt::collections::INPUT_CHANNELS, &vt::types::INPUT_CHANNEL, inputs, "input"},
          Expected{&vt::collections::OUTPUT_CHANNELS, &vt::types::OUTPUT_CHANNEL, outputs, "output"}})
    {
        const auto collection = findStoredChannels(stored, *expected.id);
        if (!collection.isValid())
            return juce::String("it holds no ") + expected.what + " channel collection";
        if (collection.getNumChildren() != expected.count)
            return "it holds " + juce::String(collection.getNumChildren()) + " " + expected.what +
                   " channels where the show has " + juce::String(expected.count);
        for (const auto& channel : collection)
            if (channel.getType() != *expected.itemType)
                return juce::String("its ") + expected.what + " channels include a " +
                       channel.getType().toString();
    }
    return std::nullopt;
}

/** A show file's channel count: the text read as JUCE reads an integer (text without digits
    gives 0), refused outside 0 to 512. */
std::optional<int> readCount(const juce::XmlElement& root, const juce::Identifier& property, int current,
                             juce::String& fault)
{
    if (!root.hasAttribute(property.toString()))
        return current;
    const auto text = root.getStringAttribute(property.toString());
    const auto count = counting::toIntSaturated(juce::var(text));
    if (const auto checked = Count<vt::maxChannelCount>::tryFrom(static_cast<long long>(count)))
        return checked->get();
    fault = "Invalid show file: \"" + property.toString() + "\" is \"" + text.substring(0, 40) +
            "\", not a channel count from 0 to " + juce::String(vt::maxChannelCount);
    return std::nullopt;
}

/** A regular file that may be read (a pipe or a device could block or never end). */
bool isRegularFile(const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file(file.getFullPathName().toStdString(), error);
}

/** The copy of `item` inside `target`, or nothing, with a WARNING and the item in `leftOut`,
    when its name would lead outside `target` (a name beginning with "~" is a home folder's to
    JUCE): such an item is left out, never written elsewhere. */
std::optional<juce::File> copyTarget(const juce::File& item, const juce::File& target,
                                     juce::StringArray& leftOut)
{
    if (auto copy = Helpers::joinToFolder(target, item.getFileName()))
        return copy;
    LOG_WARNING("Snapshot folder: {} is not copied: its name \"{}\" would lead outside {}",
                item.getFullPathName(), item.getFileName(), target.getFullPathName());
    leftOut.add(item.getFullPathName());
    return std::nullopt;
}

/** Copies the folder `from` into `to` (created when missing; files of the same name replaced,
    other files kept) and checks every copied file against its original. Links to folders are
    not followed and files that are no regular files are left out, each with a WARNING, and so
    are files and folders whose names would lead outside their new folder (listed in
    `leftOut`). */
bool copyFolderChecked(const juce::File& from, const juce::File& to, juce::String& fault,
                       juce::StringArray& leftOut)
{
    std::vector<std::pair<juce::File, juce::File>> toCopy{{from, to}};
    while (!toCopy.empty())
    {
        const auto [source, target] = toCopy.back();
        toCopy.pop_back();

        if (const auto made = target.createDirectory(); made.failed())
        {
            fault = "cannot create " + target.getFullPathName() + ": " + made.getErrorMessage();
            return false;
        }

        for (const auto& file :
             source.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        {
            if (!isRegularFile(file))
            {
                LOG_WARNING("Snapshot folder: {} is no regular file and is not copied",
                            file.getFullPathName());
                continue;
            }
            const auto joined = copyTarget(file, target, leftOut);
            if (!joined.has_value())
                continue;
            const auto& copy = *joined;
            if (copy.existsAsFile() && copy.hasIdenticalContentTo(file))
                continue;
            if (!file.copyFileTo(copy) || !copy.hasIdenticalContentTo(file))
            {
                fault = "cannot copy " + file.getFullPathName() + " to " + copy.getFullPathName();
                return false;
            }
        }

        for (const auto& folder :
             source.findChildFiles(juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no))
        {
            if (folder.isSymbolicLink())
            {
                LOG_WARNING("Snapshot folder: {} is a link and is not copied", folder.getFullPathName());
                continue;
            }
            if (const auto copy = copyTarget(folder, target, leftOut))
                toCopy.emplace_back(folder, *copy);
        }
    }
    return true;
}

} // namespace

LocalShow::LocalShow(ShowType type, const juce::File& file, std::shared_ptr<const juce::XmlElement> document)
    : Show(type)
    , showFile(file)
    , watchedTrees{getShowReader().getValueTree(), getChannelsReader().getValueTree(),
                   getVenueReader().getValueTree(), getImmersiveReader().getValueTree(),
                   getOscReader().getValueTree()}
    , oscManager(getOscReader(), getChannelsReader(), getImmersiveReader(), getVenueReader(), snapshotHub)
    , watcher(getSnapshotsListReader())
    , snapshotHub(watcher, getSnapshotsListReader())
{
    auto& registry = GslAssertLogger::instance();
    for (std::size_t i = 0; i < registeredTreeNames.size(); ++i)
        registry.registerTree(registeredTreeNames[i], watchedTrees[i]);

    snapshotHub.createManagers(getChannelsReader(), getImmersiveReader(), getVenueReader());

    for (auto& tree : watchedTrees)
        tree.addListener(this);

    if (hasFile())
    {
        if (document == nullptr)
            loadFromFile();
        else
            loadDocument(*document);
        watcher.setDirectory(showFile.getSiblingFile(snapshotFolderName));
    }
    else
    {
        watcher.setDirectory({});
    }

    channelCountUpkeep.emplace(
        getShowReader(), getChannelsReader(), getImmersiveReader(), getVenueReader(),
        [this](int inputs, int outputs)
        { listeners.call([&](Listener& listener) { listener.channelCountsChanged(inputs, outputs); }); });
}

LocalShow::~LocalShow()
{
    channelCountUpkeep.reset();
    for (auto it = watchedTrees.rbegin(); it != watchedTrees.rend(); ++it)
        it->removeListener(this);

    auto& registry = GslAssertLogger::instance();
    for (const auto* name : registeredTreeNames)
        registry.unregisterTree(name);
}

juce::String LocalShow::getRootTagName()
{
    return "SelvaneOrvikShow";
}

// Show ---------------------------------------------------------------------------------------

void LocalShow::save(SaveCallback onDone)
{
    const auto result = hasFile() ? saveAs(juce::File()) : SaveAsResult{};
    if (onDone)
        onDone(result.toSaveResult());
}

void LocalShow::forEachSnapshotSection(SectionFunction fn) const
{
    getSnapshotsListReader().forEachSection(std::move(fn));
}

void LocalShow::loadSnapshot(const juce::String& section, const juce::String& name,
                             std::optional<double> transitionTime, ReplyCallback onDone)
{
    const auto loaded = snapshotHub.applyLocalSnapshot(section, name, transitionTime);
    if (onDone)
        onDone(loaded ? successReply : errorReply);
}

void LocalShow::saveSnapshot(const juce::String& section, const juce::String& name, ReplyCallback onDone)
{
    auto document = snapshotHub.createSnapshotXml(section);
    const auto saved = document != nullptr && snapshotHub.saveSnapshotXml(section, name, *document);
    if (onDone)
        onDone(saved ? successReply : errorReply);
}

void LocalShow::deleteSnapshot(const juce::String& section, const juce::String& name, ReplyCallback onDone)
{
    const auto deleted = snapshotHub.deleteSnapshotFile(section, name);
    if (onDone)
        onDone(deleted ? successReply : errorReply);
}

// Show file ----------------------------------------------------------------------------------

std::unique_ptr<SnapshotManager> LocalShow::createSessionSnapshotManager() const
{
    return createSessionSnapshotManager(
        getChannelsReader(), getVenueReader(), getImmersiveReader(), getOscReader(),
        [show = getShowReader()] {
            return ChannelCounts{show.getNumInputChannels(), show.getNumOutputChannels()};
        });
}

std::unique_ptr<SnapshotManager>
LocalShow::createSessionSnapshotManager(const vt::ChannelsReader& channels, const vt::VenueReader& venue,
                                        const vt::ImmersiveReader& immersive, const vt::OscReader& osc,
                                        std::function<ChannelCounts()> expectedCounts)
{
    auto manager = std::make_unique<SnapshotManager>(sessionSnapshotName);
    manager->addEntry(
        channels, "/CHANNELS", {},
        [expected = std::move(expectedCounts)](const juce::ValueTree&, const juce::ValueTree& stored)
        {
            const auto counts = expected();
            return findChannelCountFault(stored, counts.inputs, counts.outputs);
        });
    manager->addEntry(venue, "/VENUE");
    manager->addEntry(immersive, "/IMMERSIVE");
    manager->addEntry(osc, "/OSC");
    return manager;
}

std::unique_ptr<juce::XmlElement> LocalShow::createShowXml() const
{
    auto xml = getShowReader().getValueTree().createXml();
    xml->setTagName(getRootTagName());
    xml->removeAttribute(ids::SHOW::isDirty);
    xml->addChildElement(createSessionSnapshotManager()->createXml().release());
    return xml;
}

std::unique_ptr<juce::XmlElement> LocalShow::readShowDocument(const juce::File& file, juce::String& fault)
{
    return snapshots::readXmlFile(file, false, fault);
}

std::optional<juce::String> LocalShow::findShowDocumentFault(const juce::XmlElement& root)
{
    // The trees of a new show: the session snapshot is checked against the show it would open.
    const vt::ShowReader show;
    const vt::ChannelsReader channels{vt::createDefaultChannelsTree(0, 0)};
    const vt::VenueReader venue;
    const vt::ImmersiveReader immersive;
    const vt::OscReader osc;
    CheckedDocument checked;
    return checkShowDocument(root, show, channels, venue, immersive, osc, checked);
}

std::optional<juce::String> LocalShow::checkShowDocument(const juce::XmlElement& root,
                                                         const vt::ShowReader& show,
                                                         const vt::ChannelsReader& channels,
                                                         const vt::VenueReader& venue,
                                                         const vt::ImmersiveReader& immersive,
                                                         const vt::OscReader& osc, CheckedDocument& checked)
{
    // The root tag's letter case is not examined, as JUCE's tag test does not.
    if (!root.hasTagName(getRootTagName()))
        return juce::String("Invalid show file: missing correct root tag");

    juce::String fault;
    const auto inputs = readCount(root, ids::SHOW::numInputChannels, show.getNumInputChannels(), fault);
    if (!inputs.has_value())
        return fault;
    const auto outputs = readCount(root, ids::SHOW::numOutputChannels, show.getNumOutputChannels(), fault);
    if (!outputs.has_value())
        return fault;

    // Only these three attributes are taken; "treeVersion" and anything else is ignored.
    checked.showProperties = juce::ValueTree(vt::types::SHOW);
    for (const auto* property :
         {&ids::SHOW::name, &ids::SHOW::numInputChannels, &ids::SHOW::numOutputChannels})
        if (root.hasAttribute(property->toString()))
            checked.showProperties.setProperty(*property, root.getStringAttribute(property->toString()),
                                               nullptr);

    const juce::XmlElement* session = nullptr;
    for (const auto* child : root.getChildIterator())
        if (child->hasTagName(sessionTag))
        {
            session = child;
            break;
        }
    if (session == nullptr)
        return std::nullopt;

    const ChannelCounts counts{*inputs, *outputs};
    const auto manager =
        createSessionSnapshotManager(channels, venue, immersive, osc, [counts] { return counts; });
    juce::StringArray faults;
    checked.sessionSnapshot = manager->decodeXml(*session, faults);
    if (!checked.sessionSnapshot.isValid())
        return sessionFailure + ": " + faults.joinIntoString(" ");
    if (const auto snapshotFault = manager->checkSnapshot(checked.sessionSnapshot))
        return sessionFailure + ": " + *snapshotFault;
    return std::nullopt;
}

bool LocalShow::loadSession(const juce::XmlElement& root)
{
    CheckedDocument checked;
    if (const auto fault = checkShowDocument(root, getShowReader(), getChannelsReader(), getVenueReader(),
                                             getImmersiveReader(), getOscReader(), checked))
    {
        LOG_ERROR("{}", *fault);
        return false;
    }

    // The counts first: with the upkeep installed they bring the channel lists and their
    // followers in line, and the session snapshot's /CHANNELS is checked against them.
    auto show = getShowReader();
    show.copyPropertiesFrom(checked.showProperties);

    if (checked.sessionSnapshot.isValid())
    {
        const auto manager = createSessionSnapshotManager();
        if (!manager->applySnapshotTree(checked.sessionSnapshot, 0.0))
            LOG_ERROR("{}", sessionFailure);
        // Sources that were there already glide on the manager's timer: at 0 s one tick sets
        // their end values, which must happen before the manager goes.
        manager->getTransitions().timerCallback();
    }

    // A file without a session snapshot still sets the channel counts.
    getChannelsReader().setNumChannels(show.getNumInputChannels(), show.getNumOutputChannels());

    clearDirtyFlag();
    return true;
}

bool LocalShow::loadFromFile()
{
    if (!hasFile() || !showFile.existsAsFile())
        return false;

    juce::String fault;
    const auto document = readShowDocument(showFile, fault);
    if (document == nullptr)
    {
        LOG_ERROR("Show file {} cannot be loaded: {}", showFile.getFullPathName(), fault);
        return false;
    }
    return loadDocument(*document);
}

bool LocalShow::loadDocument(const juce::XmlElement& document)
{
    if (!loadSession(document))
    {
        LOG_ERROR("Show file {} refused; the show is left as it was", showFile.getFullPathName());
        return false;
    }
    return true;
}

SaveResult LocalShow::SaveAsResult::toSaveResult() const
{
    if (!saved)
        return SaveResult::failure;
    return leftOut.isEmpty() ? SaveResult::success : SaveResult::savedWithoutSomeSnapshots;
}

LocalShow::SaveAsResult LocalShow::saveAs(const juce::File& file)
{
    const auto target = file == juce::File() ? showFile : file;
    if (target == juce::File())
        return {};
    const auto isMove = target != showFile;

    auto show = getShowReader();
    if (isMove && show.getName().isEmpty())
        show.setName(target.getFileNameWithoutExtension(), nullptr);

    // The file is staged beside its target and replaces it only once the snapshots have
    // followed: a failed save neither writes nor changes a show file.
    const auto writeFailed = [&]
    {
        LOG_ERROR("Failed to write show file {}", target.getFullPathName());
        return SaveAsResult{};
    };
    if (target.isDirectory())
        return writeFailed();
    juce::TemporaryFile staged(target, target.getSiblingFile(".saving-" + juce::Uuid().toString() + ".tmp"));
    if (!snapshots::writeXmlFile(*createShowXml(), staged.getFile()))
        return writeFailed();

    SaveAsResult result;
    const auto snapshotFolder = target.getSiblingFile(snapshotFolderName);
    if (isMove && !copySnapshotFolder(watcher.getDirectory(), snapshotFolder, result.leftOut))
        return {};
    if (!staged.overwriteTargetFileWithTemporary())
        return writeFailed();

    if (isMove)
    {
        showFile = target;
        watcher.setDirectory(snapshotFolder);
    }

    clearDirtyFlag();
    if (!result.leftOut.isEmpty())
        LOG_WARNING("Show saved to {} without {} snapshot files or folders whose names would lead outside "
                    "its snapshot folder",
                    target.getFullPathName(), result.leftOut.size());
    result.saved = true;
    return result;
}

bool LocalShow::copySnapshotFolder(const juce::File& from, const juce::File& to, juce::StringArray& leftOut)
{
    // The same folder (another show file beside this one): nothing to copy. A folder that is
    // gone holds nothing to keep.
    if (from == to || from == juce::File() || !from.isDirectory())
        return true;

    juce::String fault;
    if (to.isAChildOf(from) || from.isAChildOf(to))
        fault = "one folder lies inside the other";
    else if (copyFolderChecked(from, to, fault, leftOut))
        return true;

    LOG_ERROR("Failed to copy the snapshot folder {} to {} ({}); the show keeps its snapshots where they are",
              from.getFullPathName(), to.getFullPathName(), fault);
    return false;
}

// Dirty flag and channel counts ----------------------------------------------------------------

void LocalShow::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == ids::SHOW::isDirty && tree == watchedTrees[0])
        return;
    markDirty();
}

void LocalShow::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&)
{
    markDirty();
}

void LocalShow::valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int)
{
    markDirty();
}

void LocalShow::markDirty()
{
    getShowReader().setIsDirty(true, nullptr);
}

} // namespace selvane
