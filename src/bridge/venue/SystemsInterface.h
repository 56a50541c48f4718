#pragma once

// The page's bridge to the performer and spatial systems of the current show's venue: fourteen
// functions that add, remove, name and configure systems, the document "systems.json", and the
// data set "systems", announced for every change in the venue's VENUE_SYSTEMS tree. While no show
// is open it works on detached default trees that the next show replaces.
//
// The page's arguments are read strictly: an unknown kind, a missing argument or one of another
// kind than the function takes, and a property name that is not a fade property of the kind the
// function writes (flags for the ...Bool functions, start and stop values for the ...Float ones)
// change nothing (logged). An unknown system uuid changes nothing quietly. No function answers.
//
// Message thread only.

#include "bridge/kit/WebOptions.h"
#include "bridge/notifiers/DataChangedNotifier.h"
#include "model/venue/VenueTrees.h"
#include "show/manager/ShowManager.h"

#include <rapidjson/document.h>

namespace selvane
{

class SystemsInterface : public web::OptionsBuilder<web::Options>,
                         public juce::ValueTree::Listener,
                         public ShowManager::Listener,
                         public DataChangedNotifier
{
public:
    static inline const juce::Identifier dataSetName{"systems"};

    /** Follows the application's show manager. */
    SystemsInterface();
    /** Follows the given show manager, at once the show it holds. */
    explicit SystemsInterface(ShowManager& manager);
    ~SystemsInterface() override;

    SystemsInterface(const SystemsInterface&) = delete;
    SystemsInterface& operator=(const SystemsInterface&) = delete;

    web::Options buildOptions(const web::Options& initialOptions) override;

    void showOpened(Show& show) override;
    void showAboutToClose(Show& show) override;

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    /** "systems.json": {"performer": [...], "spatial": [...]}, systems in collection order. */
    rapidjson::Document getSystemsState() const;

private:
    using Arguments = juce::Array<juce::var>;
    using Handler = void (SystemsInterface::*)(const Arguments&);
    struct Function
    {
        const char* name;
        Handler handler;
    };
    static const Function functions[];

    void addPerformerSystem(const Arguments& arguments);
    void removePerformerSystem(const Arguments& arguments);
    void addSpatialSystem(const Arguments& arguments);
    void removeSpatialSystem(const Arguments& arguments);
    void setSpatialSystemName(const Arguments& arguments);
    void setSpatialSystemSizeMultiplier(const Arguments& arguments);
    void setPerformerSystemName(const Arguments& arguments);
    void setPerformerSystemSizeMultiplier(const Arguments& arguments);
    void setPerformerSystemAudienceLayer(const Arguments& arguments);
    void setPerformerSystemToAlignTo(const Arguments& arguments);
    void setSpatialSystemPropertyFloat(const Arguments& arguments);
    void setSpatialSystemPropertyBool(const Arguments& arguments);
    void setPerformerSystemPropertyFloat(const Arguments& arguments);
    void setPerformerSystemPropertyBool(const Arguments& arguments);

    std::optional<vt::venue::PerformerSystemReader> findPerformer(const Arguments& arguments,
                                                                  const char* function) const;
    std::optional<vt::venue::SpatialSystemReader> findSpatial(const Arguments& arguments,
                                                              const char* function) const;
    /** Writes a fade property named by argument 1 with the value of argument 2 into the system. */
    void setFadeProperty(vt::ReaderBase* system, const Arguments& arguments, const char* function, bool flag);

    ShowManager& showManager;
    vt::venue::SystemsReader systemsReader;
    vt::LoudspeakersReader loudspeakersReader;
};

} // namespace selvane
