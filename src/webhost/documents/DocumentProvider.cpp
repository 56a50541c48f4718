/*
 * Answers request paths with state documents written on demand or with entries of an archive. The
 * constructor and the setters fill a map from document name to answer function; getResource turns
 * a path into a name, tries the fixed name table first and leaves other names to the archive
 * lookup. Document answers run through one method that turns an empty result or an exception into
 * a logged failure without a resource.
 */
#include "webhost/documents/DocumentProvider.h"

#include "bridge/kit/Json.h"
#include "common/contracts/Contracts.h"
#include "common/log/Log.h"
#include "webhost/documents/HostDocuments.h"
#include "webhost/documents/ReportOnce.h"

#include <algorithm>
#include <exception>

namespace selvane
{

namespace
{
/** The table's own view of the name (the caller's may not outlive the call), or an empty one. */
std::string_view canonicalName(std::string_view name)
{
    // The map keys are string_views, so they have to point into this static table, which lasts as
    // long as the program.
    const auto& names = DocumentProvider::documentNames;
    const auto found = std::find(names.begin(), names.end(), name);
    return found != names.end() ? *found : std::string_view();
}

void reportFailure(const juce::String& name, const juce::String& why)
{
    // The reason is part of the text checked, so the same document failing for another reason
    // makes a different report.
    if (documents::isFirstReport("document " + name + " " + why))
        LOG_ERROR("{}: {}; the page gets no answer", name, why);
}
} // namespace

DocumentProvider::DocumentProvider(ShowManager& manager)
    : showManager(manager)
{
    // The current show is looked up inside the writer, so a document follows a change of show.
    // `write` is captured by value because the inner function outlives this call.
    auto document = [this](std::string_view name, std::function<rapidjson::Document(Show*)> write)
    { setDocument(name, [this, write] { return write(showManager.getCurrentShow()); }); };
    document("inputmetering.json", [](Show* show) { return writeMetering(show, MeteringSide::input); });
    document("outputmetering.json", [](Show* show) { return writeMetering(show, MeteringSide::output); });
    document("hardwarechannels.json", [](Show* show) { return writeHardwareChannels(show); });
    // These writers return a finished resource, so they go into the map directly instead of
    // through the JSON conversion of setDocument.
    answers[canonicalName("oscdata.json")] = [this]
    { return std::optional(oscDataResource(showManager.getCurrentShow())); };
    answers[canonicalName("availableRemoteShows.json")] = [this]
    { return std::optional(availableRemoteShowsResource(showManager.getCurrentShow())); };
    setDocument("recentlyOpenedShows.json",
                [this] { return writeRecentlyOpenedShows(showManager.getRecentlyOpenedShows()); });
}

void DocumentProvider::setDocument(std::string_view name, DocumentWriter writer)
{
    // A misspelt name comes back empty and fails the contract below. Setting a name again replaces
    // its earlier writer.
    const auto key = canonicalName(name);
    Expects(!key.empty() && writer != nullptr);
    answers[key] = [writer = std::move(writer)] { return web::toCheckedJsonResource(writer()); };
}

void DocumentProvider::setTextDocument(std::string_view name, TextWriter writer)
{
    const auto key = canonicalName(name);
    Expects(!key.empty() && writer != nullptr);
    // Text has no step that can come out incomplete, so this answer always holds a resource unless
    // the writer throws.
    answers[key] = [writer = std::move(writer)] { return std::optional(textResource(writer())); };
}

void DocumentProvider::setArchive(ArchiveLookup lookup)
{
    archive = std::move(lookup);
}

// "/js/app.js" gives "js/app.js", folders included; "app.js" without a slash gives an empty name,
// which getResource answers with nothing.
juce::String DocumentProvider::nameFromPath(const juce::String& path)
{
    if (path == "/")
        return "index.html";
    if (!path.containsChar('/'))
        return {};
    return path.fromFirstOccurrenceOf("/", false, false);
}

std::optional<web::Resource> DocumentProvider::getResource(const juce::String& path) const
{
    const auto name = nameFromPath(path);
    if (name.isEmpty())
        return std::nullopt;
    const std::string utf8 = name.toStdString();
    for (const auto documentName : documentNames)
    {
        if (documentName != utf8)
            continue;
        const auto found = answers.find(documentName);
        // A known name without a writer stops here and does not fall through to the archive, so an
        // entry of the same name is never served in its place.
        if (found == answers.end())
        {
            reportFailure(name, "no writer is given for it");
            return std::nullopt;
        }
        return answer(name, found->second);
    }
    // Without the check, calling an unset lookup would throw.
    return archive ? archive(name) : std::nullopt;
}

std::optional<web::Resource> DocumentProvider::answer(const juce::String& name, const Answer& writer) const
{
    // Writers run arbitrary bridge code; an exception from one costs the page this document only
    // and does not reach the caller of getResource.
    try
    {
        if (auto resource = writer())
            return resource;
        reportFailure(name, "the document could not be written whole");
    }
    catch (const std::exception& e)
    {
        reportFailure(name, juce::String("writing it failed: ") + e.what());
    }
    return std::nullopt;
}

juce::String getFileExtension(const juce::String& name)
{
    // "app.min.js" gives "js".
    return name.fromLastOccurrenceOf(".", false, false);
}

juce::String getMimeTypeForExtension(const juce::String& extension)
{
    static const std::map<juce::String, juce::String> table{
        {"htm", "text/html"},
        {"html", "text/html"},
        {"txt", "text/plain"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"svg", "image/svg+xml"},
        {"ico", "image/vnd.microsoft.icon"},
        {"json", "application/json"},
        {"png", "image/png"},
        {"css", "text/css"},
        {"map", "application/json"},
        {"js", "text/javascript"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
    };
    // Lower case matches the table's keys, so "PNG" finds "png".
    const auto found = table.find(extension.toLowerCase());
    return found != table.end() ? found->second : juce::String();
}

std::vector<std::byte> readWholeStream(juce::InputStream& stream)
{
    std::vector<std::byte> bytes;
    const auto length = stream.getTotalLength();
    // The length only sizes the buffer ahead; a stream that cannot tell it reports a negative
    // number, and the loop below still reads to the end.
    if (length > 0)
        bytes.reserve(static_cast<std::size_t>(length));
    // The stream may already have been read from.
    stream.setPosition(0);
    std::byte buffer[8192];
    for (;;)
    {
        const auto read = stream.read(buffer, static_cast<int>(sizeof(buffer)));
        if (read <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + read);
    }
    return bytes;
}

std::optional<web::Resource> readArchiveEntry(juce::ZipFile& archive, const juce::String& name)
{
    // `false` turns off ignoring case, so "Index.html" does not find "index.html".
    const auto index = archive.getIndexOfFileName(name, false);
    if (index < 0)
        return std::nullopt;
    // The caller owns the stream that createStreamForEntry makes, hence the unique_ptr.
    std::unique_ptr<juce::InputStream> stream(archive.createStreamForEntry(index));
    if (stream == nullptr)
        return std::nullopt;
    web::Resource resource;
    resource.data = readWholeStream(*stream);
    resource.mimeType = getMimeTypeForExtension(getFileExtension(archive.getEntry(index)->filename));
    return resource;
}

} // namespace selvane
