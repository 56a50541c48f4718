/*
 * Serves named snapshots by passing each request to the manager of its section, all held in one
 * map. createManagers has to run first: until then the map is empty, and applying, creating,
 * saving and deleting fail for every section. A local recall goes from the name to a file, to
 * parsed XML, to the section's manager, and records the name last, so a failed recall leaves the
 * recorded name alone. Saving and deleting go through the same name and section tests before they
 * touch a file.
 */
#include "snapshots/hub/SnapshotHub.h"

#include "common/helpers/Helpers.h"
#include "common/log/Log.h"
#include "snapshots/file/SnapshotDocument.h"

#include <algorithm>
#include <cstdlib>

namespace selvane
{

namespace
{

const juce::String fileExtension{".xml"};

/** A channel snapshot of another channel count is recalled by position onto the channels both
    have. Applying a collection of another size would add or remove channels behind the show's
    channel counts, so the stored channels beyond the show's are cut off, and the show's channels
    beyond the snapshot's are laid onto themselves (they stay as they are). */
SnapshotManager::EntryFit byChannelPosition(const juce::String& direction)
{
    // The direction is captured by value because the lambda is stored in a manager's entry and
    // runs on later recalls, after this call has returned.
    return [direction](const juce::ValueTree& live, const juce::ValueTree& stored)
    {
        const auto liveCount = live.getNumChildren();
        const auto storedCount = stored.getNumChildren();
        if (storedCount == liveCount)
            return stored;

        // A ValueTree is a handle to shared data, so trimming `stored` itself would change the
        // snapshot that listeners are given afterwards.
        auto fitted = stored.createCopy();
        // Cutting from the end keeps the positions of the rest: 64 stored on 48 live removes the
        // children 63 down to 48.
        while (fitted.getNumChildren() > liveCount)
            fitted.removeChild(fitted.getNumChildren() - 1, nullptr);
        // With 32 stored and 48 live, copies of the live children 32 to 47 are appended. They must
        // be copies: a node has one parent, and appending the live one would take it out of the
        // show.
        for (int i = storedCount; i < liveCount; ++i)
            fitted.appendChild(live.getChild(i).createCopy(), nullptr);

        // Both directions share the message: 64 stored on 48 live and 48 stored on 64 live each
        // give "first 48, 16 channels left out".
        LOG_WARNING("Snapshot holds {} {} channels, the show has {}: recalled onto the first {}, {} channels "
                    "left out",
                    storedCount, direction, liveCount, std::min(storedCount, liveCount),
                    std::abs(storedCount - liveCount));
        return fitted;
    };
}

} // namespace

SnapshotHub::SnapshotHub(SnapshotDirectoryWatcher& watcherToUse, vt::SnapshotsListReader snapshotsListToUse)
    : watcher(watcherToUse)
    , snapshotsList(std::move(snapshotsListToUse))
{
}

void SnapshotHub::createManagers(const vt::ChannelsReader& channels, const vt::ImmersiveReader& immersive,
                                 const vt::VenueReader& venue)
{
    // emplace keeps the value of a key that exists, so without this a second call would leave the
    // old managers on the old trees. Pointers obtained from getManager dangle from here on.
    managers.clear();

    auto input = std::make_unique<SnapshotManager>(vt::sections::input);
    // The exclusion is relative to the captured collection and keeps each channel's solo out of
    // the snapshot. The empty braces stand for the check, so the fit is the only hook.
    input->addEntry(channels, "/CHANNELS/INDEXED_COLLECTION#INPUT_CHANNELS", {"/INPUT_CHANNEL/@solo"}, {},
                    byChannelPosition("input"));
    managers.emplace(vt::sections::input, std::move(input));

    auto output = std::make_unique<SnapshotManager>(vt::sections::output);
    output->addEntry(channels, "/CHANNELS/INDEXED_COLLECTION#OUTPUT_CHANNELS", {"/OUTPUT_CHANNEL/@solo"}, {},
                     byChannelPosition("output"));
    managers.emplace(vt::sections::output, std::move(output));

    auto venueManager = std::make_unique<SnapshotManager>(vt::sections::venue);
    venueManager->addEntry(venue, "/VENUE");
    managers.emplace(vt::sections::venue, std::move(venueManager));

    auto immersiveManager = std::make_unique<SnapshotManager>(vt::sections::immersive);
    immersiveManager->addEntry(immersive, "/IMMERSIVE/UUID_COLLECTION#SOURCES");
    managers.emplace(vt::sections::immersive, std::move(immersiveManager));
}

SnapshotManager* SnapshotHub::getManager(const juce::String& section) const
{
    const auto found = managers.find(section);
    return found != managers.end() ? found->second.get() : nullptr;
}

juce::File SnapshotHub::getSnapshotFile(const juce::String& section, const juce::String& name) const
{
    // Failure is told by the empty File. existsAsFile() is false for it, which recalling and
    // deleting rely on; saving has to test for it, as its target need not exist yet.
    if (!Helpers::isValidFileName(name))
        return {};
    const auto folder = watcher.getSectionDirectory(section);
    if (folder == juce::File())
        return {};
    // Case-sensitive: "a.XML" becomes "a.XML.xml".
    return Helpers::joinToFolder(folder, name.endsWith(fileExtension) ? name : name + fileExtension)
        .value_or(juce::File());
}

bool SnapshotHub::applyLocalSnapshot(const juce::String& section, const juce::String& name,
                                     std::optional<double> transitionTime)
{
    if (!Helpers::isValidFileName(name) || getManager(section) == nullptr)
        return false;

    const auto file = getSnapshotFile(section, name);
    if (!file.existsAsFile())
    {
        LOG_ERROR("Snapshot file does not exist: {}", file.getFullPathName());
        return false;
    }

    juce::String fault;
    const auto document = snapshots::readXmlFile(file, false, fault);
    if (document == nullptr)
    {
        LOG_ERROR("Snapshot file {} refused: {}", file.getFullPathName(), fault);
        LOG_ERROR("Invalid snapshot XML root.");
        return false;
    }

    // This is also false when only some entries could be applied; the section's last loaded name
    // then stays as it was.
    if (!applySnapshotXml(section, *document, transitionTime))
        return false;

    setLastLoaded(section, name);
    return true;
}

bool SnapshotHub::applySnapshotXml(const juce::String& section, const juce::XmlElement& document,
                                   std::optional<double> transitionTime)
{
    auto* manager = getManager(section);
    return manager != nullptr && manager->loadXml(document, transitionTime);
}

std::unique_ptr<juce::XmlElement> SnapshotHub::createSnapshotXml(const juce::String& section) const
{
    const auto* manager = getManager(section);
    return manager != nullptr ? manager->createXml() : nullptr;
}

bool SnapshotHub::saveSnapshotXml(const juce::String& section, const juce::String& name,
                                  juce::XmlElement& document)
{
    if (!Helpers::isValidFileName(name) || getManager(section) == nullptr)
        return false;

    const auto file = getSnapshotFile(section, name);
    if (file == juce::File() || file.isDirectory())
        return false;

    if (file.existsAsFile())
    {
        juce::String fault;
        // The caller's document is changed here. SnapshotManager::createXml writes no transition
        // time, so without this step a file stored with 5 s would be recalled at 0 s once saved
        // again. An unreadable old file does not stop the save.
        if (const auto stored = snapshots::readXmlFile(file, true, fault))
            document.setAttribute(snapshots::document::transitionTime_s,
                                  static_cast<double>(snapshots::storedTransitionTime(*stored)));
        else
            LOG_WARNING("Snapshot file {} cannot be read ({}); its transition time is not kept",
                        file.getFullPathName(), fault);
    }

    return snapshots::writeXmlFile(document, file);
}

bool SnapshotHub::deleteSnapshotFile(const juce::String& section, const juce::String& name)
{
    if (!Helpers::isValidFileName(name) || getManager(section) == nullptr)
        return false;

    const auto file = getSnapshotFile(section, name);
    // deleteFile() also reports success for a file that is not there, so the existence test is
    // what makes true mean a deletion.
    return file.existsAsFile() && file.deleteFile();
}

void SnapshotHub::setLastLoaded(const juce::String& section, const juce::String& name)
{
    if (section == vt::sections::input)
        snapshotsList.setLastLoadedInputSnapshot(name, nullptr);
    else if (section == vt::sections::output)
        snapshotsList.setLastLoadedOutputSnapshot(name, nullptr);
    else if (section == vt::sections::venue)
        snapshotsList.setLastLoadedVenueSnapshot(name, nullptr);
    else if (section == vt::sections::immersive)
        snapshotsList.setLastLoadedImmersiveSnapshot(name, nullptr);
}

} // namespace selvane
