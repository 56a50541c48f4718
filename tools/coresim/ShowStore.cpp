/*
 * Holds shows in memory, each with its snapshot lists and an archive, and carries out load, save,
 * store and delete on them. At most one show is loaded, remembered by id rather than by pointer
 * because the vector can move its elements. Loading, storing and deleting snapshots is refused
 * without a loaded show. Storing and deleting edit just the lists; the archive catches up on save.
 * A successful change ends in `changed`, which runs the single `onChange` callback.
 */
#include "coresim/ShowStore.h"

#include "coresim/TreeSyncTrees.h"

namespace selvane::coresim
{

namespace
{
const juce::String showFileExtension = ".orvikshow";
}

const juce::StringArray& getSnapshotSections()
{
    static const juce::StringArray sections{"input", "output", "venue", "immersive"};
    return sections;
}

ShowStore::ShowStore()
{
    const std::map<juce::String, juce::StringArray> demoSnapshots{{"input", {"Soundcheck", "Show"}},
                                                                  {"output", {"Main"}},
                                                                  {"venue", {"Default"}},
                                                                  {"immersive", {"Opening"}}};
    const std::map<juce::String, juce::StringArray> rehearsalSnapshots{{"immersive", {"Scene 1", "Scene 2"}}};
    // `addShow` returns the new id, which `load` takes at once. The counter starts at 1, so the
    // two shows become "show-1" and "show-2". No callback can be set yet, so these changes are not
    // announced.
    load(addShow(simulatedShowName, makeShowArchive(simulatedShowName, demoSnapshots)));
    addShow("Rehearsal", makeShowArchive("Rehearsal", rehearsalSnapshots));
}

const StoredShow* ShowStore::findShow(const juce::String& id) const
{
    for (const auto& show : shows)
        if (show.id == id)
            return &show;
    return nullptr;
}

const StoredShow* ShowStore::getLoadedShow() const
{
    return loadedId ? findShow(*loadedId) : nullptr;
}

StoredShow* ShowStore::loadedShow()
{
    return const_cast<StoredShow*>(getLoadedShow());
}

juce::String ShowStore::addShow(const juce::String& name, juce::MemoryBlock archive)
{
    StoredShow show;
    show.id = "show-" + juce::String(nextId++);
    show.name = name;
    // An archive that cannot be read still gives a stored show, with no snapshots. It is read here
    // because the next step moves it away.
    if (auto contents = readShowArchive(archive))
        show.snapshots = contents->snapshots;
    show.archive = std::move(archive);
    shows.push_back(std::move(show));
    changed();
    return shows.back().id;
}

bool ShowStore::load(const juce::String& id)
{
    if (findShow(id) == nullptr)
        return false;
    loadedId = id;
    // The entries belong to the show that was loaded before. Loading the same show again clears
    // them too.
    lastLoaded.clear();
    changed();
    return true;
}

bool ShowStore::unload()
{
    if (!loadedId)
        return false;
    loadedId.reset();
    lastLoaded.clear();
    changed();
    return true;
}

bool ShowStore::save()
{
    auto* show = loadedShow();
    if (show == nullptr)
        return false;
    show->archive = makeShowArchive(show->name, show->snapshots);
    // Counted before `changed`, so that the callback can tell a save from other changes by the new
    // number.
    ++numSaves;
    changed();
    return true;
}

bool ShowStore::hasSnapshot(const juce::String& section, const juce::String& name) const
{
    return getSnapshots(section).contains(name);
}

juce::StringArray ShowStore::getSnapshots(const juce::String& section) const
{
    const auto* show = getLoadedShow();
    if (show == nullptr)
        return {};
    const auto found = show->snapshots.find(section);
    return found == show->snapshots.end() ? juce::StringArray() : found->second;
}

bool ShowStore::loadSnapshot(const juce::String& section, const juce::String& name,
                             std::optional<double> transition)
{
    // Also covers the case of no loaded show, whose snapshot list comes back empty.
    if (!hasSnapshot(section, name))
        return false;
    lastLoaded[section] = {name, transition};
    changed();
    return true;
}

bool ShowStore::storeSnapshot(const juce::String& section, const juce::String& name)
{
    auto* show = loadedShow();
    if (show == nullptr)
        return false;
    // Creates the section's list when it is missing. A name already there (upper and lower case
    // differ) keeps its place, and the callback runs even so.
    show->snapshots[section].addIfNotAlreadyThere(name);
    changed();
    return true;
}

bool ShowStore::deleteSnapshot(const juce::String& section, const juce::String& name)
{
    auto* show = loadedShow();
    if (show == nullptr || !hasSnapshot(section, name))
        return false;
    show->snapshots[section].removeString(name);
    // Forget the last load only when it named this snapshot: deleting "Show" leaves a last load of
    // "Soundcheck" alone.
    if (const auto found = lastLoaded.find(section); found != lastLoaded.end() && found->second.name == name)
        lastLoaded.erase(found);
    changed();
    return true;
}

std::optional<LoadedSnapshot> ShowStore::getLastLoadedSnapshot(const juce::String& section) const
{
    const auto found = lastLoaded.find(section);
    if (found == lastLoaded.end())
        return std::nullopt;
    return found->second;
}

juce::String ShowStore::getAvailableShowsJson() const
{
    juce::Array<juce::var> list;
    for (const auto& show : shows)
    {
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty("id", show.id);
        entry->setProperty("name", show.name);
        list.add(juce::var(entry.release()));
    }
    return juce::JSON::toString(juce::var(list), true);
}

void ShowStore::changed()
{
    if (onChange)
        onChange();
}

juce::MemoryBlock ShowStore::makeShowArchive(const juce::String& name,
                                             const std::map<juce::String, juce::StringArray>& snapshots)
{
    juce::XmlElement showXml("SelvaneOrvikShow");
    showXml.setAttribute("name", name);
    const auto showText = showXml.toString();

    // The builder owns each entry's stream (with its own copy of the text) until it writes.
    juce::ZipFile::Builder builder;
    const auto add = [&](const juce::String& text, const juce::String& path)
    {
        auto* stream = new juce::MemoryInputStream(text.toRawUTF8(), text.getNumBytesAsUTF8(), true);
        builder.addEntry(stream, 9, path, juce::Time::getCurrentTime());
    };
    add(showText, name + showFileExtension);
    // The snapshot "Show" in section "input" becomes the entry "snapshots/input/Show.xml", the
    // form that `readShowArchive` takes apart again.
    for (const auto& [section, names] : snapshots)
        for (const auto& snapshot : names)
        {
            juce::XmlElement snapshotXml("snapshotFile");
            snapshotXml.setAttribute("type", "selvane-snapshot");
            snapshotXml.setAttribute("version", 1);
            snapshotXml.setAttribute("name", snapshot);
            add(snapshotXml.toString(), "snapshots/" + section + "/" + snapshot + ".xml");
        }

    juce::MemoryOutputStream out(256);
    builder.writeToStream(out, nullptr);
    return out.getMemoryBlock();
}

std::optional<ShowStore::ArchiveContents> ShowStore::readShowArchive(const juce::MemoryBlock& archive)
{
    // Reads from the caller's block without copying it, so the block must outlive `zip`. The zip
    // file deletes the stream.
    juce::ZipFile zip(new juce::MemoryInputStream(archive, false), true);
    std::optional<ArchiveContents> contents;
    // Two passes, because the show file may come after its snapshots. The first match at the root
    // wins: "Rehearsal.orvikshow" gives the name "Rehearsal".
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto path = zip.getEntry(i)->filename;
        if (!path.containsChar('/') && path.endsWithIgnoreCase(showFileExtension) && !contents)
            contents = ArchiveContents{path.dropLastCharacters(showFileExtension.length()), {}};
    }
    if (!contents)
        return std::nullopt;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        // "snapshots/immersive/Scene 1.xml" splits into three parts and adds "Scene 1" to
        // "immersive". Deeper paths, unknown sections and other extensions are passed over.
        const auto parts = juce::StringArray::fromTokens(zip.getEntry(i)->filename, "/", "");
        if (parts.size() == 3 && parts[0] == "snapshots" && getSnapshotSections().contains(parts[1]) &&
            parts[2].endsWithIgnoreCase(".xml"))
            contents->snapshots[parts[1]].add(parts[2].dropLastCharacters(4));
    }
    return contents;
}

} // namespace selvane::coresim
