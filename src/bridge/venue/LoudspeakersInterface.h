#pragma once

// The page's bridge to the loudspeakers of the current show's venue: twenty functions that add,
// remove, edit and assign loudspeakers, the document "loudspeakers.json", and the data set
// "loudspeakers", announced whenever a loudspeaker, the set of loudspeakers or the Core's debug
// data changes. While no show is open it works on detached trees that the next show replaces.
//
// The page's arguments are read strictly: a missing argument, one of another kind than the
// function takes (a text for a number, a number for a uuid text), an unknown loudspeaker kind or
// size and a malformed placement change nothing (logged); an unknown loudspeaker uuid changes
// nothing quietly, since the page may name one that was just removed. No function answers.
//
// Message thread only.

#include "bridge/kit/WebOptions.h"
#include "bridge/notifiers/DataChangedNotifier.h"
#include "bridge/venue/DebugDelays.h"
#include "model/venue/VenueTrees.h"
#include "show/manager/ShowManager.h"

#include <rapidjson/document.h>

namespace selvane
{

class LoudspeakersInterface : public web::OptionsBuilder<web::Options>,
                              public juce::ValueTree::Listener,
                              public ShowManager::Listener,
                              public DataChangedNotifier
{
public:
    static inline const juce::Identifier dataSetName{"loudspeakers"};

    /** Follows the application's show manager. */
    LoudspeakersInterface();
    /** Follows the given show manager, at once the show it holds. */
    explicit LoudspeakersInterface(ShowManager& manager);
    ~LoudspeakersInterface() override;

    LoudspeakersInterface(const LoudspeakersInterface&) = delete;
    LoudspeakersInterface& operator=(const LoudspeakersInterface&) = delete;

    web::Options buildOptions(const web::Options& initialOptions) override;

    void showOpened(Show& show) override;
    void showAboutToClose(Show& show) override;

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    /** "loudspeakers.json": one object per loudspeaker, in collection order, with a member per
        property and, for the chosen debug source, "debug_delay_ms". */
    rapidjson::Document getLoudspeakersState() const;

    /** Reads the chosen source's delays from the DEBUG tree again. */
    void updateDebugDelays();

private:
    using Arguments = juce::Array<juce::var>;
    using Handler = void (LoudspeakersInterface::*)(const Arguments&);
    struct Function
    {
        const char* name;
        Handler handler;
    };
    static const Function functions[];

    void addLoudspeaker(const Arguments& arguments);
    void addLoudspeakers(const Arguments& arguments);
    void removeLoudspeaker(const Arguments& arguments);
    void setName(const Arguments& arguments);
    void setType(const Arguments& arguments);
    void setSize(const Arguments& arguments);
    void setPosition(const Arguments& arguments);
    void setOrientation(const Arguments& arguments);
    void setReference(const Arguments& arguments);
    void setDispersion(const Arguments& arguments);
    void setOutputChannel(const Arguments& arguments);
    void setGain(const Arguments& arguments);
    void setDelay(const Arguments& arguments);
    void setPerformerSystem(const Arguments& arguments);
    void setSpatialSystem(const Arguments& arguments);
    void setPerformerDelay(const Arguments& arguments);
    void setPerformerGain(const Arguments& arguments);
    void setSpatialDelay(const Arguments& arguments);
    void setSpatialGain(const Arguments& arguments);
    void setSourceDebug(const Arguments& arguments);

    /** The loudspeaker named by argument 0, or empty (a refusal is logged for `function`). */
    std::optional<vt::LoudspeakerReader> findLoudspeaker(const Arguments& arguments,
                                                         const char* function) const;
    /** Writes one float setter's value from argument 1. */
    void setFloat(const Arguments& arguments, const char* function,
                  void (vt::LoudspeakerReader::*setter)(float, juce::UndoManager*));
    /** The aim point from arguments 1 to 3; the page sends a point, not angles. */
    void setAimPoint(const Arguments& arguments, const char* function);
    void detachFromShowTrees();

    ShowManager& showManager;
    vt::LoudspeakersReader loudspeakersReader;
    vt::venue::SystemsReader systemsReader;
    juce::ValueTree debugTree;
    juce::String debugSourceUuid;
    DebugDelays debugDelays;
};

} // namespace selvane
