#pragma once

// The page's bridge to the current show's venue boundaries and venue layers: seven functions,
// the documents "boundaries.json", "venue_toplevel.json" and "venueLayers.json", and the data set
// "venueLayers", announced for every change anywhere in the show's VENUE tree (loudspeakers,
// systems and the venue model included). While no show is open it keeps a default venue that
// nothing listens to and the next show replaces.
//
// A layer is addressed by its index among the VENUELAYERS children. The stage (the first layer of
// type "stage", which the page draws as the stage) cannot be removed or renamed. Calls with too
// few arguments, an unknown layer type, fewer than three points, a point that is not a pair of
// numbers or an index outside the layers change nothing. No function answers.
//
// Message thread only.

#include "bridge/kit/WebOptions.h"
#include "bridge/notifiers/DataChangedNotifier.h"
#include "model/venue/VenueTrees.h"
#include "show/manager/ShowManager.h"

#include <rapidjson/document.h>

namespace selvane
{

class VenueInterface : public web::OptionsBuilder<web::Options>,
                       public juce::ValueTree::Listener,
                       public ShowManager::Listener,
                       public DataChangedNotifier
{
public:
    static inline const juce::Identifier dataSetName{"venueLayers"};

    /** Follows the application's show manager. */
    VenueInterface();
    /** Follows the given show manager, at once the show it holds. */
    explicit VenueInterface(ShowManager& manager);
    ~VenueInterface() override;

    VenueInterface(const VenueInterface&) = delete;
    VenueInterface& operator=(const VenueInterface&) = delete;

    web::Options buildOptions(const web::Options& initialOptions) override;

    void showOpened(Show& show) override;
    void showAboutToClose(Show& show) override;
    void showClosed() override;

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    /** The venue the bridge works on: the current show's, or the default one while no show is
        open. For the documents that need the stage's geometry. */
    const vt::VenueReader& getVenueReader() const { return venueReader; }

    /** "boundaries.json": {"x": {"min", "max"}, "y": ..., "z": ...}. */
    rapidjson::Document getBoundariesState() const;
    /** "venue_toplevel.json": {"boundaries": {...}}. */
    rapidjson::Document getVenueTopLevelState() const;
    /** "venueLayers.json": {"layers": [...]} in child order. */
    rapidjson::Document getVenueLayersState() const;

private:
    using Arguments = juce::Array<juce::var>;
    using Handler = void (VenueInterface::*)(const Arguments&);
    struct Function
    {
        const char* name;
        Handler handler;
    };
    static const Function functions[];

    void setVenueBoundaries(const Arguments& arguments);
    void addVenueLayer(const Arguments& arguments);
    void setVenueLayerPosition(const Arguments& arguments);
    void setVenueLayerRotation(const Arguments& arguments);
    void setVenueLayerPoints(const Arguments& arguments);
    void setVenueLayerName(const Arguments& arguments);
    void removeVenueLayer(const Arguments& arguments);

    /** The layer at the index of argument 0, when it is one. */
    std::optional<vt::VenueLayerReader> layerAt(const Arguments& arguments) const;
    /** Whether the layer is the stage: the first layer of type "stage". */
    bool isStage(const vt::VenueLayerReader& layer) const;
    void follow(const vt::VenueReader& venue);

    ShowManager& showManager;
    vt::VenueReader venueReader;
    vt::VenueLayersReader venueLayersReader;
};

} // namespace selvane
