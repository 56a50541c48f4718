/*
 * Moves one snapshot between a local file and the Core by way of a pass-through request. Both
 * directions first settle what can fail locally, answering through the callback at once, and only
 * then move the callback into the handler that waits for the Core. Going up, the parsed XML is
 * written out again, compressed and put in the payload; going down, the answer is decoded
 * completely before the file is opened. Nothing is kept between calls, so whatever the answer
 * needs travels in the handler's captures.
 */
#include "bridge/snapshots/SnapshotTransfer.h"

#include "bridge/kit/Json.h"
#include "bridge/kit/Replies.h"
#include "common/helpers/Helpers.h"
#include "corelink/remote/RemoteShow.h"
#include "corelink/requests/Request.h"
#include "corelink/requests/RequestCatalogue.h"

#include <rapidjson/document.h>

#include <initializer_list>
#include <utility>

namespace selvane::snapshotTransfer
{
namespace
{

namespace catalogue = v2::CoreConnection::RequestCatalogue;
using v2::CoreConnection::createErrorJson;

constexpr double requestTimeoutSeconds = 5.0;
constexpr int writeBufferBytes = 32768;

const juce::String noCoreShow{"No show on a Core is open."};
const juce::String invalidName{"The snapshot type or name is not a valid file name."};

/** A compact object of text members, in the order given. */
juce::String compactPayload(std::initializer_list<std::pair<const char*, juce::String>> members)
{
    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();
    // StringRef keeps only the pointer to a key, so the keys must outlive the document; the
    // callers here pass literals.
    for (const auto& [key, value] : members)
        document.AddMember(rapidjson::StringRef(key), web::jsonText(value, allocator), allocator);
    return web::toJsonText(document);
}

// A store and a get share this entry, so both have the same 5 seconds and differ only in their
// payload.
catalogue::Entry snapshotRequest(juce::String payload)
{
    return {catalogue::names::manageSnapshots, std::move(payload),
            juce::RelativeTime::seconds(requestTimeoutSeconds), true};
}

/** The reply to a download's answer; writes the file on success. */
juce::String storeDownload(const juce::String& answer, const juce::File& file)
{
    const auto parsed = juce::JSON::parse(answer);
    const auto& status = parsed["status"];
    // Tested first so that the Core's own error text reaches the caller word for word instead of
    // being replaced by the general error reply.
    if (status.isString() && status.toString() == "error")
        return answer;
    // An answer that is no JSON object has no status and ends here, as does a success without a
    // text message; the file has not been touched yet.
    if (!status.isString() || status.toString() != "success" || !parsed["message"].isString())
        return web::replies::error();

    // Data that does not decode gives nothing: the user's file is not emptied for it.
    const auto text = Helpers::decompressFromBase64(parsed["message"].toString());
    if (text.isEmpty())
        return web::replies::error();

    juce::FileOutputStream out(file, writeBufferBytes);
    if (!out.openedOk())
        return web::replies::error();
    // A FileOutputStream on an existing file starts at its end, and truncate cuts at the current
    // position. Without going to 0 first, the old content would stay in front of the new text.
    out.setPosition(0);
    out.truncate();
    out.writeText(text, false, false, "\n");
    // Up to 32768 bytes wait in the buffer, so a failed write may show only on flushing. The
    // status is therefore read after it.
    out.flush();
    return out.getStatus().wasOk() ? web::replies::success() : web::replies::error();
}

} // namespace

juce::File userSnapshotFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
        .getChildFile("Selvane Rezerered")
        .getChildFile("Lumeno")
        .getChildFile("Snapshots");
}

std::optional<juce::File> snapshotFile(const juce::File& folder, const juce::String& type,
                                       const juce::String& name)
{
    if (!Helpers::isValidFileName(type) || !Helpers::isValidFileName(name))
        return std::nullopt;
    // Each join can refuse as well; the caller then gets nothing rather than a path that is only
    // half built.
    const auto typeFolder = Helpers::joinToFolder(folder, type);
    if (!typeFolder)
        return std::nullopt;
    return Helpers::joinToFolder(*typeFolder, name);
}

void upload(Show* show, const juce::File& folder, const juce::String& type, const juce::String& name,
            Callback callback)
{
    // Holds the callback by reference, so it is good only until the callback is moved into the
    // request below.
    const auto reply = [&callback](const juce::String& text)
    {
        if (callback)
            callback(juce::var(text));
    };
    const auto file = snapshotFile(folder, type, name);
    if (!file)
        return reply(createErrorJson(invalidName));
    if (!file->existsAsFile())
        return reply(createErrorJson("Snapshot file does not exist."));

    // The checks of an import, in the order the user would fix them.
    if (!file->existsAsFile())
        return reply(createErrorJson("No file selected for import."));
    const auto root = juce::XmlDocument::parse(*file);
    if (root == nullptr)
        return reply(createErrorJson("Failed to parse XML from the selected file."));
    if (!root->hasTagName("snapshotFile"))
        return reply(createErrorJson("Root element is not <snapshotFile>."));
    // The file's own type must agree with the one asked for: a file whose root is named "output"
    // is refused for the type "input", even when it lies in the "input" folder.
    const auto fileType = root->getStringAttribute("name");
    if (fileType != type)
        return reply(createErrorJson("Snapshot type does not match selected file. Expected: '" + type +
                                     "', got: '" + fileType + "'."));

    // The cast gives null for no show as well as for one that is not remote. It comes after the
    // file checks, so a broken file is reported even when no Core is connected.
    auto* remote = dynamic_cast<RemoteShow*>(show);
    if (remote == nullptr)
        return reply(createErrorJson(noCoreShow));
    // What is sent is the parsed document written out again, not the bytes of the file, so its
    // layout may differ from the file's.
    const auto data = Helpers::compressToBase64(root->toString());
    remote->sendPassThroughRequest(
        snapshotRequest(
            compactPayload({{"action", "store"}, {"type", type}, {"name", name}, {"data", data}})),
        [callback = std::move(callback)](const juce::String& answer)
        {
            if (callback)
                callback(juce::var(answer));
        });
}

void download(Show* show, const juce::File& folder, const juce::String& type, const juce::String& name,
              Callback callback)
{
    const auto reply = [&callback](const juce::String& text)
    {
        if (callback)
            callback(juce::var(text));
    };
    // The show is checked before the name here, the reverse of upload: a bad name without a Core
    // gives the message about the Core.
    auto* remote = dynamic_cast<RemoteShow*>(show);
    if (remote == nullptr)
        return reply(createErrorJson(noCoreShow));
    const auto file = snapshotFile(folder, type, name);
    if (!file)
        return reply(createErrorJson(invalidName));

    // The file is captured by value because the answer can come after this call has returned, when
    // the references passed in may no longer be good.
    remote->sendPassThroughRequest(
        snapshotRequest(compactPayload({{"action", "get"}, {"type", type}, {"name", name}})),
        [callback = std::move(callback), file = *file](const juce::String& answer)
        {
            if (!callback)
                return;
            // The show's own answer when the Core stayed silent.
            if (answer == catalogue::timeoutAnswer)
                return callback(juce::var(answer));
            // The timeout has to be sorted out before this: storeDownload would find a status that
            // is neither "error" nor "success" and turn it into the general error.
            callback(juce::var(storeDownload(answer, file)));
        });
}

} // namespace selvane::snapshotTransfer
