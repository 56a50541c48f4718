#pragma once

// The page's bridge to the venue's 3-D model: the page stores a model (a uuid, the model as a
// text it made from the file, and the file name) in the current show's VENUE_MODEL tree, sets
// its scale, clears it, and fetches the model text by its uuid. "venueModel.json" tells the page
// the current model's uuid, file name and scale cheaply, so the page can poll it. The model text
// is taken as given: it is neither decoded nor limited in size here.
//
// Message thread only.

#include "bridge/kit/WebOptions.h"
#include "bridge/venue/VenueModelState.h"
#include "show/manager/ShowManager.h"

#include <rapidjson/document.h>

namespace selvane
{

class VenueModelInterface : public web::OptionsBuilder<web::Options>, public ShowManager::Listener
{
public:
    /** Follows the application's show manager. */
    VenueModelInterface();
    /** Follows the given show manager, at once the show it holds. */
    explicit VenueModelInterface(ShowManager& manager);
    ~VenueModelInterface() override;

    VenueModelInterface(const VenueModelInterface&) = delete;
    VenueModelInterface& operator=(const VenueModelInterface&) = delete;

    /** "getVenueModel", "setVenueModel", "setVenueModelScale", "unsetVenueModel". */
    web::Options buildOptions(const web::Options& initialOptions) override;

    void showOpened(Show& show) override;
    void showAboutToClose(Show& show) override;

    /** "venueModel.json": {"uuid", "fileName", "scale": {"x", "y", "z"}}. */
    rapidjson::Document getModelState() const;

    /** The model text when the uuid is the current model's (compared exactly), else a void. */
    void answerModelData(const juce::String& uuid, const web::NativeFunctionCompletion& completion) const;
    void setModel(const juce::String& uuid, const juce::String& data, const juce::String& fileName);

private:
    ShowManager& showManager;
    VenueModelState state;
};

} // namespace selvane
