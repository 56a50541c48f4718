#pragma once

// The page's handle on the show life cycle: a new offline show, opening a show file or an
// example show, saving, saving under a new name, closing, revealing the show file, renaming the
// show, its channel-strip counts, connecting to a Core, and opening, closing, downloading and
// uploading the Core's shows. "show.json" tells the page which kind of show is open, its name,
// whether it has unsaved changes, its counts and its file or whether the Core has a show loaded.
//
// Every life-cycle step is the show manager's or the remote show's; this object only hands the
// page's calls on and answers where the step reports a result. It changes nothing in a show but
// the SHOW tree's name and channel counts.
//
// Message thread only. Callbacks that arrive after this object is gone are dropped.

#include "bridge/kit/WebOptions.h"
#include "bridge/notifiers/DataChangedNotifier.h"
#include "show/dialogs/FileDialogs.h"
#include "show/manager/ShowManager.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace selvane
{

class ShowManagementInterface : public web::OptionsBuilder<web::Options>,
                                public ShowManager::Listener,
                                public DataChangedNotifier
{
public:
    /** Shows a show file in the system's file browser, selected. */
    using FileRevealer = std::function<void(const juce::File&)>;

    /** Follows the application's show manager and uses its file dialogs. */
    ShowManagementInterface();
    /** Follows the given show manager, at once the show it holds; its own dialogs (the upload's
        open dialog and the download's save dialog) go through `dialogs`, and "revealShowFile"
        through `revealer` (juce::File::revealToUser when empty). */
    ShowManagementInterface(ShowManager& manager, FileDialogs& dialogs, FileRevealer revealer = {});
    /** Leaves the show manager without notifying; an open dialog is closed and its answer
        dropped. */
    ~ShowManagementInterface() override;

    ShowManagementInterface(const ShowManagementInterface&) = delete;
    ShowManagementInterface& operator=(const ShowManagementInterface&) = delete;

    /** The fifteen functions, in this order: "createLocalShow", "openLocalShow", "saveShow",
        "saveShowAs", "closeShow", "revealShowFile", "openRemoteShowConnection",
        "openRemoteShow", "downloadRemoteShow", "closeRemoteShow", "uploadShow",
        "openExampleShow", "setShowName", "setNumInputChannelstrips",
        "setNumOutputChannelstrips". */
    web::Options buildOptions(const web::Options& initialOptions) override;

    /** Takes the show and notifies "Show". */
    void showOpened(Show& show) override;
    /** Lets go of the show and notifies "Show". */
    void showAboutToClose(Show& show) override;

    /** "show.json": "showType" ("none", "offline" or "live"), "name", "dirty",
        "numInputChannelstrips", "numOutputChannelstrips", then "projectPath" for an offline show
        or "isRemoteShowLoaded" for a remote one. */
    rapidjson::Document getShowState() const;

    /** The answers of the show transfers, exactly as the page has always been given them. */
    static const char* const downloadedText;
    static const char* const uncompressFailedText;
    static const char* const noDownloadLocationText;
    static const char* const closedBeforeUploadText;
    static const char* const noRemoteShowText;

private:
    void openLocalShow(const juce::Array<juce::var>& arguments);
    void openRemoteShowConnection(const juce::Array<juce::var>& arguments);
    void openRemoteShow(const juce::Array<juce::var>& arguments);
    void setChannelCount(const juce::Array<juce::var>& arguments, bool inputs);
    void downloadRemoteShow(const juce::Array<juce::var>& arguments,
                            web::NativeFunctionCompletion completion);
    void downloadResponseArrived(const juce::String& response, web::NativeFunctionCompletion completion);
    void uploadShow(web::NativeFunctionCompletion completion);
    void promptUserToChooseOpenLocation(std::function<void(juce::File)> callback);

    /** A handle that later callbacks check before touching this object. */
    std::weak_ptr<bool> lifetime() const { return alive; }

    ShowManager& showManager;
    Show* currentShow = nullptr;
    /** Counts the shows this object has been given, so that a callback can tell a show that
        replaced the one it started with, even at the same address. */
    std::uint64_t showGeneration = 0;
    FileDialogHolder fileChooser;
    FileRevealer revealFile;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace selvane
