#pragma once

// The page's files and state documents behind one function. A request path names a document
// exactly and case-sensitively ("/sources.json"); any other path is looked up in the web
// application's archive. Query text is not taken off: "/sources.json?x=1" is no document and no
// archive entry, so it gets nothing.
//
// The host's own six documents are written here; the others come from the bridges, which the web
// view component hands in as writers. A document whose writer is not given yet, a writer that
// throws and a document the JSON writer cannot finish (a number that is not finite) all give no
// resource, with one ERROR line per document: the page's request fails rather than reading a
// document cut short.
//
// Message thread only: every writer reads the show trees.

#include "bridge/kit/WebOptions.h"
#include "show/manager/ShowManager.h"

#include <juce_core/juce_core.h>

#include <rapidjson/document.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

namespace selvane
{

class DocumentProvider
{
public:
    using DocumentWriter = std::function<rapidjson::Document()>;
    using TextWriter = std::function<juce::String()>;
    /** The archive entry of exactly this name, or nothing. */
    using ArchiveLookup = std::function<std::optional<web::Resource>(const juce::String& name)>;

    /** The document names in the order they are matched. */
    static constexpr std::array<std::string_view, 22> documentNames{"inputChannels.json",
                                                                    "outputChannels.json",
                                                                    "sources.json",
                                                                    "venue_toplevel.json",
                                                                    "boundaries.json",
                                                                    "venueLayers.json",
                                                                    "loudspeakers.json",
                                                                    "venueModel.json",
                                                                    "systems.json",
                                                                    "audioTest.json",
                                                                    "show.json",
                                                                    "mainControls.json",
                                                                    "inputmetering.json",
                                                                    "outputmetering.json",
                                                                    "hardwarechannels.json",
                                                                    "osc.json",
                                                                    "oscdata.json",
                                                                    "availableRemoteShows.json",
                                                                    "releases.json",
                                                                    "snapshots.json",
                                                                    "recentlyOpenedShows.json",
                                                                    "coreConnection.json"};

    /** Writes "inputmetering.json", "outputmetering.json", "hardwarechannels.json",
        "oscdata.json", "availableRemoteShows.json" and "recentlyOpenedShows.json" from the
        manager's current show. */
    explicit DocumentProvider(ShowManager& manager);

    /** The writer of one of the other documents; a name that is not a document name is a fault
        of the program (contract failure). */
    void setDocument(std::string_view name, DocumentWriter writer);
    /** A document answered as the writer's text, unchanged ("releases.json"). */
    void setTextDocument(std::string_view name, TextWriter writer);
    void setArchive(ArchiveLookup lookup);

    /** The answer to a request path: "/" is "index.html"; otherwise the name is the text after
        the path's first "/". Nothing for a path that names neither a document nor an entry. */
    std::optional<web::Resource> getResource(const juce::String& path) const;

    /** getResource as the bridge options take it; the provider must outlive it. */
    web::ResourceProvider asResourceProvider() const
    {
        return [this](const juce::String& path) { return getResource(path); };
    }

    /** "/" gives "index.html"; otherwise the text after the first "/" (empty without one). */
    static juce::String nameFromPath(const juce::String& path);

private:
    using Answer = std::function<std::optional<web::Resource>()>;

    std::optional<web::Resource> answer(const juce::String& name, const Answer& writer) const;

    ShowManager& showManager;
    std::map<std::string_view, Answer> answers;
    ArchiveLookup archive;
};

/** The text after the last "." of the name; the whole name when it has none. */
juce::String getFileExtension(const juce::String& name);
/** The MIME text of an extension, in any letter case; empty for an extension not in the table. */
juce::String getMimeTypeForExtension(const juce::String& extension);
/** The whole stream, from its start. */
std::vector<std::byte> readWholeStream(juce::InputStream& stream);
/** The entry of exactly this name (case-sensitive, with its folders) with the MIME type of its
    extension; nothing when there is no such entry or it cannot be read. */
std::optional<web::Resource> readArchiveEntry(juce::ZipFile& archive, const juce::String& name);

} // namespace selvane
