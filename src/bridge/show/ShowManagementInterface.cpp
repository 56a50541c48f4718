/*
 * Lets the page create, open, save, close, rename, download and upload shows, and reports the
 * current show as JSON. Page calls enter through the functions registered in buildOptions, which
 * check their arguments and pass the work to the show manager or the current show. The manager
 * answers through showOpened and showAboutToClose, which keep `currentShow` up to date and send a
 * notification; getShowState reads from that pointer. Dialogs and Core replies finish later, so
 * callbacks that use the bridge first check a lifetime guard, and an upload also checks that its
 * show is still the open one.
 */
#include "bridge/show/ShowManagementInterface.h"

#include "bridge/kit/Arguments.h"
#include "bridge/kit/Json.h"
#include "bridge/kit/Replies.h"
#include "bridge/show/DownloadedShowArchive.h"
#include "common/contracts/Contracts.h"
#include "corelink/remote/RemoteShow.h"
#include "show/access/Apps.h"
#include "show/dialogs/ShowHelpers.h"
#include "show/local/OfflineShow.h"

#include <limits>

namespace selvane
{

// These replies are finished JSON objects kept as text. answer() passes them on as a string, the
// same form in which a Core's own reply is handed through.
const char* const ShowManagementInterface::downloadedText =
    R"({"status" : "success", "message" : "Show downloaded successfully."})";
const char* const ShowManagementInterface::uncompressFailedText =
    R"({"status" : "error", "message" : "Failed to uncompress downloaded show."})";
const char* const ShowManagementInterface::noDownloadLocationText =
    R"({"status" : "error", "message" : "No location chosen to save the downloaded show."})";
const char* const ShowManagementInterface::closedBeforeUploadText =
    R"({"status" : "error", "message" : "Show closed before upload could start."})";
const char* const ShowManagementInterface::noRemoteShowText =
    R"({"status" : "error", "message" : "No remote show open to upload to."})";

namespace
{

const juce::Identifier showDataSet{"Show"};

// Only the default constructor relies on this, so a bridge given its manager and dialogs directly
// needs no Apps instance.
Apps& application()
{
    auto* apps = Apps::getInstance();
    Expects(apps != nullptr);
    return *apps;
}

// The completion may be empty, and calling an empty one would fail, so every reply that can meet
// one goes through here.
void answer(const web::NativeFunctionCompletion& completion, const juce::String& text)
{
    if (completion)
        completion(juce::var(text));
}

// The completion moves into the returned callback, because saving may finish after the page's call
// has returned. Every result other than success becomes the same error reply.
ShowManager::SaveCallback answerSaveResult(web::NativeFunctionCompletion completion)
{
    return [completion = std::move(completion)](SaveResult result)
    { answer(completion, result == SaveResult::success ? web::replies::success() : web::replies::error()); };
}

/** A count from the page: a number (a fraction cut toward zero), a boolean as 0 or 1, or a text
    that begins with a whole number. Text without a leading number and values beyond the int range
    give nothing; the show reader refuses counts outside 0 to 512 itself. */
std::optional<int> countArgument(const juce::Array<juce::var>& arguments)
{
    const auto& value = web::argument(arguments, 0);
    if (value.isBool())
        return static_cast<bool>(value) ? 1 : 0;
    if (value.isString())
    {
        const auto text = value.toString().trimStart();
        const auto digits = text.startsWithChar('-') || text.startsWithChar('+') ? text.substring(1) : text;
        // getLargeIntValue gives 0 for text without a number, which would pass for a real count of
        // zero. So "abc" and an empty text stop here, while "12abc" goes on and gives 12.
        if (!juce::CharacterFunctions::isDigit(digits[0]))
            return std::nullopt;
        // Read at 64 bits so that the range check sees the real value: "3000000000" is above the
        // int maximum of 2147483647 and gives nothing instead of wrapping to a negative count.
        const auto number = text.getLargeIntValue();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(number);
    }
    return web::intArgument(arguments, 0);
}

} // namespace

ShowManagementInterface::ShowManagementInterface()
    : ShowManagementInterface(application().getShowManager(), application().getFileDialogs())
{
}

// An empty `revealer` is replaced by one that shows the file in the system's file browser, so
// `revealFile` can be called without a check.
ShowManagementInterface::ShowManagementInterface(ShowManager& manager, FileDialogs& dialogs,
                                                 FileRevealer revealer)
    : showManager(manager)
    , fileChooser(dialogs)
    , revealFile(revealer ? std::move(revealer) : [](const juce::File& file) { file.revealToUser(); })
{
    showManager.addListener(this);
    // A show that was opened before this bridge existed is taken up here, so that `currentShow` is
    // right from the start.
    if (showManager.hasShow())
        showOpened(showManager.getShow());
}

ShowManagementInterface::~ShowManagementInterface()
{
    // Without this the show manager could still call showOpened or showAboutToClose on a destroyed
    // bridge.
    showManager.removeListener(this);
    fileChooser.close();
}

web::Options ShowManagementInterface::buildOptions(const web::Options& initialOptions)
{
    using Arguments = juce::Array<juce::var>;
    using Completion = web::NativeFunctionCompletion;

    // The functions capture a bare `this`, so they must not be called once the bridge is gone.
    // Only the two save functions, the download and the upload pass their completion on; the
    // others leave it unused, and what they change shows up in the show state instead.
    return initialOptions
        .withNativeFunction("createLocalShow",
                            [this](const Arguments&, Completion) { showManager.openNewShow(); })
        .withNativeFunction("openLocalShow",
                            [this](const Arguments& arguments, Completion) { openLocalShow(arguments); })
        .withNativeFunction("saveShow", [this](const Arguments&, Completion completion)
                            { showManager.saveShow(answerSaveResult(std::move(completion))); })
        .withNativeFunction("saveShowAs", [this](const Arguments&, Completion completion)
                            { showManager.saveShowAs(answerSaveResult(std::move(completion))); })
        .withNativeFunction("closeShow", [this](const Arguments&, Completion) { showManager.closeShow(); })
        .withNativeFunction("revealShowFile",
                            [this](const Arguments&, Completion)
                            {
                                // A new or example show has no file; a saved one may have gone.
                                if (auto* offline = dynamic_cast<OfflineShow*>(currentShow))
                                    if (offline->getFile().existsAsFile())
                                        revealFile(offline->getFile());
                            })
        .withNativeFunction("openRemoteShowConnection", [this](const Arguments& arguments, Completion)
                            { openRemoteShowConnection(arguments); })
        .withNativeFunction("openRemoteShow",
                            [this](const Arguments& arguments, Completion) { openRemoteShow(arguments); })
        .withNativeFunction("downloadRemoteShow", [this](const Arguments& arguments, Completion completion)
                            { downloadRemoteShow(arguments, std::move(completion)); })
        .withNativeFunction("closeRemoteShow", [this](const Arguments&, Completion)
                            { showManager.closeRemoteShow([](CloseResult) {}); })
        .withNativeFunction("uploadShow", [this](const Arguments&, Completion completion)
                            { uploadShow(std::move(completion)); })
        .withNativeFunction("openExampleShow",
                            [this](const Arguments& arguments, Completion)
                            {
                                // getReference needs an existing element, so the empty list is
                                // ruled out first.
                                if (!arguments.isEmpty())
                                    showManager.loadExampleShow(arguments.getReference(0).toString());
                            })
        .withNativeFunction("setShowName",
                            [this](const Arguments& arguments, Completion)
                            {
                                if (currentShow != nullptr && !arguments.isEmpty())
                                    currentShow->getShowReader().setName(arguments.getReference(0).toString(),
                                                                         nullptr);
                            })
        .withNativeFunction("setNumInputChannelstrips", [this](const Arguments& arguments, Completion)
                            { setChannelCount(arguments, true); })
        .withNativeFunction("setNumOutputChannelstrips", [this](const Arguments& arguments, Completion)
                            { setChannelCount(arguments, false); });
}

// The generation counts opened shows. It lets a callback that waited on a dialog tell the show it
// started with from a later one, which a look at the pointer alone could not do reliably, since a
// new show may be created at the same address. The fields are set before the notification, so a
// listener that reads getShowState in response already gets the new show.
void ShowManagementInterface::showOpened(Show& show)
{
    currentShow = &show;
    ++showGeneration;
    notify(showDataSet);
}

void ShowManagementInterface::showAboutToClose(Show&)
{
    // Cleared before the notification, so that a state read in response says "none" and no later
    // page call reaches a show that is being torn down.
    currentShow = nullptr;
    notify(showDataSet);
}

// No argument and an empty text both hand the manager an empty juce::File. Any other text must be
// an absolute path, or the call does nothing.
void ShowManagementInterface::openLocalShow(const juce::Array<juce::var>& arguments)
{
    if (arguments.isEmpty())
    {
        showManager.openLocalShow(juce::File());
        return;
    }
    const auto path = arguments.getReference(0).toString();
    if (path.isEmpty())
        showManager.openLocalShow(juce::File());
    else if (juce::File::isAbsolutePath(path)) // a relative path names no file we could open
        showManager.openLocalShow(juce::File(path));
}

void ShowManagementInterface::openRemoteShowConnection(const juce::Array<juce::var>& arguments)
{
    // Exactly two arguments, a text and a whole number; a port given as text or as a fraction is
    // ignored.
    if (arguments.size() != 2)
        return;
    const auto& host = arguments.getReference(0);
    const auto& port = arguments.getReference(1);
    if (!host.isString() || !(port.isInt() || port.isInt64()))
        return;
    // Compared at 64 bits before it is narrowed to int. Otherwise 4294967376, which is 2^32 + 80,
    // could be cut down to 80 and pass as a port.
    const auto portNumber = static_cast<juce::int64>(port);
    if (portNumber < 1 || portNumber > 65535)
        return;
    showManager.openRemoteConnection(host.toString(), static_cast<int>(portNumber));
}

// Opening another show on the Core takes two steps: the one loaded now is closed, and only when
// that ends in `closed` is the new id requested. Any other result leaves things as they are.
void ShowManagementInterface::openRemoteShow(const juce::Array<juce::var>& arguments)
{
    const auto id = web::textArgument(arguments, 0);
    if (!id.has_value())
        return;
    showManager.closeRemoteShow(
        [this, guard = lifetime(), id = *id](CloseResult result)
        {
            // The guard is tested before any member is used, because the close may finish after
            // the bridge has been destroyed.
            if (guard.expired() || result != CloseResult::closed)
                return;
            // The manager is asked afresh, since the current show may have changed while the close
            // was running. The cast gives null for an offline show or none, and then nothing is
            // opened.
            if (auto* remote = dynamic_cast<RemoteShow*>(showManager.getCurrentShow()))
                remote->openShow(id, [](const juce::String&) {});
        });
}

void ShowManagementInterface::setChannelCount(const juce::Array<juce::var>& arguments, bool inputs)
{
    if (currentShow == nullptr)
        return;
    // A count of true means 1 and " 24" means 24; an unreadable one leaves the show as it was.
    const auto count = countArgument(arguments);
    if (!count.has_value())
        return;
    auto reader = currentShow->getShowReader();
    if (inputs)
        reader.setNumInputChannels(*count, nullptr);
    else
        reader.setNumOutputChannels(*count, nullptr);
}

void ShowManagementInterface::downloadRemoteShow(const juce::Array<juce::var>& arguments,
                                                 web::NativeFunctionCompletion completion)
{
    auto* remote = dynamic_cast<RemoteShow*>(currentShow);
    const auto id = web::textArgument(arguments, 0);
    if (remote == nullptr || !id.has_value())
        return;
    // The Core's reply may come after the bridge is gone; it is then dropped without touching
    // `this`.
    remote->downloadShow(
        *id,
        [this, guard = lifetime(), completion = std::move(completion)](const juce::String& response)
        {
            if (!guard.expired())
                downloadResponseArrived(response, completion);
        });
}

void ShowManagementInterface::downloadResponseArrived(const juce::String& response,
                                                      web::NativeFunctionCompletion completion)
{
    // Text that does not parse to an object leaves the status empty, so it takes the same way as a
    // reported error: the page receives the Core's response unchanged. Only with "success" is the
    // message read as the Base64 archive.
    const auto parsed = juce::JSON::parse(response);
    const auto status = parsed.isObject() ? parsed["status"].toString() : juce::String();
    if (status != "success")
    {
        answer(completion, response);
        return;
    }

    // Checked before the user is asked anything: a broken or hostile archive writes nothing.
    auto archive = DownloadedShowArchive::fromBase64(parsed["message"].toString());
    if (!archive.has_value())
    {
        answer(completion, uncompressFailedText);
        return;
    }

    // The archive moves into the callback and so stays alive while the dialog is open. Nothing in
    // the callback uses `this`, which is why it needs no lifetime guard.
    ShowHelpers::promptUserToChooseSaveLocation(
        fileChooser,
        [archive = std::move(*archive), completion = std::move(completion)](std::optional<juce::File> chosen)
        {
            // The archive brings its own file names, so only the folder of the chosen file counts:
            // choosing /shows/Tour/My Show unpacks into /shows/Tour. A dialog closed without a
            // choice writes nothing.
            if (!chosen.has_value())
                answer(completion, noDownloadLocationText);
            else
                answer(completion, archive.unpackInto(chosen->getParentDirectory()) ? downloadedText
                                                                                    : uncompressFailedText);
        },
        "Save Show");
}

void ShowManagementInterface::uploadShow(web::NativeFunctionCompletion completion)
{
    // Checked before the dialog, so that the user is not asked for a file that could go nowhere.
    if (dynamic_cast<RemoteShow*>(currentShow) == nullptr)
    {
        answer(completion, noRemoteShowText);
        return;
    }
    // The generation is copied now, while the show the user means is still open.
    promptUserToChooseOpenLocation(
        [this, guard = lifetime(), generation = showGeneration,
         completion = std::move(completion)](const juce::File& file)
        {
            if (guard.expired())
                return;
            // The show the user chose the file for: not another Core's show that took its place.
            auto* remote = dynamic_cast<RemoteShow*>(currentShow);
            // If the dialog opened at generation 3 and another Core's show has since replaced the
            // first, `showGeneration` is 4 and the file is not sent, although a remote show is
            // open.
            if (remote == nullptr || generation != showGeneration)
            {
                answer(completion, closedBeforeUploadText);
                return;
            }
            // The reply callback holds only the completion, so it may run after the bridge is
            // gone.
            remote->uploadShow(file, [completion](const juce::String& reply) { answer(completion, reply); });
        });
}

void ShowManagementInterface::promptUserToChooseOpenLocation(std::function<void(juce::File)> callback)
{
    ShowHelpers::promptUserToChooseOpenLocation(fileChooser, std::move(callback), "Open Show to upload");
}

rapidjson::Document ShowManagementInterface::getShowState() const
{
    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();

    // With no show the five common fields are still present with neutral values, so a reader finds
    // the same keys in either case.
    if (currentShow == nullptr)
    {
        document.AddMember("showType", "none", allocator);
        document.AddMember("name", "", allocator);
        document.AddMember("dirty", false, allocator);
        document.AddMember("numInputChannelstrips", 0, allocator);
        document.AddMember("numOutputChannelstrips", 0, allocator);
        return document;
    }

    const auto reader = currentShow->getShowReader();
    // StringRef stores the pointer without copying the text, which is fine only because both
    // choices are literals that live as long as the program.
    document.AddMember("showType",
                       rapidjson::StringRef(currentShow->getType() == ShowType::local ? "offline" : "live"),
                       allocator);
    document.AddMember("name", web::jsonText(reader.getName(), allocator), allocator);
    document.AddMember("dirty", currentShow->isDirty(), allocator);
    document.AddMember("numInputChannelstrips", reader.getNumInputChannels(), allocator);
    document.AddMember("numOutputChannelstrips", reader.getNumOutputChannels(), allocator);
    // These two fields depend on the kind of show: an offline one adds its file path, a remote one
    // whether the Core has a show loaded. A reader must expect either to be absent.
    if (auto* offline = dynamic_cast<OfflineShow*>(currentShow))
        document.AddMember("projectPath", web::jsonText(offline->getFile().getFullPathName(), allocator),
                           allocator);
    else if (auto* remote = dynamic_cast<RemoteShow*>(currentShow))
        document.AddMember("isRemoteShowLoaded", remote->getCoreShowManagerInfo().getIsShowLoaded(),
                           allocator);
    return document;
}

} // namespace selvane
